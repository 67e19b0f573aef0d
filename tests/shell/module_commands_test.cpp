// The module commands and Export Tags in the desktop programs, end to end:
// the real main window, message boxes, path dialog, progress window, Export
// Tags dialog and file chooser, against krnsim on loopback TCP and the
// built-in SIM chassis, every dialog answered as a user would.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>

#include "config/messages.h"
#include "link/link_texts.h"
#include "logix/tag_export.h"
#include "logix/tag_name_rule.h"
#include "module_commands_fixture.h"
#include "shell/command_ids.h"
#include "shell/dialogs/export_tags_dialog.h"
#include "shell/dialogs/rack_properties_dialog.h"
#include "support/free_port.h"
#include "support/krnsim_process.h"

namespace krn::shell::test {
namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void ExpectMessage(const ShownMessage& shown, const QString& title, const QString& text,
                   QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  EXPECT_EQ(shown.title, title);
  EXPECT_EQ(shown.text, text);
  EXPECT_EQ(shown.icon, icon) << shown.text.toStdString();
  EXPECT_EQ(shown.buttons, buttons) << shown.text.toStdString();
}

constexpr auto kOkCancel = QMessageBox::Ok | QMessageBox::Cancel;

// Every occupied slot of the dialog's rack: the analog ones and slot B
// outputs, the others inputs (as DemoConfiguration sets them).
void SetDirections(RackPropertiesDialog* dialog, const RackRecord& rack) {
  for (int slot = 0; slot < kSlotsPerRack; ++slot) {
    QComboBox* box = dialog->DirectionBox(slot);
    ASSERT_EQ(box->isEnabled(), rack.DSlotLen[slot] != 0);
    if (box->isEnabled()) box->setCurrentIndex(rack.ASlotLen[slot] != 0 || slot == 1 ? 1 : 0);
  }
  dialog->accept();
}

TEST_F(ModuleCommandsTest, LookwellConfiguresTransfersAndExportsAgainstKrnsim) {
  krn::test::KrnsimProcess sim({"--variant", "monitor", "--slot", "3"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = MonitorVariant();
  Start(variant);
  const QString modulePath = Q(sim.Path(3));
  EXPECT_EQ(PathPane(), QStringLiteral("RsLinx Path Not Set"));

  // Start Auto Configuration: the clearing prompt, then the path chosen in
  // the browser by the device's address.
  script.Press(QMessageBox::Ok);
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("RsLinx Path Selection"));
    EXPECT_FALSE(d->OkButton()->isEnabled());  // nothing chosen yet
    EXPECT_EQ(d->CancelButton()->text(), QStringLiteral("&Cancel"));
    ChooseModule(d, Q(sim.Address()), modulePath, false);
  });
  Run(kCmdStartAutoConfig);
  auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  ExpectMessage(shown[0], QStringLiteral("Lookwell"), Q(msg::ClearModuleQuestion(variant)),
                QMessageBox::Warning, kOkCancel);
  const ConfigImage heard = DemoConfiguration(variant, false, false);
  EXPECT_EQ(Image().NumRacks, heard.NumRacks);
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(heard));
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_NE(View().RackItem(2), nullptr);
  EXPECT_EQ(PathPane(), modulePath);
  EXPECT_FALSE(Frame().IsExportTagsEnabled());

  // Directions in Rack Properties, then Auto-allocate.
  for (int r = 0; r < static_cast<int>(Image().NumRacks); ++r) {
    const RackRecord rack = Image().Racks[static_cast<std::size_t>(r)];
    script.On<RackPropertiesDialog>([rack](RackPropertiesDialog* d) { SetDirections(d, rack); });
    View().setCurrentItem(View().RackItem(r));
    View().OnEditRackProperties();
    EXPECT_TRUE(script.Finished());
  }
  View().setCurrentItem(View().ModuleItem());
  View().OnAutoAllocate();
  const ConfigImage complete = DemoConfiguration(variant, true, true);
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(complete));
  EXPECT_TRUE(Frame().IsExportTagsEnabled());

  // Download: the prompt only; the link is open, no path is asked again
  // and a successful download says nothing.
  script.Press(QMessageBox::Ok);
  Run(kCmdDownloadConfig);
  ASSERT_EQ(TakeMessages().size(), 1u);
  const ConfigImage downloaded = Image();
  EXPECT_EQ(downloaded.CheckPattern, variant.checkPattern);

  // New File forgets the configuration and the path.
  script.Press(QMessageBox::No);  // save changes?
  Run(kCmdFileNew);
  TakeMessages();
  EXPECT_EQ(Image().NumRacks, 0u);
  EXPECT_EQ(PathPane(), QStringLiteral("RsLinx Path Not Set"));
  EXPECT_FALSE(Frame().IsExportTagsEnabled());

  // Upload: the device is remembered; a double-click on the module accepts.
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    EXPECT_EQ(d->m_rsWho->RememberedDevices(), QStringList{Q(sim.Address())});
    ChooseModule(d, QString(), modulePath, true);
  });
  Run(kCmdUploadConfig);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(downloaded));
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_TRUE(Frame().IsExportTagsEnabled());
  EXPECT_NE(View().RackItem(2), nullptr);
  EXPECT_EQ(PathPane(), modulePath);

  // Export Tags: OK greyed until a file is chosen; the chooser adds ".csv".
  const QString chosen = dir.filePath(QStringLiteral("line4_tags"));
  script.On<ExportTagsDialog>([&](ExportTagsDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Export Tags"));
    EXPECT_EQ(d->InputOnlyBox(), nullptr);
    EXPECT_EQ(d->ModuleSlotBox(), nullptr);  // the link is open: its slot
    EXPECT_TRUE(d->FileNameEdit()->isReadOnly());
    EXPECT_FALSE(d->OkButton()->isEnabled());
    QTest::mouseClick(d->SelectFileButton(), Qt::LeftButton);
    EXPECT_TRUE(d->OkButton()->isEnabled());
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  script.On<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Tag File (*.csv)")});
    TypeFileName(d, chosen);
  });
  Run(kCmdExportTags);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(ReadAll(chosen + QStringLiteral(".csv")),
            Bytes(TagExportText(Image(), variant, {3, false})));
}

