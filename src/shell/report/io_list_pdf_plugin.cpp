// The PDF renderer module of the command-line companions (see
// logix/pdf_renderer_abi.h). It brings its own Qt application on a
// platform without windows (offscreen; minimal on Windows), so it needs no
// display, and keeps Qt's chatter off the terminal: a failure is reported
// through the result.
#include <QGuiApplication>
#include <memory>

#include "logix/pdf_renderer_abi.h"
#include "shell/report/print_document_painter.h"

namespace {

QString qtMessages;

void CollectMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg) qtMessages += text + QLatin1Char('\n');
}

}  // namespace

extern "C" Q_DECL_EXPORT bool KrnPrintDocumentPdfV1(const krn::PrintDocument* document,
                                                    std::string* pdf, std::string* error) {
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
    app = std::make_unique<QGuiApplication>(argc, argv);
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
