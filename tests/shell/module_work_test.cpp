// Module work as the user steers it, against krnsim on loopback TCP: the
// progress window from the accepted path on, Cancel that takes effect at
// once, closing the window before and after a download cleared the module,
// the commands greyed meanwhile, and the path dialog that keeps the user's
// selection, waits as long as the module link and takes a typed path.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>

#include "link/link_texts.h"
#include "module_commands_fixture.h"
#include "shell/command_ids.h"
#include "shell/settings_store.h"
#include "support/krnsim_process.h"

namespace krn::shell::test {
namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The Cancel button of the progress window, or null.
QPushButton* CancelOf(QProgressDialog* progress) {
  for (QPushButton* b : progress->findChildren<QPushButton*>())
    if (b->isVisible() && b->text() == QStringLiteral("Cancel")) return b;
  return nullptr;
}

// Lets the window's events run until `done` or `ms` passed.
bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && !waited.hasExpired(ms)) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Types a module's whole path in the path dialog and presses Enter: the
// device is not browsed, so a module silent to its identity request is
// still reached.
void TypePath(CPathSelectDlg* dialog, const QString& path) {
  QTest::keyClicks(dialog->m_rsWho->AddressEdit(), path);
  QTest::keyClick(dialog->m_rsWho->AddressEdit(), Qt::Key_Return);
}

// The module holds the configuration it stored in its FLASH file.
QByteArray FlashOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ModuleWorkTest : public ModuleCommandsTest {};

// While the module does not answer its identity, the progress window says
// which path is being opened and has Cancel; Cancel ends the opening at once
// with "Operation Canceled". Meanwhile the commands that cannot run are
// greyed and the message pane says why; they come back afterwards.
TEST_F(ModuleWorkTest, TheOpeningShowsAtOnceAndCancelEndsIt) {
  krn::test::KrnsimProcess sim({"--variant", "monitor", "--slot", "3", "--silent", "0x01:1+"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  Start(MonitorVariant());
  const QString path = Q(sim.Path(3));
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) { TypePath(d, path); });
  script.Press(QMessageBox::Ok);  // Operation Canceled
  QString label;
  bool greyedDuring = false;
  QString paneDuring;
  QElapsedTimer sinceCancel;
  Run(kCmdUploadConfig, [&] {
    QProgressDialog* p = ShownProgress();
    if (!p || sinceCancel.isValid()) return;
    label = p->labelText();
    greyedDuring = !Frame().CommandAction(kCmdFileNew)->isEnabled() &&
                   !Frame().CommandAction(kCmdFileOpen)->isEnabled() &&
                   !Frame().CommandAction(kCmdAutoAllocate)->isEnabled() &&
                   Frame().CommandAction(kCmdAppExit)->isEnabled() &&
                   Frame().CommandAction(kCmdHelpTopics)->isEnabled();
    paneDuring = Frame().MessagePaneText();
    QPushButton* cancel = CancelOf(p);
    ASSERT_NE(cancel, nullptr);
    sinceCancel.start();
    cancel->click();
  });
  EXPECT_EQ(label, QStringLiteral("Connecting to ") + path);
  EXPECT_TRUE(greyedDuring);
  EXPECT_TRUE(paneDuring.contains(QStringLiteral("other commands are unavailable")))
      << paneDuring.toStdString();
  // Two identity requests of 5 s each would have passed otherwise.
  EXPECT_LT(sinceCancel.elapsed(), 3000);
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, Q(kOperationCanceled));
  EXPECT_EQ(PathPane(), QStringLiteral("RsLinx Path Not Set"));
  EXPECT_TRUE(Frame().CommandAction(kCmdFileNew)->isEnabled());
  EXPECT_TRUE(Frame().CommandAction(kCmdAutoAllocate)->isEnabled());
  EXPECT_FALSE(Frame().IsExportTagsEnabled());
  EXPECT_FALSE(Frame().CommandAction(kCmdExportTags)->isEnabled());
}

// A module that stops answering during an upload: Cancel takes effect at
// once, the progress window stays closed, and the report says "Operation
// Canceled"; the document stays as it was.
TEST_F(ModuleWorkTest, UploadCancelTakesEffectAtOnce) {
  krn::test::KrnsimProcess sim({"--variant", "scanner", "--slot", "5", "--silent", "0x38:3+"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = ScannerVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.pcw"), DemoConfiguration(variant, true, true));
  const ConfigImage opened = Image();
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), Q(sim.Path(5)), false); });
  script.Press(QMessageBox::Ok);  // the report
  QElapsedTimer sinceCancel;
  bool shownAgain = false;
  Run(kCmdUploadConfig, [&] {
    QProgressDialog* p = ShownProgress();
    if (sinceCancel.isValid()) {
      if (p) shownAgain = true;
      return;
    }
    if (!p || !p->labelText().contains(QStringLiteral("chunk 2 of"))) return;
    sinceCancel.start();
    QTest::keyClick(p, Qt::Key_Escape);
  });
  ASSERT_TRUE(sinceCancel.isValid());
  EXPECT_LT(sinceCancel.elapsed(), 3000);  // not the read's 5 s time-out
  EXPECT_FALSE(shownAgain);
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, Q(kReadModuleConfigTitle));
  EXPECT_EQ(shown[0].text, Q(kOperationCanceled));
  EXPECT_EQ(EncodeImage(Image()), EncodeImage(opened));
  EXPECT_FALSE(Doc().IsModified());
  // The link goes on: the next upload reads the module's chunks again.
  EXPECT_EQ(PathPane(), Q(sim.Path(5)));
}

