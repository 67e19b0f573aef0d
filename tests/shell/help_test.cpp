// Help and About: the pages every context number leads to, F1 and the help
// mode's contexts, the failure texts when the pages are missing, and the
// About box.
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

#include "config/messages.h"
#include "logix/tag_name_rule.h"
#include "shell/about_dialog.h"
#include "shell/command_ids.h"
#include "shell/dialogs/module_properties_dialog.h"
#include "shell/dialogs/rack_properties_dialog.h"
#include "shell/help_system.h"
#include "shell/help_window.h"
#include "shell/qt_user_interface.h"
#include "shell/window_placement.h"
#include "shell_fixture.h"

namespace krn::shell::test {
namespace {

class HelpTest : public ShellTest {};

// Every context number the program can ask for.
std::vector<uint32_t> AllContexts() {
  std::vector<uint32_t> contexts;
  for (int c : {136,   137,   139,   32781, 32783, 32784, 32785, 32787, 32788, 32789, 57600, 57601,
                57603, 57604, 57616, 57617, 57664, 57665, 57667, 57669, 57670, 59392, 59393})
    contexts.push_back(kHelpCommandBase + static_cast<uint32_t>(c));
  // The I/O list commands.
  for (int c : {57607, 57609, 32790})
    contexts.push_back(kHelpCommandBase + static_cast<uint32_t>(c));
  for (int r : {100, 128, 130, 140, 149, 150, 160, 161})
    contexts.push_back(kHelpResourceBase + static_cast<uint32_t>(r));
  // The numbered messages: 151 a slot without direction, 152 the file format
  // error, 164 the question before the module is cleared, 165 a slot without
  // ControlLogix address, 202 the empty configuration's download, 203 and 204
  // a heard card file out of range or overlapping, 205 the question before
  // the addresses are cleared.
  for (int m : {151, 152, 164, 165, 202, 203, 204, 205})
    contexts.push_back(kHelpMessageBase + static_cast<uint32_t>(m));
  return contexts;
}

TEST_F(HelpTest, EveryContextLeadsToAnInstalledPageAndAnchor) {
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    const QString program = QString::fromStdString(variant->programName);
    HelpSystem help(*variant, ui, QStringLiteral(KRN_BIN_DIR "/") + program.toLower());
    EXPECT_EQ(help.HelpFolder(), QStringLiteral(KRN_BUILD_SHARE_DIR "/") + program.toLower() +
                                     QStringLiteral("/help"));
    for (uint32_t context : AllContexts()) {
      const QString topic = HelpTopicOf(context, *variant);
      if (context == kHelpCommandBase + kCmdDeleteRack && variant->IsScanner()) {
        EXPECT_TRUE(topic.isEmpty());
        continue;
      }
      ASSERT_FALSE(topic.isEmpty()) << program.toStdString() << " " << std::hex << context;
      QFile page(help.HelpFolder() + QLatin1Char('/') + topic.section(QLatin1Char('#'), 0, 0));
      ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
      const QString anchor = topic.section(QLatin1Char('#'), 1);
      if (!anchor.isEmpty()) {
        EXPECT_TRUE(page.readAll().contains(("id=\"" + anchor + "\"").toUtf8()))
            << topic.toStdString();
      }
    }
    ASSERT_TRUE(help.Request(0, HelpKind::Contents));
    EXPECT_EQ(help.Window()->CurrentTopic(), program + QStringLiteral(".htm"));
    EXPECT_FALSE(help.Window()->Browser()->toPlainText().isEmpty());
    ASSERT_TRUE(help.Request(kHelpCommandBase + kCmdAutoAllocate, HelpKind::Context));
    EXPECT_EQ(help.Window()->CurrentTopic(), QStringLiteral("tree.htm#auto-allocate"));
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HelpTest, MissingPagesAreReportedWithWhereTheyWereExpected) {
  // A program file in a folder without help pages.
  HelpSystem help(MonitorVariant(), ui, dir.filePath(QStringLiteral("bin/lookwell")));
  EXPECT_FALSE(help.Request(0, HelpKind::Contents));
  EXPECT_FALSE(help.Request(kHelpResourceBase + kResMainFrame, HelpKind::Context));
  EXPECT_FALSE(help.Request(0, static_cast<HelpKind>(5)));

  ASSERT_EQ(ui.messages.size(), 3u);
  // The messages name where the pages were expected.
  const std::string missing =
      "Unable to open the help pages: " +
      dir.filePath(QStringLiteral("share/lookwell/help/Lookwell.htm")).toStdString() +
      " was not found. (They are installed with Lookwell in " +
      dir.filePath(QStringLiteral("share/lookwell/help")).toStdString() + ".)";
  EXPECT_EQ(ui.messages[0].text, missing);
  EXPECT_EQ(ui.messages[1].text, "No help available for this subject OR " + missing);
  EXPECT_EQ(ui.messages[2].text, "Unrecognized Help Command");
  for (const auto& m : ui.messages) {
    EXPECT_EQ(m.icon, MsgIcon::Stop);
    EXPECT_EQ(m.buttons, MsgButtons::Ok);
    EXPECT_EQ(m.title, "");
  }
}

TEST_F(HelpTest, HelpTopicsAndF1OpenTheHelpWindow) {
  Start(ScannerVariant());  // the test program lies beside the programs and their pages
  Action(kCmdHelpTopics)->trigger();
  ASSERT_NE(app->Help().Window(), nullptr);
  EXPECT_TRUE(app->Help().Window()->isVisible());
  EXPECT_EQ(app->Help().Window()->CurrentTopic(), QStringLiteral("Pacewell.htm"));

  QTest::keyClick(&Frame(), Qt::Key_F1);
  EXPECT_EQ(app->Help().Window()->CurrentTopic(), QStringLiteral("window.htm"));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HelpTest, F1AsksForTheDialogMenuItemOrWindowInUse) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("one.lkw"), 1, true, true)));
  EXPECT_EQ(app->Help().CurrentContext(), kHelpResourceBase + kResMainFrame);

  uint32_t inDialog = 0;
  auto watch = WhenShown<RackPropertiesDialog>([&](RackPropertiesDialog* dialog) {
    inDialog = app->Help().CurrentContext();
    dialog->reject();
  });
  RightClick(View().RackItem(0), true, Choose(QStringLiteral("Edit &Rack Properties")));
  ASSERT_TRUE(watch->Answered());
  EXPECT_EQ(inDialog, kHelpResourceBase + kResRackPropertiesDialog);

  uint32_t inMenu = 0;
  RightClick(View().RackItem(0), true, [&](QMenu* menu) {
    menu->setActiveAction(menu->actions().at(1));
    inMenu = app->Help().CurrentContext();
    menu->close();
  });
  EXPECT_EQ(inMenu, kHelpCommandBase + kCmdDeleteRack);

  EXPECT_EQ(MessageHelpContext(msg::Numbered(MessageId::DirectionsMissing).id),
            kHelpMessageBase + 151);
  EXPECT_EQ(MessageHelpContext(msg::Numbered(MessageId::CardFileOverlaps, 144).id),
            kHelpMessageBase + 204);
  EXPECT_EQ(MessageHelpContext(msg::Notice("Something else").id), 0u);
}