TEST_F(ModuleCommandsTest, PacewellReportsCancelsAndModuleErrorsUnderTheirTitles) {
  krn::test::KrnsimProcess sim(
      {"--variant", "scanner", "--slot", "5", "--scan-polls", "0", "--fail", "0x37:3:0x09:0x1234"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = ScannerVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.pcw"), DemoConfiguration(variant, true, true));
  const ConfigImage opened = Image();

  // Cancelling the path leaves everything as it was.
  script.On<CPathSelectDlg>([](CPathSelectDlg* d) { d->CancelButton()->click(); });
  script.Press(QMessageBox::Ok);
  Run(kCmdUploadConfig);
  auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  ExpectMessage(shown[0], QStringLiteral("Pacewell"), Q(kOperationCanceled), QMessageBox::Critical,
                QMessageBox::Ok);
  EXPECT_EQ(PathPane(), QStringLiteral("RsLinx Path Not Set"));
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(opened));
  EXPECT_FALSE(Doc().IsModified());

  // A write that the module refuses at its third chunk.
  script.Press(QMessageBox::Ok);
  const QString silent = QStringLiteral("127.0.0.1:%1").arg(krn::test::FreeLoopbackPort());
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    // A device that does not answer is shown so, and can be forgotten.
    CRSWho* rsWho = d->m_rsWho;
    ASSERT_TRUE(rsWho->AddDevice(silent));
    rsWho->WaitForBrowsing();
    EXPECT_EQ(rsWho->Tree()->currentIndex().data().toString(),
              silent + QStringLiteral(" (not answering)"));
    EXPECT_FALSE(d->OkButton()->isEnabled());
    QTest::mouseClick(rsWho->RemoveButton(), Qt::LeftButton);
    EXPECT_TRUE(rsWho->RememberedDevices().isEmpty());
    EXPECT_FALSE(rsWho->FindItem(QStringLiteral("ENET\\") + silent).isValid());
    ChooseModule(d, Q(sim.Address()), Q(sim.Path(5)), false);
  });
  script.Press(QMessageBox::Ok);
  Run(kCmdDownloadConfig);
  shown = TakeMessages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, Q(WriteFailedTitle(variant)));
  EXPECT_EQ(shown[1].icon, QMessageBox::Critical);
  EXPECT_FALSE(shown[1].text.isEmpty());
  EXPECT_EQ(PathPane(), Q(sim.Path(5)));

  // An auto-scan that never completes, cancelled in the progress window.
  script.Press(QMessageBox::Ok);
  script.Press(QMessageBox::Ok);
  bool cancelled = false;
  Run(kCmdStartAutoConfig, [&] {
    QProgressDialog* p = ShownProgress();
    if (cancelled || !p || !p->labelText().contains(QStringLiteral("s left"))) return;
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Pacewell"));
    QPushButton* cancel = p->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    cancelled = true;
  });
  EXPECT_TRUE(cancelled);
  shown = TakeMessages();
  ASSERT_EQ(shown.size(), 2u);
  ExpectMessage(shown[1], Q(variant.autoScanTimeoutTitle),
                Q(kOperationCanceled) + QStringLiteral("\n\n") + Q(kModuleLeftEmpty),
                QMessageBox::NoIcon, QMessageBox::Ok);
  EXPECT_EQ(Image().NumRacks, 0u);
  EXPECT_EQ(PathPane(), Q(sim.Path(5)));  // the auto-configuration keeps the link
  EXPECT_FALSE(Frame().IsExportTagsEnabled());
}

