// A library planted in a folder that QT_PLUGIN_PATH or
// QT_QPA_PLATFORM_PLUGIN_PATH names: its metadata claims Qt's offscreen
// platform, and being loaded into a program leaves a mark, the file that
// KRN_PLANTED_PLUGIN_MARK names. The PDF renderer must never load it.
#include <QObject>
#include <QtPlugin>
#include <cstdio>
#include <cstdlib>

class PlantedPlatform : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                        "planted_platform.json")
};

namespace {

struct Mark {
  Mark() {
    if (const char* path = std::getenv("KRN_PLANTED_PLUGIN_MARK")) {
      if (std::FILE* f = std::fopen(path, "w")) std::fclose(f);
    }
  }
} mark;

}  // namespace

#include "planted_platform.moc"
