#include "shell/report/offscreen_platform.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

namespace krn::shell {

namespace {

// The interface every platform plugin declares (Qt 6 kept the 5.3 name).
constexpr char kPlatformInterface[] =
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

// A plugin's metadata is read from its file without running any of its code.
bool OffersOffscreen(const QJsonObject& metaData) {
  if (metaData.value(QStringLiteral("IID")).toString() != QLatin1String(kPlatformInterface))
    return false;
  const QJsonArray keys =
      metaData.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
  for (const QJsonValue& key : keys)
    if (key.toString().compare(QLatin1String("offscreen"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

bool LoadOffscreenPlatform(const QString& pluginFolder, QString& why) {
  const QDir platforms(pluginFolder + QStringLiteral("/platforms"));
  const QFileInfoList files = platforms.entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    if (!QLibrary::isLibrary(file.fileName())) continue;
    QPluginLoader loader(file.absoluteFilePath());
    if (!OffersOffscreen(loader.metaData())) continue;
    // It stays loaded: Qt takes the same library when it sets up the platform.
    if (loader.load()) return true;
    why = QStringLiteral("Qt's offscreen platform plugin %1 does not load (%2)")
              .arg(QDir::toNativeSeparators(file.absoluteFilePath()), loader.errorString());
    return false;
  }
  why = QStringLiteral("Qt's offscreen platform plugin is not in %1")
            .arg(QDir::toNativeSeparators(platforms.absolutePath()));
  return false;
}

}  // namespace krn::shell
