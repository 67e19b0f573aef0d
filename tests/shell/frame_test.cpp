// The main window: its state after start-up, the menus and toolbar, when
// Export Tags is available, the View toggles, and the Qt message boxes.
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "config/messages.h"
#include "shell/command_ids.h"
#include "shell/elided_label.h"
#include "shell/qt_user_interface.h"
#include "shell_fixture.h"

namespace krn::shell::test {
namespace {

// FrameTest adds nothing to ShellTest; the tests use its Start, Frame, View, Doc, Action, ui,
// fileRequests and WhenShown members, and Start must run before any of the others that reach into
// the window.
class FrameTest : public ShellTest {};

TEST_F(FrameTest, FirstStartShowsAnEmptyConfigurationAtTheDefaultRectangle) {
  Start(MonitorVariant());
  ASSERT_TRUE(started);
  // The frame's corner at (20, 20); the whole window 460 by 430.
  EXPECT_EQ(Frame().frameGeometry(), QRect(QPoint(20, 20), QPoint(479, 449)));
  // "[*]" is Qt's placeholder for the window-modified marker, so a fresh, unmodified document
  // shows no asterisk.
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Untitled[*] - Lookwell"));
  EXPECT_FALSE(Action(kCmdExportTags)->isEnabled());
  EXPECT_EQ(Frame().findChild<QLabel*>(QStringLiteral("pathPane"))->text(),
            QStringLiteral("RsLinx Path Not Set"));
  EXPECT_EQ(Frame().MessagePaneText(), QStringLiteral("For Help, press F1"));
  EXPECT_EQ(View().ModuleItem()->text(0),
            QStringLiteral("KRN735-Monitor(), Configuration Signature (00000000)"));
  // A configuration that has just been started has no racks, so the module item has no children.
  EXPECT_EQ(View().ModuleItem()->childCount(), 0);
  EXPECT_FALSE(Doc().IsModified());
}

TEST_F(FrameTest, MenusAndToolbarInTheirOrder) {
  Start(ScannerVariant());
  QStringList menus;
  QList<QStringList> items;
  // The menu bar holds one action per top-level menu, in order; MenuTexts gives each item's text,
  // and a separator shows as "" in the expected lists.
  for (QAction* a : Frame().menuBar()->actions()) {
    menus << a->text();
    items << MenuTexts(a->menu());
  }
  EXPECT_EQ(menus, QStringList({"&File", "&Actions", "&View", "&Help"}));
  // The comparison and I/O list commands stand above the recent files; the
  // items the menus always had keep their order, and Exit stays last.
  EXPECT_EQ(items[0], QStringList({"&New File", "&Open File", "&Save File", "Save File &As",
                                   "&Export Tags", "Compare with &File...", "Print I/O &List...",
                                   "Print Pre&view", "Export &I/O List...", "", "E&xit"}));
  // Each mnemonic of the File menu chooses one item.
  QStringList mnemonics;
  // Takes the letter after the first '&', lowercased. For example, "Save File &As" gives "a" and
  // "E&xit" gives "x". The separator's "" has no '&' and is skipped.
  for (const QString& text : items[0]) {
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at >= 0) mnemonics << text.mid(at + 1, 1).toLower();
  }
  // The set is smaller than the list only when a letter repeats; the joined letters are printed
  // only on failure.
  EXPECT_EQ(QSet<QString>(mnemonics.begin(), mnemonics.end()).size(), mnemonics.size())
      << mnemonics.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(items[1],
            QStringList({"&Upload Config", "&Download Config", "&Start Auto Configuration",
                         "Auto-allocate &Logix Addressing", "Compare with &Module..."}));
  EXPECT_EQ(items[2], QStringList({"&Toolbar", "&Status Bar"}));
  EXPECT_EQ(items[3], QStringList({"&Help Topics", "&About Pacewell..."}));
  // Ctrl+A is also what FileShortcutsWorkWhileTheTreeHasTheFocus presses for Save As.
  EXPECT_EQ(Action(kCmdFileSaveAs)->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));

  QStringList tips;
  // Separators are recorded as "|" so the expected list shows where the toolbar's groups split.
  for (QAction* a : Frame().findChild<QToolBar*>()->actions())
    tips << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
  EXPECT_EQ(tips, QStringList({"Automatically Configure Pacer Module", "Upload Config From Module",
                               "Download Config to Module", "|", "About", "Save"}));
  // Only buttons that carry a command's action must have an icon; other tool buttons the toolbar
  // holds, such as Qt's overflow button, have none.
  for (QToolButton* button : Frame().findChild<QToolBar*>()->findChildren<QToolButton*>()) {
    if (button->defaultAction()) {
      EXPECT_FALSE(button->icon().isNull());
    }
  }
  EXPECT_EQ(Action(kCmdUploadConfig)->statusTip(),
            QStringLiteral("Upload Configuration from Pacer Module's FLASH"));
}

