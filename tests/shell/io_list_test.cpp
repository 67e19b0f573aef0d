// The File menu's I/O list commands on the offscreen platform: the dialog,
// the export as HTML and PDF (the same page as the core's, the same pages
// as the printout), print, the real preview window, and what is said when
// the file cannot be written.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "logix/io_report.h"
#include "logix/io_report_html.h"
#include "shell/command_ids.h"
#include "shell/help_system.h"
#include "shell/io_list_dialog.h"
#include "shell/report/offscreen_platform.h"
#include "shell_fixture.h"

namespace krn::shell::test {
namespace {

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
  const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
  const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
  return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

QString PdfText(const QString& pdf) {
  return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

std::string ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class IoListTest : public ShellTest {
 protected:
  // Opens a complete sample and answers the I/O List dialog with `choice`,
  // recording what it proposed.
  void OpenSample(const IoListChoice& choice) {
    Start(MonitorVariant());
    ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("line.lkw"), 3, true, true)));
    Frame().ioList.choose = [this, choice](const IoListChoice& p, QWidget*) {
      proposals.push_back(p);
      return answerChoice ? std::optional<IoListChoice>(choice) : std::nullopt;
    };
  }

  std::vector<IoListChoice> proposals;
  bool answerChoice = true;
};

TEST_F(IoListTest, DialogProposesAndReturnsTheChoice) {
  IoListDialog dialog({.points = false, .moduleSlot = 5});
  EXPECT_FALSE(dialog.PointsBox()->isChecked());
  EXPECT_FALSE(dialog.SlotBox()->isEnabled());
  EXPECT_EQ(dialog.SlotBox()->value(), 5);
  EXPECT_EQ(dialog.SlotBox()->maximum(), 16);
  dialog.PointsBox()->setChecked(true);
  EXPECT_TRUE(dialog.SlotBox()->isEnabled());
  dialog.SlotBox()->setValue(12);
  EXPECT_TRUE(dialog.Choice().points);
  EXPECT_EQ(dialog.Choice().moduleSlot, 12u);
  EXPECT_EQ(dialog.property("krnHelpContext").toUInt(), kHelpResourceBase + kResIoListDialog);
}

TEST_F(IoListTest, ExportHtmlIsTheCorePageOfTheConfiguration) {
  OpenSample({.points = true, .moduleSlot = 3});
  const QString out = dir.filePath(QStringLiteral("list.html"));
  fileAnswers.push_back(out);
  Action(kCmdExportIoList)->trigger();

  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].title, QStringLiteral("Export I/O List"));
  EXPECT_EQ(fileRequests[0].filters,
            QStringList({"HTML Files (*.html *.htm)", "PDF Files (*.pdf)"}));
  EXPECT_TRUE(fileRequests[0].defaultSuffix.isEmpty()) << "the filter chooses the extension";
  EXPECT_EQ(fileRequests[0].proposedPath, QStringLiteral("line-io-list.html"));
  EXPECT_TRUE(ui.messages.empty());

  // The page the core writes for this configuration, with the date the
  // command put in.
  const std::string html = ReadAll(out);
  const std::size_t at = html.find("<tr><th>Date</th><td>");
  ASSERT_NE(at, std::string::npos);
  const std::size_t from = at + 21;
  const std::string date = html.substr(from, html.find("</td>", from) - from);
  EXPECT_EQ(date.size(), 16u) << date;  // yyyy-MM-dd HH:mm
  EXPECT_EQ(html, IoReportHtml(BuildIoReport(
                      Image(), MonitorVariant(),
                      {.points = true, .moduleSlot = 3, .fileName = "line.lkw", .date = date})));

  // The next command proposes the last choice.
  fileAnswers.push_back(out);
  Action(kCmdExportIoList)->trigger();
  ASSERT_EQ(proposals.size(), 2u);
  EXPECT_TRUE(proposals[1].points);
  EXPECT_EQ(proposals[1].moduleSlot, 3u);
}

// A list of a configuration changed since it was opened says so beside
// the file's name, and shows the signature of what it lists.
TEST_F(IoListTest, ChangedConfigurationIsListedAsUnsaved) {
  OpenSample({.points = false, .moduleSlot = 3});
  StoreModuleName(Image(), "Line5");
  UpdateCfgId(Image());
  Doc().SetModified();
  const QString out = dir.filePath(QStringLiteral("list.html"));
  fileAnswers.push_back(out);
  Action(kCmdExportIoList)->trigger();
  const std::string html = ReadAll(out);
  EXPECT_NE(html.find("<tr><th>File</th><td>line.lkw (unsaved changes)</td></tr>"),
            std::string::npos);
  char cfgId[16];
  std::snprintf(cfgId, sizeof cfgId, "%08x", unsigned{Image().CfgId});
  EXPECT_NE(html.find(std::string("<tr><th>Configuration Signature</th><td>") + cfgId),
            std::string::npos);

  // Saved, it is the file's content again.
  ASSERT_TRUE(Doc().SaveConfiguration(dir.filePath(QStringLiteral("line.lkw")).toStdString()));
  fileAnswers.push_back(out);
  Action(kCmdExportIoList)->trigger();
  EXPECT_NE(ReadAll(out).find("<tr><th>File</th><td>line.lkw</td></tr>"), std::string::npos);
}