// Export Tags without an open link: no link is opened, the dialog asks for
// the module slot and remembers it; a name RSLogix 5000 refuses is
// exported only when the user says so.
TEST_F(ModuleCommandsTest, PacewellExportsOfflineWithTheSlotItRemembers) {
  const ModuleVariant& variant = ScannerVariant();
  Start(variant);
  ConfigImage named = DemoConfiguration(variant, true, true);
  StoreModuleName(named, "Line 4");
  UpdateCfgId(named);
  OpenConfiguration(QStringLiteral("line4.pcw"), named);
  ASSERT_TRUE(Frame().IsExportTagsEnabled());

  // The question names the bad character; Cancel ends the command.
  script.Press(QMessageBox::Cancel);
  Run(kCmdExportTags);
  auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  ExpectMessage(shown[0], QStringLiteral("Pacewell"),
                Q(ExportAnywayQuestion("Line 4", *FindTagNameFault("Line 4"))),
                QMessageBox::Warning, kOkCancel);

  // An existing file is replaced only after the user agrees.
  const QString existing = dir.filePath(QStringLiteral("tags.csv"));
  {
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
  }
  script.Press(QMessageBox::Ok);  // export anyway
  script.On<ExportTagsDialog>([&](ExportTagsDialog* d) {
    ASSERT_NE(d->ModuleSlotBox(), nullptr);
    EXPECT_EQ(d->ModuleSlotBox()->value(), 0);
    d->ModuleSlotBox()->setValue(4);
    ASSERT_NE(d->InputOnlyBox(), nullptr);
    EXPECT_EQ(d->InputOnlyBox()->text(), QStringLiteral("&Input Only"));
    d->InputOnlyBox()->click();
    QTest::mouseClick(d->SelectFileButton(), Qt::LeftButton);
    EXPECT_EQ(d->FileNameEdit()->text(), existing);
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  script.On<QFileDialog>([&](QFileDialog* d) { TypeFileName(d, existing); });
  script.Press(QMessageBox::Yes);  // replace it?
  Run(kCmdExportTags);
  EXPECT_EQ(TakeMessages().size(), 2u);
  EXPECT_EQ(PathPane(), QStringLiteral("RsLinx Path Not Set"));
  EXPECT_FALSE(Frame().Link()->isOpen());
  EXPECT_EQ(ReadAll(existing), Bytes(TagExportText(Image(), variant, {4, true})));

  // A file that cannot be created: its name and why, nothing written; the
  // slot given last is offered again.
  StoreModuleName(Image(), "Line4");
  UpdateCfgId(Image());
  const QString unreachable = dir.filePath(QStringLiteral("no-such-folder/tags.csv"));
  app->fileChooser = [&](const FileDialogRequest&, QWidget*) { return unreachable; };
  int offered = -1;
  script.On<ExportTagsDialog>([&](ExportTagsDialog* d) {
    offered = d->ModuleSlotBox()->value();
    QTest::mouseClick(d->SelectFileButton(), Qt::LeftButton);
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  script.Press(QMessageBox::Ok);
  Run(kCmdExportTags);
  EXPECT_EQ(offered, 4);
  shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  ExpectMessage(shown[0], QStringLiteral("Pacewell"),
                QStringLiteral("Unable to Open Tag Export File\n") + unreachable +
                    QStringLiteral(" contains an invalid path."),
                QMessageBox::NoIcon, QMessageBox::Ok);
  EXPECT_FALSE(QFile::exists(unreachable));
}

// A module that stays silent at End Config: the progress window counts the
// seconds of the FLASH write and says the download cannot be cancelled,
// the main window goes on painting and takes no other command, and the
// report says the module now holds no configuration. Closing the window
// while it waits asks first; Close Anyway ends the program at once.
TEST_F(ModuleCommandsTest, LookwellWindowLivesThroughAStalledEndConfig) {
  krn::test::KrnsimProcess sim({"--variant", "monitor", "--slot", "3", "--silent", "0x36:1+"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = MonitorVariant();
  LinkTimeouts timeouts;
  timeouts.endConfigMs = 2500;
  Start(variant, timeouts);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, true));

  // Paint events of the main window, counted while the module is silent.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  View().viewport()->installEventFilter(&counter);

  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), Q(sim.Path(3)), false); });
  script.Press(QMessageBox::Ok);  // the End report
  QString flashText;
  int paintsDuringFlash = 0;
  bool newFileIgnored = false;
  QString paneDuringFlash;
  Run(kCmdDownloadConfig, [&] {
    QProgressDialog* p = ShownProgress();
    if (!p || !p->labelText().startsWith(Q(kWritingFlash))) return;
    if (p->labelText().contains(QStringLiteral(": 1 s"))) flashText = p->labelText();
    if (paintsDuringFlash == 0) {
      const int before = counter.paints;
      View().viewport()->update();
      QApplication::processEvents();
      paintsDuringFlash = counter.paints - before;
      // Another command is not taken meanwhile.
      Doc().SetModified(false);
      Frame().CommandAction(kCmdFileNew)->trigger();
      newFileIgnored = Image().NumRacks != 0;
      paneDuringFlash = Frame().findChild<QLabel*>(QStringLiteral("pathPane"))->text();
    }
  });
  EXPECT_EQ(paneDuringFlash, Q(sim.Path(3)));
  EXPECT_EQ(flashText,
            Q(kWritingFlash) + QStringLiteral(": 1 s\n") + Q(kDownloadCannotBeCancelled));
  EXPECT_GT(paintsDuringFlash, 0);
  EXPECT_TRUE(newFileIgnored);
  auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, Q(EndFailedTitle(variant)));
  EXPECT_TRUE(shown[1].text.endsWith(Q(kModuleLeftEmpty))) << shown[1].text.toStdString();
  EXPECT_TRUE(Frame().statusBar()->currentMessage().isEmpty());

  // Again, and the window is closed while the module is silent: asked
  // whether to wait, the user closes anyway, and the program does not wait
  // for the time-out.
  app->MainFrame()->Link()->SetTimeouts({5000, 60000});
  script.Press(QMessageBox::Ok);  // 164
  script.On<QMessageBox>([](QMessageBox* box) {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("&Close Anyway")) b->click();
  });
  Frame().CommandAction(kCmdDownloadConfig)->trigger();
  QElapsedTimer waited;
  waited.start();
  while (!waited.hasExpired(20000)) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QProgressDialog* p = ShownProgress(); p && p->labelText().startsWith(Q(kWritingFlash)))
      break;
  }
  ASSERT_TRUE(Frame().ModuleWorkRunning());
  QElapsedTimer closing;
  closing.start();
  Frame().close();
  app.reset();
  EXPECT_LT(closing.elapsed(), 5000);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ShownProgress(), nullptr);
}