// F1 in a modal dialog opens help that takes keys and clicks while the
// dialog stays open, lies fully on the screen, and stays open after it.
TEST_F(HelpTest, HelpIsUsableOverAModalDialog) {
  Start(MonitorVariant());
  ASSERT_TRUE(app->OpenDocumentFile(Sample(QStringLiteral("one.lkw"), 1, true, true)));
  HelpWindow* help = nullptr;
  int scrolled = -1;
  bool dialogOpen = false;
  auto watch = WhenShown<ModulePropertiesDialog>([&](ModulePropertiesDialog* dialog) {
    QTest::keyClick(dialog->NameField(), Qt::Key_F1);
    help = app->Help().Window();
    if (!help) {
      dialog->reject();
      return;
    }
    EXPECT_EQ(help->CurrentTopic(), QStringLiteral("dialogs.htm#module-properties"));
    const QRect screen = help->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help->frameGeometry())) << screen.width() << "x" << screen.height();
    // The platform's key event reaches the help window: the modal dialog
    // does not block it.
    help->resize(300, 160);
    QApplication::processEvents();
    help->Browser()->setFocus();
    QTest::keyClick(help->windowHandle(), Qt::Key_End);
    QApplication::processEvents();
    scrolled = help->Browser()->verticalScrollBar()->value();
    dialogOpen = dialog->isVisible();
    dialog->reject();
  });
  View().setCurrentItem(View().ModuleItem());
  View().OnEditModuleProperties();
  ASSERT_TRUE(watch->Answered());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(dialogOpen);
  EXPECT_GT(scrolled, 0);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->parentWidget(), nullptr);
  EXPECT_TRUE(ui.messages.empty());
}