// Closing while a download writes the module asks first, with Wait the
// default; on Wait the window closes by itself once the download ended,
// after its report.
TEST_F(ModuleWorkTest, ClosingDuringADownloadAsksAndWaits) {
  krn::test::KrnsimProcess sim({"--variant", "monitor", "--slot", "3", "--silent", "0x36:1+"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = MonitorVariant();
  LinkTimeouts timeouts;
  timeouts.endConfigMs = 2500;
  Start(variant, timeouts);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, true));
  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(sim.Address()), Q(sim.Path(3)), false); });
  ShownMessage question;
  QString defaultButton;
  script.On<QMessageBox>([&](QMessageBox* box) {
    question = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    box->defaultButton()->click();
  });
  script.Press(QMessageBox::Ok);  // the End report
  bool closeAsked = false;
  bool openAfterWait = false;
  Run(kCmdDownloadConfig, [&] {
    QProgressDialog* p = ShownProgress();
    if (closeAsked || !p || !p->labelText().startsWith(Q(kWritingFlash))) return;
    closeAsked = true;
    Frame().close();
    openAfterWait = Frame().isVisible() && Frame().ModuleWorkRunning();
  });
  EXPECT_TRUE(closeAsked);
  EXPECT_TRUE(openAfterWait);
  EXPECT_EQ(question.icon, QMessageBox::Warning);
  EXPECT_EQ(question.text,
            QStringLiteral("The module's configuration was cleared and the download has not "
                           "finished. If you close now, the module is left without a "
                           "configuration. Wait for the download to finish?"));
  EXPECT_EQ(defaultButton, QStringLiteral("&Wait"));
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 3u);  // 164, the question, the End report
  EXPECT_EQ(shown[2].title, Q(EndFailedTitle(variant)));
  EXPECT_FALSE(Frame().isVisible()) << "the window did not close after the download";
}

// Closing before the download clears the module stops it there: nothing
// more is sent, and the module keeps the configuration in its FLASH.
TEST_F(ModuleWorkTest, ClosingBeforeTheClearLeavesTheModuleAsItWas) {
  const QString flash = dir.filePath(QStringLiteral("module.flash"));
  {
    QFile file(flash);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const ImageBytes bytes = EncodeImage(DemoConfiguration(MonitorVariant(), true, true));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }
  const QByteArray stored = FlashOf(flash);
  // The first identity request goes unanswered: the opening waits.
  krn::test::KrnsimProcess sim({"--variant", "monitor", "--slot", "3", "--flash",
                                flash.toStdString(), "--silent", "0x01:1"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const ModuleVariant& variant = MonitorVariant();
  LinkTimeouts timeouts;
  timeouts.requestMs = 1000;
  Start(variant, timeouts);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, true));
  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) { TypePath(d, Q(sim.Path(3))); });
  Frame().CommandAction(kCmdDownloadConfig)->trigger();
  ASSERT_TRUE(RunUntil(
      [&] {
        QProgressDialog* p = ShownProgress();
        return p && p->labelText().startsWith(QStringLiteral("Connecting to "));
      },
      20000));
  QElapsedTimer closing;
  closing.start();
  Frame().close();
  EXPECT_FALSE(Frame().isVisible());  // no question before the clear
  app.reset();
  EXPECT_LT(closing.elapsed(), 1000);
  // Longer than the identity retry, the start of the edit and a clear take.
  QTest::qWait(3000);
  EXPECT_EQ(FlashOf(flash), stored) << "the module was cleared after the window closed";
}