// Offline, the dialog offers the module slot last entered in it, else the
// slot of the module path last chosen; it keeps it from one run to the next.
TEST_F(IoListTest, ModuleSlotDefaultsToTheLastEntryElseTheRememberedPath) {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brightmoor"),
            QStringLiteral("Lookwell"))
      .setValue(QStringLiteral("RSWho/LastModulePath"),
                QStringLiteral("ENET\\10.0.0.5\\Backplane\\4"));
  OpenSample({.points = true, .moduleSlot = 7});
  Frame().ioList.printDialog = [](QPrinter&, QWidget*) { return false; };
  Action(kCmdFilePrint)->trigger();
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0].moduleSlot, 4u);

  app.reset();
  proposals.clear();
  OpenSample({.points = true, .moduleSlot = 7});
  Frame().ioList.printDialog = [](QPrinter&, QWidget*) { return false; };
  Action(kCmdFilePrint)->trigger();
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0].moduleSlot, 7u);
}

TEST_F(IoListTest, ExportPdfHasThePagesOfThePrintout) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
      << "pdfinfo and pdftotext come with poppler-utils (scripts/install-deps.sh installs it)";
  OpenSample({.points = true, .moduleSlot = 3});
  const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
  fileAnswers.push_back(pdf);
  Action(kCmdExportIoList)->trigger();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
  const int pages = PdfPages(pdf);
  EXPECT_GE(pages, 3) << "a rack a page at least";

  // Print, to a PDF file as the printer: the same pages and texts.
  const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
  Frame().ioList.printDialog = [&](QPrinter& printer, QWidget*) {
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    printer.setOutputFileName(printed);
    return true;
  };
  Action(kCmdFilePrint)->trigger();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(PdfPages(printed), pages);
  const QString text = PdfText(printed);
  EXPECT_EQ(text.count(QStringLiteral("Page ")), pages);
  EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
  for (const char* rack : {"Rack Address: 0\n", "Rack Address: 120\n", "Rack Address: 240\n"})
    EXPECT_TRUE(text.contains(QLatin1String(rack))) << rack;
  EXPECT_TRUE(text.contains(QStringLiteral("Line4_DI_Krn0_Word")));
  EXPECT_EQ(PdfText(pdf).remove(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d"))),
            QString(text).remove(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d"))));

  // A cancelled print dialog prints nothing.
  QFile::remove(printed);
  Frame().ioList.printDialog = [](QPrinter&, QWidget*) { return false; };
  Action(kCmdFilePrint)->trigger();
  EXPECT_FALSE(QFile::exists(printed));
}

TEST_F(IoListTest, PreviewShowsThePages) {
  OpenSample({.points = false, .moduleSlot = 0});
  int shownPages = -1;
  auto watch = WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    shownPages = preview->pageCount();
    dialog->reject();
  });
  Action(kCmdFilePrintPreview)->trigger();
  EXPECT_TRUE(watch->Answered());
  EXPECT_EQ(shownPages, 3) << "one page for each of the three racks";
}

TEST_F(IoListTest, CancelOrAFileThatCannotBeWrittenLeavesNothing) {
  OpenSample({.points = false, .moduleSlot = 0});
  answerChoice = false;
  Action(kCmdExportIoList)->trigger();
  Action(kCmdFilePrint)->trigger();
  Action(kCmdFilePrintPreview)->trigger();
  EXPECT_TRUE(fileRequests.empty()) << "cancelled before the file dialog";
  EXPECT_EQ(proposals.size(), 3u);

  answerChoice = true;
  for (const QString& name :
       {QStringLiteral("missing/list.html"), QStringLiteral("missing/l.pdf")}) {
    ui.messages.clear();
    fileAnswers.push_back(dir.filePath(name));
    Action(kCmdExportIoList)->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Unable to Write I/O List File\n", 0), 0u);
    EXPECT_NE(ui.messages[0].text.find(dir.filePath(name).toStdString()), std::string::npos);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_FALSE(ui.busyDuringMessage);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(IoListTest, MenuItemsPromptsAndShortcut) {
  Start(ScannerVariant());
  EXPECT_EQ(Action(kCmdFilePrint)->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
  EXPECT_EQ(Action(kCmdFilePrint)->statusTip(),
            QStringLiteral("Print the I/O list of the configuration"));
  EXPECT_EQ(Action(kCmdExportIoList)->statusTip(),
            QStringLiteral("Export the I/O list as an HTML or PDF file"));
  // Also a new configuration has a list (with its header and no racks).
  EXPECT_TRUE(Action(kCmdExportIoList)->isEnabled());
}

// The PDF renderer of the companions first loads the offscreen platform
// from Qt's own plugin folder; where it is missing, the reason names the
// folder looked in (a file without a plugin's metadata does not count).
TEST(OffscreenPlatform, LoadsFromQtsFolderAndOtherwiseSaysWhereItLooked) {
  QString why;
  EXPECT_TRUE(LoadOffscreenPlatform(QLibraryInfo::path(QLibraryInfo::PluginsPath), why))
      << why.toStdString();
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("platforms")));
  for (const bool withFile : {false, true}) {
    if (withFile) {
      QFile fake(folder.path() + QStringLiteral("/platforms/libqoffscreen.so"));
      ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
      fake.write("not a library");
    }
    why.clear();
    EXPECT_FALSE(LoadOffscreenPlatform(folder.path(), why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("Qt's offscreen platform plugin is not in ")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("platforms"))) << why.toStdString();
  }
}

}  // namespace
}  // namespace krn::shell::test