// F1 on the question before tags with a bad module name opens its entry of
// the Messages page, beside the question, so its buttons stay free.
TEST_F(HelpTest, F1OnTheExportAnywayQuestionOpensItsEntryBesideIt) {
  Start(MonitorVariant());
  QtUserInterface qtUi(QStringLiteral("Lookwell"));
  qtUi.messageHelpContext = [](MessageId id) { return static_cast<int>(MessageHelpContext(id)); };
  QString topic;
  QRect help, box, buttons;
  auto watch = WhenShown<QMessageBox>([&](QMessageBox* question) {
    QTest::keyClick(question, Qt::Key_F1);
    QApplication::processEvents();
    if (HelpWindow* window = app->Help().Window()) {
      topic = window->CurrentTopic();
      help = window->frameGeometry();
    }
    box = question->frameGeometry();
    auto* buttonBox = question->findChild<QDialogButtonBox*>();
    buttons = QRect(buttonBox->mapToGlobal(QPoint(0, 0)), buttonBox->size());
    question->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(TagNameGate("Line 4", qtUi));
  ASSERT_TRUE(watch->Answered());
  EXPECT_EQ(topic, QStringLiteral("messages.htm#tag-name"));
  EXPECT_FALSE(help.intersects(buttons))
      << "help " << help.x() << "," << help.y() << " " << help.width() << "x" << help.height();
  EXPECT_FALSE(help.intersects(box)) << "there is room beside the question";
}

// Beside a window when a side has room, else beside its buttons.
TEST_F(HelpTest, HelpWindowPlacesBesideWhatItExplains) {
  const QRect screen(0, 0, 1000, 700);
  const QSize help(720, 600);
  const QSize minimum(320, 240);
  // Room on the right: there, at most as large as the room.
  auto place = BesideWithRoom(QRect(100, 200, 300, 150), help, minimum, screen);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->left(), 408);
  EXPECT_EQ(place->size(), QSize(592, 600));
  EXPECT_TRUE(screen.contains(*place));
  // A box as wide as the screen: above or below it, whichever is larger.
  place = BesideWithRoom(QRect(0, 100, 1000, 150), help, minimum, screen);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->top(), 258);
  EXPECT_EQ(place->bottom(), 699);
  // No room on any side.
  EXPECT_FALSE(BesideWithRoom(QRect(100, 100, 800, 500), help, minimum, screen).has_value());
}

TEST_F(HelpTest, ContextHelpModeAsksForTheNextClickedObject) {
  Start(MonitorVariant());
  QTest::keyClick(&Frame(), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(app->Help().InContextHelpMode());
  EXPECT_EQ(Frame().MessagePaneText(), QStringLiteral("Select an object on which to get Help"));

  // A toolbar button: help on its command, and the command does not run.
  QToolButton* upload = nullptr;
  for (QToolButton* b : Frame().findChildren<QToolButton*>())
    if (b->defaultAction() == Action(kCmdUploadConfig)) upload = b;
  ASSERT_NE(upload, nullptr);
  QTest::mouseClick(upload, Qt::LeftButton);
  EXPECT_FALSE(app->Help().InContextHelpMode());
  EXPECT_EQ(Frame().MessagePaneText(), QStringLiteral("For Help, press F1"));
  EXPECT_EQ(app->Help().Window()->CurrentTopic(), QStringLiteral("module_commands.htm#upload"));
  EXPECT_TRUE(ui.messages.empty());

  QTest::keyClick(&Frame(), Qt::Key_F1, Qt::ShiftModifier);
  QTest::keyClick(&Frame(), Qt::Key_Escape);
  EXPECT_FALSE(app->Help().InContextHelpMode());
}

TEST_F(HelpTest, AboutBoxShowsTheCommentsAndVersion) {
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    Start(*variant);
    QString title, comments, version;
    auto watch = WhenShown<AboutDialog>([&](AboutDialog* about) {
      title = about->windowTitle();
      comments = about->CommentsText();
      version = about->VersionText();
      about->accept();
    });
    Action(kCmdAppAbout)->trigger();
    ASSERT_TRUE(watch->Answered());
    if (variant->IsMonitor()) {
      EXPECT_EQ(title, QStringLiteral("About Lookwell"));
      EXPECT_EQ(comments, QStringLiteral("KRN-735 Serial I/O Monitor Configuration Utility"));
      EXPECT_EQ(version, QStringLiteral("1.0.6"));
    } else {
      EXPECT_EQ(title, QStringLiteral("About Pacewell"));
      EXPECT_EQ(comments, QStringLiteral("KRN-735 Serial I/O Scanner Configuration Utility"));
      EXPECT_EQ(version, QStringLiteral("1.0.5"));
    }
    app.reset();
  }
}

}  // namespace
}  // namespace krn::shell::test