// A path whose identity check failed is not offered again: the path
// dialog keeps preselecting the module opened last.
TEST_F(ModuleWorkTest, OnlyAnOpenedPathIsRemembered) {
  krn::test::KrnsimProcess scanner({"--variant", "scanner", "--slot", "5"});
  ASSERT_TRUE(scanner.Start()) << scanner.error();
  const ModuleVariant& variant = MonitorVariant();
  Start(variant);
  OpenConfiguration(QStringLiteral("line4.lkw"), DemoConfiguration(variant, true, true));
  const QString simModule = QStringLiteral("SIM\\local\\Backplane\\3");
  script.Press(QMessageBox::Ok);  // 164
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) { ChooseModule(d, {}, simModule, false); });
  Run(kCmdDownloadConfig);
  ASSERT_EQ(TakeMessages().size(), 1u);
  ASSERT_TRUE(Frame().Link()->isOpen());
  Frame().ResetModuleLink();

  // The scanner is not the monitor's kind of module.
  script.On<CPathSelectDlg>(
      [&](CPathSelectDlg* d) { ChooseModule(d, Q(scanner.Address()), Q(scanner.Path(5)), false); });
  script.Press(QMessageBox::Ok);  // NOT Found
  Run(kCmdUploadConfig);
  ASSERT_EQ(TakeMessages().size(), 1u);

  QString preselected;
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    d->m_rsWho->WaitForBrowsing();
    preselected = d->m_rsWho->PathText();
    d->CancelButton()->click();
  });
  script.Press(QMessageBox::Ok);  // Operation Canceled
  Run(kCmdUploadConfig);
  EXPECT_EQ(preselected, simModule);
}

// The path dialog while devices answer at their own pace: a browse that
// finishes never moves the user's selection nor the status line, a module
// behind a slow link is listed (the probes wait as long as the module
// link), and a module's whole path can be typed.
TEST_F(ModuleWorkTest, PathDialogKeepsTheUsersChoice) {
  krn::test::KrnsimProcess slow({"--variant", "monitor", "--slot", "3", "--latency", "1500"});
  ASSERT_TRUE(slow.Start()) << slow.error();
  krn::test::KrnsimProcess quick({"--variant", "monitor", "--slot", "4"});
  ASSERT_TRUE(quick.Start()) << quick.error();
  Start(MonitorVariant());
  SettingsStore(QStringLiteral("Lookwell")).WriteLastModulePath(Q(slow.Path(3)));
  {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kSettingsRoot),
                QStringLiteral("Lookwell"));
    s.setValue(QStringLiteral("RSWho/EnetDevices"), QStringList{Q(slow.Address())});
  }

  QString selectedAfter, statusAfter;
  bool okAfter = true;
  bool slowListed = false;
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    CRSWho* rsWho = d->m_rsWho;
    // The user adds another device while the remembered one is still asked.
    QTest::keyClicks(rsWho->AddressEdit(), Q(quick.Address()));
    QTest::mouseClick(rsWho->AddButton(), Qt::LeftButton);
    rsWho->WaitForBrowsing();
    selectedAfter = rsWho->PathText();
    statusAfter = rsWho->StatusText();
    okAfter = d->OkButton()->isEnabled();
    slowListed = rsWho->FindItem(Q(slow.Path(3))).isValid();
    // A typed module path is accepted as typed.
    QTest::keyClicks(rsWho->AddressEdit(), Q(quick.Path(4)));
    EXPECT_TRUE(d->OkButton()->isEnabled());
    QTest::keyClick(rsWho->AddressEdit(), Qt::Key_Return);
  });
  script.Press(QMessageBox::Ok);  // the new module holds no configuration yet
  Run(kCmdUploadConfig);
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(selectedAfter, QStringLiteral("ENET\\") + Q(quick.Address()));
  EXPECT_TRUE(statusAfter.startsWith(QStringLiteral("ENET\\") + Q(quick.Address())))
      << statusAfter.toStdString();
  EXPECT_FALSE(okAfter);
  EXPECT_TRUE(slowListed);
  EXPECT_EQ(PathPane(), Q(quick.Path(4)));
}

// A module path typed whole is offered again the next time: its device is
// shown for it, although it never joined the list of devices.
TEST_F(ModuleWorkTest, ATypedPathIsPreselectedNextTime) {
  krn::test::KrnsimProcess sim({"--variant", "monitor", "--slot", "4"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  Start(MonitorVariant());
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    QTest::keyClicks(d->m_rsWho->AddressEdit(), Q(sim.Path(4)));
    QTest::keyClick(d->m_rsWho->AddressEdit(), Qt::Key_Return);
  });
  script.Press(QMessageBox::Ok);  // the module holds no configuration yet
  Run(kCmdUploadConfig);
  EXPECT_EQ(TakeMessages().size(), 1u);
  Frame().ResetModuleLink();

  QString preselected;
  script.On<CPathSelectDlg>([&](CPathSelectDlg* d) {
    d->m_rsWho->WaitForBrowsing();
    preselected = d->m_rsWho->PathText();
    d->CancelButton()->click();
  });
  script.Press(QMessageBox::Ok);  // Operation Canceled
  Run(kCmdUploadConfig);
  EXPECT_EQ(preselected, Q(sim.Path(4)));
}

}  // namespace
}  // namespace krn::shell::test
