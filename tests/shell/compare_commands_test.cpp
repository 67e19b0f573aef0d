// Compare with Module and Compare with File in the desktop programs: the
// real main window, message boxes, path dialog and comparison window,
// against krnsim on loopback TCP and real files. Neither command changes
// the document, its modified flag or the tree.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "config/image_checksum.h"
#include "config/messages.h"
#include "link/link_texts.h"
#include "module_commands_fixture.h"
#include "shell/command_ids.h"
#include "shell/dialogs/compare_dialog.h"
#include "shell/help_system.h"
#include "shell/help_window.h"
#include "support/krnsim_process.h"

namespace krn::shell::test {
namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Hex(uint32_t value) {
  return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// What a comparison window showed, and the help page F1 opened from it.
struct ShownComparison {
  QString title;
  QString summary;
  bool hasTable = false;
  QStringList headers;
  QStringList rows;
  QList<QStringList> cells;
  QString helpTopic;
};

class CompareCommandsTest : public ModuleCommandsTest {
 protected:
  // Answers the next comparison window: reads it, presses F1 in it, then OK.
  void ExpectComparison(ShownComparison& shown) {
    script.On<CompareDialog>([this, &shown](CompareDialog* d) {
      shown.title = d->windowTitle();
      shown.summary = d->Summary()->text();
      if (QTableWidget* table = d->Table()) {
        shown.hasTable = true;
        for (int c = 0; c < table->columnCount(); ++c)
          shown.headers << table->horizontalHeaderItem(c)->text();
        for (int r = 0; r < table->rowCount(); ++r) {
          shown.rows << table->verticalHeaderItem(r)->text();
          shown.cells << QStringList{table->item(r, 0)->text(), table->item(r, 1)->text()};
        }
      }
      QTest::keyClick(d, Qt::Key_F1);
      if (HelpWindow* help = app->Help().Window()) shown.helpTopic = help->CurrentTopic();
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
  }

  // The document's state that no comparison may change.
  struct Snapshot {
    ImageBytes image;
    bool modified;
    QString moduleLabel;
    int racks;
  };
  Snapshot Take() {
    return {EncodeImage(Image()), Doc().IsModified(), View().ModuleItem()->text(0),
            View().ModuleItem()->childCount()};
  }
  void ExpectUnchanged(const Snapshot& before) {
    const Snapshot now = Take();
    EXPECT_EQ(now.image, before.image);
    EXPECT_EQ(now.modified, before.modified);
    EXPECT_EQ(now.moduleLabel, before.moduleLabel);
    EXPECT_EQ(now.racks, before.racks);
  }
};

TEST_F(CompareCommandsTest, LookwellComparesWithTheModuleThroughTheLink) {
  const ModuleVariant& variant = MonitorVariant();
  const ConfigImage configured = DemoConfiguration(variant, true, true);
  // The module's FLASH holds the same configuration.
  const QString flash = dir.filePath(QStringLiteral("flash.bin"));
  ImageBytes stored = EncodeImage(configured);
  SealImageChecksum(stored.data());
  {
    QFile file(flash);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(stored.data()), static_cast<qint64>(stored.size()));
  }
  krn::test::KrnsimProcess sim({"--flash", flash.toStdString()});
  ASSERT_TRUE(sim.Start()) << sim.error();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.lkw"), configured);

  // The first comparison asks for the path, as Upload does.
  Snapshot before = Take();
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), Q(sim.Path(3)), false); });
  ShownComparison same;
  ExpectComparison(same);
  Run(kCmdCompareWithModule);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(same.title, QStringLiteral("Compare with Module"));
  EXPECT_FALSE(same.hasTable);
  EXPECT_EQ(same.summary,
            QStringLiteral("This configuration and the module hold the same configuration, Cfg "
                           "Id: ") +
                Hex(configured.CfgId));
  EXPECT_EQ(same.helpTopic, QStringLiteral("compare.htm#differences"));
  EXPECT_EQ(PathPane(), Q(sim.Path(3)));
  ExpectUnchanged(before);

  // After an edit on screen: the link is open, so straight to the window.
  StoreModuleName(Image(), "Line5");
  Image().Racks[0].IOTypeArray[1] = kDirUndefined;
  UpdateCfgId(Image());
  Doc().SetModified();
  before = Take();
  ShownComparison differ;
  ExpectComparison(differ);
  Run(kCmdCompareWithModule);
  EXPECT_TRUE(TakeMessages().empty());
  ASSERT_TRUE(differ.hasTable);
  EXPECT_EQ(differ.summary, QStringLiteral("2 differences:"));
  EXPECT_EQ(differ.headers, QStringList({"This configuration", "Module"}));
  EXPECT_EQ(differ.rows,
            QStringList({"KRN735-Monitor: name", "Rack Address: 0, Slot B: direction", "Cfg Id"}));
  EXPECT_EQ(differ.cells, (QList<QStringList>{{"\"Line5\"", "\"Auto_Scan\""},
                                              {"Undefined", "Output"},
                                              {Hex(Image().CfgId), Hex(configured.CfgId)}}));
  ExpectUnchanged(before);

  // Only reads went to the module: its FLASH is as it was.
  QFile file(flash);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray(reinterpret_cast<const char*>(stored.data()),
                                       static_cast<qsizetype>(stored.size())));
}

