// The PDF renderer module of the command-line companions (see
// logix/pdf_renderer_abi.h). It brings its own Qt application on a
// platform without windows (offscreen; minimal on Windows), so it needs no
// display, and keeps Qt's chatter off the terminal: a failure is reported
// through the result.
//
// Qt's plugins come from Qt's installed folder only: QT_PLUGIN_PATH and
// QT_QPA_PLATFORM_PLUGIN_PATH name folders whose libraries Qt would load into
// the companion, so they are set aside while the application is made. Font
// settings are left as they are.
#include <QGuiApplication>
#include <QLibraryInfo>
#include <memory>

#include "logix/pdf_renderer_abi.h"
#include "shell/report/offscreen_platform.h"
#include "shell/report/print_document_painter.h"

namespace {

QString qtMessages;

void CollectMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg) qtMessages += text + QLatin1Char('\n');
}

// An environment variable unset for the life of the object, then restored.
class SetAside {
 public:
  explicit SetAside(const char* name)
      : name_(name), was_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {
    qunsetenv(name_);
  }
  ~SetAside() {
    if (was_) qputenv(name_, value_);
  }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  const char* name_;
  bool was_;
  QByteArray value_;
};

QString InstalledPlugins() {
  return QLibraryInfo::path(QLibraryInfo::PluginsPath);
}

bool Ready(std::string* error) {
  if (QCoreApplication::instance() != nullptr) return true;
#ifdef _WIN32
  // The Windows Qt is linked in statically, its minimal platform with it:
  // there is no plugin folder to check.
  (void)error;
  return true;
#else
  QString why;
  if (!krn::shell::LoadOffscreenPlatform(InstalledPlugins(), why)) {
    *error = why.toStdString();
    return false;
  }
  return true;
#endif
}

}  // namespace

extern "C" Q_DECL_EXPORT bool KrnPdfRendererReadyV1(std::string* error) {
  return Ready(error);
}

extern "C" Q_DECL_EXPORT bool KrnPrintDocumentPdfV1(const krn::PrintDocument* document,
                                                    std::string* pdf, std::string* error) {
  if (!Ready(error)) return false;
  const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
  std::unique_ptr<QGuiApplication> app;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 3;
#ifdef _WIN32
    // Qt's offscreen platform on Windows finds no fonts; the minimal one
    // uses the system's and, like it, opens no window.
    static char platform[] = "minimal";
#else
    static char platform[] = "offscreen";
#endif
    static char program[] = "krn-io-list-pdf", option[] = "-platform";
    static char* argv[] = {program, option, platform, nullptr};
    const SetAside pluginPath("QT_PLUGIN_PATH");
    const SetAside platformPluginPath("QT_QPA_PLATFORM_PLUGIN_PATH");
    QCoreApplication::setLibraryPaths({InstalledPlugins()});
    app = std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setLibraryPaths({InstalledPlugins()});
  }
  QByteArray bytes;
  QString reason;
  const bool ok = krn::shell::PrintDocumentPdf(*document, bytes, reason);
  if (ok)
    pdf->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  else
    *error = (reason + QLatin1Char(' ') + qtMessages).trimmed().toStdString();
  app.reset();
  qInstallMessageHandler(previous);
  return ok;
}