// A successful transfer says so in the message pane with the Cfg Id; a
// failed upload leaves the document as it was; an auto configuration
// cancelled at the path dialog asks nothing more and changes nothing.
TEST_F(ModuleCommandsTest, PacewellFailuresLeaveTheDocumentAsItWas) {
  krn::test::KrnsimProcess sim({"--variant", "scanner", "--slot", "5", "--fail", "0x38:30:0x08"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = ScannerVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.pcw"), DemoConfiguration(variant, true, true));
  const ConfigImage opened = Image();
  const QString title = Frame().windowTitle();

  // Cancelling the path of the auto configuration: no New File, no change.
  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>([](CPathSelectDlg* d) { d->CancelButton()->click(); });
  script.Press(QMessageBox::Ok);  // Operation Canceled
  Run(kCmdStartAutoConfig);
  auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, Q(kOperationCanceled));
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(opened));
  EXPECT_EQ(Frame().windowTitle(), title);
  EXPECT_FALSE(Doc().IsModified());

  // Download, then an upload read back whole: the message pane says so.
  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), Q(sim.Path(5)), false); });
  Run(kCmdDownloadConfig);
  TakeMessages();
  const QString cfgId = QStringLiteral("%1").arg(Image().CfgId, 8, 16, QLatin1Char('0'));
  EXPECT_EQ(Frame().MessagePaneText(), QStringLiteral("Downloaded the configuration to ") +
                                           Q(sim.Path(5)) + QStringLiteral(", Cfg Id ") + cfgId);

  // The module fails the 30th chunk read (the second upload's third): the
  // document, its tree and its modified state stay.
  Run(kCmdUploadConfig);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_TRUE(
      Frame().MessagePaneText().startsWith(QStringLiteral("Uploaded the configuration from ")));
  Doc().SetModified(false);
  const ConfigImage uploaded = Image();
  const int racks = View().ModuleItem()->childCount();
  script.Press(QMessageBox::Ok);
  Run(kCmdUploadConfig);
  shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, Q(kReadModuleConfigTitle));
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(uploaded));
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_EQ(View().ModuleItem()->childCount(), racks);
}