TEST_F(CompareCommandsTest, AFailedModuleReadIsReportedUnderItsOwnTitle) {
  krn::test::KrnsimProcess sim;  // its FLASH holds no configuration
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = MonitorVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, true));
  const Snapshot before = Take();

  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), Q(sim.Path(3)), false); });
  script.Press(QMessageBox::Ok);
  Run(kCmdCompareWithModule);
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Compare with Module"));
  EXPECT_EQ(shown[0].text, Q(kCheckPatternNotFound));
  EXPECT_EQ(shown[0].buttons, QMessageBox::Ok);
  ExpectUnchanged(before);

  // A cancelled path choice: the opening's report, and nothing else.
  app->OpenDocumentFile(dir.filePath(QStringLiteral("line4.lkw")));  // forgets the path
  script.On<CPathSelectDlg>([](CPathSelectDlg* d) { d->CancelButton()->click(); });
  script.Press(QMessageBox::Ok);
  Run(kCmdCompareWithModule);
  const auto cancelled = TakeMessages();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].text, Q(kOperationCanceled));
  ExpectUnchanged(before);
}

TEST_F(CompareCommandsTest, PacewellComparesWithAnotherFile) {
  const ModuleVariant& variant = ScannerVariant();
  Start(variant);
  const ConfigImage mine = DemoConfiguration(variant, true, true);
  OpenConfiguration(QStringLiteral("mine.pcw"), mine);
  ConfigImage theirs = mine;
  theirs.Options = 1;
  theirs.Racks[theirs.NumRacks - 1] = RackRecord{};  // the last rack taken out
  --theirs.NumRacks;
  UpdateCfgId(theirs);
  const QString other = dir.filePath(QStringLiteral("theirs.pcw"));
  {
    krn::test::RecordingUi ui;
    ConfigDocument writer(variant, ui);
    writer.Image() = theirs;
    ASSERT_TRUE(writer.SaveConfiguration(other.toStdString()));
  }
  const QString notes = dir.filePath(QStringLiteral("notes.pcw"));
  {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a configuration\n");
  }
  std::vector<FileDialogRequest> requests;
  std::deque<QString> answers = {other, dir.filePath(QStringLiteral("mine.pcw")), QString(), notes};
  app->fileChooser = [&](const FileDialogRequest& request, QWidget*) {
    requests.push_back(request);
    const QString answer = answers.front();
    answers.pop_front();
    return answer;
  };
  const Snapshot before = Take();

  ShownComparison differ;
  ExpectComparison(differ);
  Run(kCmdCompareWithFile);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, QStringLiteral("Compare with File"));
  EXPECT_EQ(requests[0].mode, FileDialogMode::Open);
  EXPECT_EQ(requests[0].filters.value(0), QStringLiteral("Pacewell Files (*.pcw)"));
  EXPECT_EQ(differ.title, QStringLiteral("Compare with File"));
  EXPECT_EQ(differ.headers, QStringList({"This configuration", "theirs.pcw"}));
  const RackRecord& last = mine.Racks[mine.NumRacks - 1];
  EXPECT_EQ(
      differ.rows,
      QStringList({"KRN735-Scanner: runtime option",
                   QStringLiteral("Rack Address: %1: rack").arg(last.ByteAddress * 8), "Cfg Id"}));
  EXPECT_EQ(differ.cells, (QList<QStringList>{{"All P-P per scan", "One P-P per scan"},
                                              {"present", "missing"},
                                              {Hex(mine.CfgId), Hex(theirs.CfgId)}}));
  EXPECT_EQ(differ.helpTopic, QStringLiteral("compare.htm#differences"));

  ShownComparison same;
  ExpectComparison(same);
  Run(kCmdCompareWithFile);
  EXPECT_EQ(
      same.summary,
      QStringLiteral("This configuration and mine.pcw hold the same configuration, Cfg Id: ") +
          Hex(mine.CfgId));

  Run(kCmdCompareWithFile);  // the chooser cancelled: nothing shown

  // A file in error is reported as Open File reports it, and not compared.
  script.Press(QMessageBox::Ok);
  Run(kCmdCompareWithFile);
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith(Q(msg::kFileFormatError) + QStringLiteral("\n\n")))
      << shown[0].text.toStdString();
  ExpectUnchanged(before);
  EXPECT_EQ(Doc().FilePath(), dir.filePath(QStringLiteral("mine.pcw")).toStdString());
}

TEST_F(CompareCommandsTest, MenuItemsLeadToTheComparingPage) {
  Start(MonitorVariant());
  for (const auto& [command, topic] : {std::pair{kCmdCompareWithModule, "compare.htm#module"},
                                       std::pair{kCmdCompareWithFile, "compare.htm#file"}}) {
    QAction* action = Frame().CommandAction(command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->data().toInt(), command);
    ASSERT_TRUE(
        app->Help().Request(kHelpCommandBase + static_cast<uint32_t>(command), HelpKind::Context));
    EXPECT_EQ(app->Help().Window()->CurrentTopic(), QLatin1String(topic));
  }
  EXPECT_EQ(Frame().CommandAction(kCmdCompareWithModule)->statusTip(),
            QStringLiteral("Compare this configuration with the one in the Sentry Module's FLASH"));
}

}  // namespace
}  // namespace krn::shell::test