TEST_F(FrameTest, ExportTagsFollowsOpenAllocateAndNew) {
  Start(MonitorVariant());
  // The two samples differ only in the last argument; the steps show that the complete one turns
  // Export Tags on, and the incomplete one does not turn it on by itself.
  const QString complete = Sample(QStringLiteral("complete.lkw"), 2, true, true);
  const QString incomplete = Sample(QStringLiteral("incomplete.lkw"), 2, true, false);
  QAction* exportTags = Action(kCmdExportTags);

  struct Step {
    const char* what;
    std::function<void()> run;
    bool enabled;
  };
  // The steps run in order on one frame, so each expectation depends on the steps before it. An
  // incomplete file opened after a complete one leaves Export Tags on, while after New it stays
  // off until Auto-allocate.
  const Step steps[] = {
      {"start", [] {}, false},
      {"open complete", [&] { app->OpenDocumentFile(complete); }, true},
      {"open incomplete keeps it", [&] { app->OpenDocumentFile(incomplete); }, true},
      {"new", [&] { Action(kCmdFileNew)->trigger(); }, false},
      {"open incomplete", [&] { app->OpenDocumentFile(incomplete); }, false},
      {"allocate", [&] { Action(kCmdAutoAllocate)->trigger(); }, true},
      {"delete rack keeps it",
       [&] {
         View().setCurrentItem(View().RackItem(0));
         // Ok answers the question before the rack is deleted. It replaces the No set by the loop
         // after the previous step.
         ui.answers = {MsgResult::Ok};
         View().OnDeleteRack();
       },
       true},
  };
  for (const Step& step : steps) {
    step.run();
    // Set after every step, so any save question raised by the next New or Open is answered No and
    // the changes are dropped.
    ui.answers = {MsgResult::No};  // discard changes at the next question
    EXPECT_EQ(exportTags->isEnabled(), step.enabled) << step.what;
  }
}

TEST_F(FrameTest, FileShortcutsWorkWhileTheTreeHasTheFocus) {
  Start(MonitorVariant());
  // Shortcuts are only delivered to the active window, so the frame is made active before the tree
  // takes the focus.
  QApplication::setActiveWindow(&Frame());
  View().setFocus();
  QTest::keyClick(&View(), Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&View(), Qt::Key_A, Qt::ControlModifier);
  // fileRequests records each file dialog a command asked for, in order: Ctrl+O first, then
  // Ctrl+A.
  ASSERT_EQ(fileRequests.size(), 2u);
  EXPECT_EQ(fileRequests[0].title, QStringLiteral("Open"));
  EXPECT_EQ(fileRequests[1].title, QStringLiteral("Save As"));
}

TEST_F(FrameTest, ViewTogglesHideAndShowTheBarsWithCheckMarks) {
  Start(MonitorVariant());
  for (int command : {kCmdViewToolbar, kCmdViewStatusBar}) {
    // The cast gives the conditional's two branches a common type, because QToolBar* and
    // QStatusBar* do not convert to each other.
    QWidget* bar = command == kCmdViewToolbar
                       ? static_cast<QWidget*>(Frame().findChild<QToolBar*>())
                       : Frame().statusBar();
    QAction* toggle = Action(command);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(toggle->isChecked());
    // The action is checkable, so each trigger flips it. Two triggers return both the bar and the
    // check mark to their start, and the next command in the loop starts from shown bars.
    toggle->trigger();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(toggle->isChecked());
  }
}

TEST_F(FrameTest, QtMessageBoxesHaveTheAskedButtonsIconAndTitle) {
  // The first two cases show that an empty title falls back to the name given here.
  QtUserInterface qtUi(QStringLiteral("Lookwell"));
  struct Case {
    MsgButtons buttons;
    MsgIcon icon;
    std::string title;
    QMessageBox::StandardButton press;
    QMessageBox::StandardButtons expectButtons;
    QMessageBox::Icon expectIcon;
    QString expectTitle;
    MsgResult expectResult;
  };
  // MsgIcon Exclamation maps to Warning and Stop to Critical. The button clicked in c.press comes
  // back as the matching MsgResult.
  const Case cases[] = {
      {MsgButtons::OkCancel, MsgIcon::None, "", QMessageBox::Cancel,
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon, "Lookwell", MsgResult::Cancel},
      {MsgButtons::YesNoCancel, MsgIcon::Exclamation, "", QMessageBox::No,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning, "Lookwell",
       MsgResult::No},
      {MsgButtons::Ok, MsgIcon::Stop, "Start Edits", QMessageBox::Ok, QMessageBox::Ok,
       QMessageBox::Critical, "Start Edits", MsgResult::Ok},
  };
  for (const Case& c : cases) {
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QString shownTitle;
    // The callback reads the box, then clicks c.press, which closes the box so Show can return its
    // result.
    auto watch = WhenShown<QMessageBox>([&](QMessageBox* box) {
      shownButtons = box->standardButtons();
      shownIcon = box->icon();
      shownTitle = box->windowTitle();
      box->button(c.press)->click();
    });
    EXPECT_EQ(qtUi.Show({MessageId::None, MessageKind::Notice, "text", c.title, c.buttons, c.icon}),
              c.expectResult);
    // shownIcon starts as NoIcon, which the first case also expects, so only Answered proves the
    // box was actually seen.
    EXPECT_TRUE(watch->Answered());
    EXPECT_EQ(shownButtons, c.expectButtons);
    EXPECT_EQ(shownIcon, c.expectIcon);
    EXPECT_EQ(shownTitle, c.expectTitle);
  }
}