// The path dialog opens with the module chosen last selected, so Enter
// accepts it.
TEST_F(ModuleCommandsTest, PathDialogPreselectsTheModuleChosenLast) {
  const ModuleVariant& variant = MonitorVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, true));
  const QString simModule = QStringLiteral("SIM\\local\\Backplane\\3");
  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) { ChooseModule(d, {}, simModule, false); });
  Run(kCmdDownloadConfig);
  TakeMessages();

  Frame().ResetModuleLink();
  script.Press(QMessageBox::Ok);  // 164
  QString preselected;
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    d->m_rsWho->WaitForBrowsing();
    preselected = d->m_rsWho->PathText();
    EXPECT_TRUE(d->OkButton()->isEnabled());
    // Enter where the focus is when the dialog opens.
    QWidget* focus = d->focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible()) << "Enter left the dialog open";
  });
  Run(kCmdDownloadConfig);
  EXPECT_EQ(preselected, simModule);
  EXPECT_EQ(PathPane(), simModule);
  EXPECT_TRUE(TakeMessages().size() == 1u);
}

TEST_F(ModuleCommandsTest, IncompleteConfigurationsAreRefusedBeforeAnyPathIsAsked) {
  const ModuleVariant& variant = MonitorVariant();
  Start(variant);
  const QString title = QStringLiteral("Lookwell");
  struct Case {
    const char* name;
    bool open, directions;
    QString refusal;
  };
  const Case cases[] = {
      {"new configuration", false, false, Q(msg::kConfigurationEmpty)},
      {"slots without direction", true, false, Q(msg::kDirectionsMissing)},
      {"slots without address", true, true, Q(msg::AddressesMissing(variant))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.open)
      OpenConfiguration(QStringLiteral("incomplete.lkw"),
                        DemoConfiguration(variant, c.directions, false));
    script.Press(QMessageBox::Ok);
    Run(kCmdDownloadConfig);
    // Export Tags asks the same, except of an empty configuration.
    if (c.open) {
      script.Press(QMessageBox::Cancel);
      Frame().OnExportTags();
      EXPECT_TRUE(script.Finished());
    }
    const auto shown = TakeMessages();
    ASSERT_EQ(shown.size(), c.open ? 2u : 1u);
    for (const ShownMessage& m : shown)
      ExpectMessage(m, title, c.refusal, QMessageBox::NoIcon, kOkCancel);
    EXPECT_EQ(PathPane(), QStringLiteral("RsLinx Path Not Set"));
    EXPECT_FALSE(Frame().Link()->isOpen());
  }
}

}  // namespace
}  // namespace krn::shell::test
