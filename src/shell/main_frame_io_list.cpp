// The main window's I/O list commands: Print I/O List, Print Preview and
// Export I/O List. The list itself is the GUI-free report model; its pages
// are painted by report/print_document_painter, its HTML written by the
// core.
#include <QDateTime>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "config/atomic_file.h"
#include "link/module_path.h"
#include "logix/io_report.h"
#include "logix/io_report_html.h"
#include "logix/io_report_print.h"
#include "shell/configurator_app.h"
#include "shell/main_frame.h"
#include "shell/report/print_document_painter.h"
#include "shell/shell_document.h"

namespace krn::shell {

namespace {

// The chassis slot a chosen module path names ("...\Backplane\3").
std::optional<unsigned> RouteSlot(const std::string& route) {
  // A route that does not parse, has no slot, or names a slot that is not a chassis slot gives
  // nothing, so the caller keeps the slot it already proposed.
  const auto path = ModulePath::Parse(route);
  if (!path || !path->slot || !ModulePath::IsChassisSlot(*path->slot)) return std::nullopt;
  return path->slot;
}

void PreparePrinter(QPrinter& printer, const QString& name) {
  // QMarginsF takes left, top, right, bottom, so this is 15 mm at the sides and 12 mm at top and
  // bottom; the name is the document name the printer is given.
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
  printer.setDocName(name);
}

}  // namespace

bool RunPrintDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print I/O List"));
  // Only an accepted dialog returns true, so a cancel prints nothing.
  return dialog.exec() == QDialog::Accepted;
}

void RunPrintPreview(QPrinter& printer, QWidget* parent, const PrinterPainter& paint) {
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print Preview - I/O List"));
  // The preview emits paintRequested whenever it must draw the pages again, for instance after its
  // page setup changes, and each time `paint` draws the whole document anew.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
  dialog.exec();
}

namespace {

// Asks what the list shows and builds it; nothing when the user cancelled.
// The slot proposed is the chosen module path's, else the one last entered
// in the dialog, else the slot of the module path last chosen.
std::optional<IoReport> AskAndBuild(IoListHooks& hooks, ShellDocument& document,
                                    const ModuleLink* link, const SettingsStore& settings,
                                    QWidget* parent) {
  IoListChoice proposed = hooks.last;
  // The last choice supplies everything but the slot, which the stored setting replaces and a
  // chosen route's slot replaces in turn.
  proposed.moduleSlot = static_cast<unsigned>(settings.ReadIoListSlot());
  if (link && link->pathChosen())
    if (const auto slot = RouteSlot(link->routeText())) proposed.moduleSlot = *slot;
  const std::optional<IoListChoice> choice = hooks.choose(proposed, parent);
  if (!choice) return std::nullopt;
  // The accepted choice is remembered in the hooks and its slot in the settings before the report
  // is built, so a later cancel does not lose it.
  hooks.last = *choice;
  settings.WriteIoListSlot(static_cast<int>(choice->moduleSlot));
  const QString path = document.FilePath();
  // An unsaved document has no path, so its title stands for the file name.
  const QString file = path.isEmpty() ? document.Title() : QFileInfo(path).fileName();
  const ConfigDocument& core = document.Core();
  // The report carries the current local time as "yyyy-MM-dd HH:mm" and whether the document has
  // unsaved changes, so a printout can show that it may differ from the file.
  return BuildIoReport(
      core.Image(), core.Variant(),
      {.points = choice->points,
       .moduleSlot = choice->moduleSlot,
       .fileName = file.toStdString(),
       .date =
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString(),
       .unsavedChanges = core.IsModified()});
}

QString DocName(const IoReport& report) {
  // A title "I/O List" and a subtitle "plant.cfg" give "I/O List - plant.cfg".
  return QString::fromStdString(report.title + " - " + report.subtitle);
}

}  // namespace

// The list is asked for and built before the print dialog, so cancelling that dialog only discards
// the built report.
void CMainFrame::OnPrintIoList() {
  const auto report = AskAndBuild(ioList, document_, Link(), app_.Settings(), this);
  if (!report) return;
  const PrintDocument doc = IoReportPrintDocument(*report);
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer, DocName(*report));
  if (!ioList.printDialog(printer, this)) return;
  BusyScope busy(app_.Ui());
  const int pages = PaintPrintDocument(doc, printer);
  // The wait cursor ends before any message, so the message never appears under it.
  busy.End();
  // PaintPrintDocument returns the number of pages painted; zero means the printer could not be
  // started.
  if (pages == 0) app_.Ui().Tell("Unable to print the I/O list: the printer could not be started.");
}

void CMainFrame::OnPrintPreview() {
  const auto report = AskAndBuild(ioList, document_, Link(), app_.Settings(), this);
  if (!report) return;
  const PrintDocument doc = IoReportPrintDocument(*report);
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer, DocName(*report));
  // `doc` is captured by reference, so the painter is valid only while this function runs, as it
  // does during a modal preview.
  ioList.preview(printer, this, [&doc](QPrinter* p) { PaintPrintDocument(doc, *p); });
}

void CMainFrame::OnExportIoList() {
  const auto report = AskAndBuild(ioList, document_, Link(), app_.Settings(), this);
  if (!report) return;
  FileDialogRequest request;
  request.mode = FileDialogMode::Save;
  request.title = QStringLiteral("Export I/O List");
  request.filters = {QStringLiteral("HTML Files (*.html *.htm)"),
                     QStringLiteral("PDF Files (*.pdf)")};
  // Empty: the extension follows the chosen filter.
  request.defaultSuffix = QString();
  const QString path = document_.FilePath();
  // completeBaseName drops only the last suffix, so "plant.cfg" proposes "plant-io-list.html"; an
  // unsaved document proposes its title with the same ending.
  request.proposedPath = (path.isEmpty() ? document_.Title() : QFileInfo(path).completeBaseName()) +
                         QStringLiteral("-io-list.html");
  const QString chosen = app_.fileChooser(request, this);
  // A name made only of spaces counts as a cancel.
  if (chosen.trimmed().isEmpty()) return;

  UserInterface& ui = app_.Ui();
  const std::string target = chosen.toStdString();
  BusyScope busy(ui);
  std::string content;
  // The extension chooses the format without regard to case, so "list.PDF" gives a PDF; every
  // other extension, or none, gives HTML.
  if (QFileInfo(chosen).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0) {
    QByteArray pdf;
    QString error;
    if (!PrintDocumentPdf(IoReportPrintDocument(*report), pdf, error)) {
      // The wait cursor ends before the message, and nothing has been written, so the old file is
      // untouched.
      busy.End();
      ui.Tell("Unable to Write I/O List File\nThe PDF could not be made (" + error.toStdString() +
              ").\nThe file was not changed.");
      return;
    }
    content.assign(pdf.constData(), static_cast<std::size_t>(pdf.size()));
  } else {
    content = IoReportHtml(*report);
  }
  // Replaced whole or not at all, as every file the programs write.
  const FileStatus written = WriteFileAtomically(target, content);
  // The wait cursor ends before the result is reported, whether the write succeeded or failed.
  busy.End();
  if (!written.ok())
    ui.Tell("Unable to Write I/O List File\n" + FileErrorText(written, target) +
            "\nThe file was not changed.");
}

}  // namespace krn::shell