// A transfer's message gets the status bar's room first: the path pane
// gives way (its text cut in the middle), the lock-key panes keep theirs,
// and what still does not fit is cut in the middle, so the Cfg Id shows,
// with the whole text in the tooltip.
TEST_F(FrameTest, MessagePaneHasTheRoomAndTheWholeTextInItsTooltip) {
  Start(MonitorVariant());
  auto* path = Frame().findChild<ElidedLabel*>(QStringLiteral("pathPane"));
  auto* message = Frame().findChild<ElidedLabel*>(QStringLiteral("messagePane"));
  auto* caps = Frame().findChild<QLabel*>(QStringLiteral("CAP"));
  ASSERT_TRUE(path && message && caps);
  const QString route = QStringLiteral("ENET\\127.0.0.1:44818\\Backplane\\4");
  const QString text =
      QStringLiteral("Uploaded the configuration from %1, Cfg Id 6da2fa12").arg(route);
  path->SetText(route);
  Frame().ShowStatusMessage(text);
  // At 460 pixels the texts are cut; at 1200 both fit whole. The expectations hold at every width.
  for (const int width : {460, 900, 1200}) {
    SCOPED_TRACE(width);
    // processEvents lets the layout run and the labels re-elide before ShownText is read.
    Frame().resize(width, 430);
    QApplication::processEvents();
    EXPECT_EQ(Frame().MessagePaneText(), text);
    EXPECT_TRUE(message->ShownText().endsWith(QStringLiteral("Cfg Id 6da2fa12")))
        << message->ShownText().toStdString();
    // A tooltip is empty exactly when the whole text is shown, and carries the full text when it
    // is cut.
    EXPECT_EQ(message->toolTip(), message->ShownText() == text ? QString() : text);
    EXPECT_EQ(path->toolTip(), path->ShownText() == route ? QString() : route);
    // Side by side, never over each other.
    EXPECT_LE(message->geometry().right(), path->geometry().left());
    EXPECT_LE(path->geometry().right(), caps->geometry().left());
  }
  // Wide enough for both: whole texts.
  EXPECT_EQ(message->ShownText(), text);
  // The loop ended at 1200 pixels, which is wide enough for both texts.
  EXPECT_EQ(path->ShownText(), route);
  // At the default width, the message is shown before the path.
  Frame().resize(460, 430);
  QApplication::processEvents();
  EXPECT_GE(message->width(), path->width());
  // Either three dots or the single ellipsis character counts as a cut.
  EXPECT_TRUE(path->ShownText().contains(QStringLiteral("...")) ||
              path->ShownText().contains(QChar(0x2026)));

  // The next command's prompt takes its place.
  Frame().CommandAction(kCmdViewToolbar)->trigger();
  // Two triggers leave the toolbar as it was, but running a command replaces the transfer message
  // with the idle prompt.
  Frame().CommandAction(kCmdViewToolbar)->trigger();
  EXPECT_EQ(Frame().MessagePaneText(), QStringLiteral("For Help, press F1"));
}

// The title bar shows a step's whole title: the box is wide enough for it
// even when its text is short.
TEST_F(FrameTest, QtMessageBoxIsWideEnoughForItsTitle) {
  QtUserInterface qtUi(QStringLiteral("Lookwell"));
  const QString title = QStringLiteral("Read Module Configuration");
  int width = 0;
  int needed = 0;
  auto watch = WhenShown<QMessageBox>([&](QMessageBox* box) {
    QFont bold = box->font();
    bold.setBold(true);
    // The title is measured in bold, the wider form. The test then requires 100 pixels more than
    // the text itself.
    needed = QFontMetrics(bold).horizontalAdvance(title) + 100;
    width = box->width();
    box->button(QMessageBox::Ok)->click();
  });
  // The report's text is short, so only the title can make the box this wide.
  qtUi.Show(msg::Report("Operation Canceled", title.toStdString()));
  ASSERT_TRUE(watch->Answered());
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace krn::shell::test
