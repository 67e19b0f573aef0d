// The main window's menus, toolbar and status bar.
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "shell/command_ids.h"
#include "shell/configurator_app.h"
#include "shell/elided_label.h"
#include "shell/icons.h"
#include "shell/lock_key_panes.h"
#include "shell/main_frame.h"
#include "shell/shell_document.h"

namespace krn::shell {

// An action of the menu bar or the toolbar: its command number as its data,
// its prompt and tooltip, and `handler` of `receiver` between the steps
// every command shares (slots run in the order they were connected).
template <typename Receiver, typename Handler>
QAction* CMainFrame::MakeAction(int command, const QString& text, QActionGroup* group,
                                Receiver* receiver, Handler handler, const QKeySequence& key) {
  // The window owns the action, so it lives as long as the window; the command number stored as
  // its data is what CommandAction looks it up by.
  auto* action = new QAction(text, this);
  action->setData(command);
  action->setStatusTip(CommandPrompt(command, app_.Variant()));
  const QString tip = CommandTooltip(command, app_.Variant());
  // Without a tooltip of the variant, the menu text serves with its '&' markers removed, so "Save
  // File &As" gives the tooltip "Save File As".
  action->setToolTip(tip.isEmpty() ? QString(text).remove(QLatin1Char('&')) : tip);
  action->setIcon(ToolbarIcon(command));
  // The icon shows only on the toolbar; the menus show the text alone.
  action->setIconVisibleInMenu(false);
  if (!key.isEmpty()) action->setShortcut(key);
  // An action without a group stays enabled while module work runs, because only the two groups
  // are greyed then.
  if (group) group->addAction(action);
  // These three connections share one signal and run in the order they are made: BeginCommand
  // clears what the last command said, then the handler runs, then EndCommand refreshes the path
  // pane after the handler may have changed the link.
  connect(action, &QAction::triggered, this, &CMainFrame::BeginCommand);
  // With `receiver` as the context object, Qt drops this connection when the receiver is
  // destroyed; a lambda handler is tied to it the same way.
  connect(action, &QAction::triggered, receiver, handler);
  connect(action, &QAction::triggered, this, &CMainFrame::EndCommand);
  return action;
}

// Must run before CreateMenus and CreateToolBar, which find every item here by its command number.
void CMainFrame::CreateActions() {
  const QString program = app_.ApplicationName();
  moduleCommands_ = new QActionGroup(this);
  // A QActionGroup is exclusive by default, which would let only one checkable member stay
  // checked; these groups only enable and grey their members together.
  moduleCommands_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
  documentCommands_ = new QActionGroup(this);
  documentCommands_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
  QActionGroup* const module = moduleCommands_;
  QActionGroup* const document = documentCommands_;
  // Plain pointers, so the recent-file lambdas can capture the application by value.
  ConfiguratorApp* const app = &app_;
  ShellDocument* const doc = &document_;

  MakeAction(kCmdFileNew, QStringLiteral("&New File"), document, app, &ConfiguratorApp::OnFileNew,
             QKeySequence(Qt::CTRL | Qt::Key_N));
  MakeAction(kCmdFileOpen, QStringLiteral("&Open File"), document, app,
             &ConfiguratorApp::OnFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O));
  MakeAction(kCmdFileSave, QStringLiteral("&Save File"), document, doc, &ShellDocument::OnFileSave,
             QKeySequence(Qt::CTRL | Qt::Key_S));
  MakeAction(kCmdFileSaveAs, QStringLiteral("Save File &As"), document, doc,
             &ShellDocument::OnFileSaveAs, QKeySequence(Qt::CTRL | Qt::Key_A));
  exportTags_ = MakeAction(kCmdExportTags, QStringLiteral("&Export Tags"), document, this,
                           &CMainFrame::OnExportTags);
  // Both recent-file items start without text; UpdateRecentFileMenu gives them their file names
  // and state, and each lambda fixes its list index, 0 or 1.
  recentFile1_ =
      MakeAction(kCmdRecentFile1, QString(), document, app, [app] { app->OnOpenRecentFile(0); });
  recentFile2_ =
      MakeAction(kCmdRecentFile2, QString(), document, app, [app] { app->OnOpenRecentFile(1); });
  // Exit has no group, so it can still be chosen while module work runs.
  MakeAction(kCmdAppExit, QStringLiteral("E&xit"), nullptr, app, &ConfiguratorApp::OnAppExit);
  MakeAction(kCmdUploadConfig, QStringLiteral("&Upload Config"), module, this,
             &CMainFrame::OnUploadConfig);
  MakeAction(kCmdDownloadConfig, QStringLiteral("&Download Config"), module, this,
             &CMainFrame::OnDownloadConfig);
  MakeAction(kCmdStartAutoConfig, QStringLiteral("&Start Auto Configuration"), module, this,
             &CMainFrame::OnStartAutoConfig);
  // Auto-allocate sits in the Actions menu but changes the document, so it is greyed with the
  // document commands rather than the module commands.
  MakeAction(kCmdAutoAllocate, QStringLiteral("Auto-allocate &Logix Addressing"), document, this,
             &CMainFrame::OnAutoAllocate);
  // Compare with Module reads the module and belongs to the module group; Compare with File only
  // reads a file and belongs to the document group.
  MakeAction(kCmdCompareWithModule, QStringLiteral("Compare with &Module..."), module, this,
             &CMainFrame::OnCompareWithModule);
  MakeAction(kCmdCompareWithFile, QStringLiteral("Compare with &File..."), document, this,
             &CMainFrame::OnCompareWithFile);
  viewToolbar_ = MakeAction(kCmdViewToolbar, QStringLiteral("&Toolbar"), nullptr, this,
                            &CMainFrame::OnViewToolbar);
  viewStatusBar_ = MakeAction(kCmdViewStatusBar, QStringLiteral("&Status Bar"), nullptr, this,
                              &CMainFrame::OnViewStatusBar);
  MakeAction(kCmdHelpTopics, QStringLiteral("&Help Topics"), nullptr, this,
             &CMainFrame::OnHelpTopics);
  MakeAction(kCmdAppAbout, QStringLiteral("&About %1...").arg(program), nullptr, app,
             &ConfiguratorApp::OnAppAbout);
  MakeAction(kCmdFilePrint, QStringLiteral("Print I/O &List..."), document, this,
             &CMainFrame::OnPrintIoList, QKeySequence(Qt::CTRL | Qt::Key_P));
  MakeAction(kCmdFilePrintPreview, QStringLiteral("Print Pre&view"), document, this,
             &CMainFrame::OnPrintPreview);
  MakeAction(kCmdExportIoList, QStringLiteral("Export &I/O List..."), document, this,
             &CMainFrame::OnExportIoList);
  // The recent-file items and the toolbar toggles keep their own state.
  viewToolbar_->setCheckable(true);
  viewStatusBar_->setCheckable(true);
  // Both start checked because both bars start shown.
  viewToolbar_->setChecked(true);
  viewStatusBar_->setChecked(true);
}

// The menus and the toolbar add the same action objects, so greying or enabling a command changes
// its menu item and its toolbar button at once.
void CMainFrame::CreateMenus() {
  QMenuBar* bar = menuBar();
  fileMenu_ = bar->addMenu(QStringLiteral("&File"));
  for (int c : {kCmdFileNew, kCmdFileOpen, kCmdFileSave, kCmdFileSaveAs})
    fileMenu_->addAction(CommandAction(c));
  fileMenu_->addSeparator();
  fileMenu_->addAction(CommandAction(kCmdExportTags));
  // Compare with File and the I/O list stand above the recent files, so
  // that Exit stays the menu's last item.
  fileMenu_->addSeparator();
  fileMenu_->addAction(CommandAction(kCmdCompareWithFile));
  fileMenu_->addSeparator();
  for (int c : {kCmdFilePrint, kCmdFilePrintPreview, kCmdExportIoList})
    fileMenu_->addAction(CommandAction(c));
  fileMenu_->addSeparator();
  // Both recent-file items are always in the menu; UpdateRecentFileMenu hides the second one when
  // there is no second file.
  fileMenu_->addAction(CommandAction(kCmdRecentFile1));
  fileMenu_->addAction(CommandAction(kCmdRecentFile2));
  fileMenu_->addSeparator();
  fileMenu_->addAction(CommandAction(kCmdAppExit));

  QMenu* actions = bar->addMenu(QStringLiteral("&Actions"));
  for (int c : {kCmdUploadConfig, kCmdDownloadConfig, kCmdStartAutoConfig, kCmdAutoAllocate})
    actions->addAction(CommandAction(c));
  actions->addSeparator();
  actions->addAction(CommandAction(kCmdCompareWithModule));

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->addAction(CommandAction(kCmdViewToolbar));
  view->addAction(CommandAction(kCmdViewStatusBar));

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->addAction(CommandAction(kCmdHelpTopics));
  help->addSeparator();
  help->addAction(CommandAction(kCmdAppAbout));
}

bool CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setIconSize(QSize(16, 15));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The buttons are the menu's actions, so they are greyed with their groups; About has no group,
  // and Save is greyed with the document commands.
  toolBar_->addAction(CommandAction(kCmdStartAutoConfig));
  toolBar_->addAction(CommandAction(kCmdUploadConfig));
  toolBar_->addAction(CommandAction(kCmdDownloadConfig));
  toolBar_->addSeparator();
  toolBar_->addAction(CommandAction(kCmdAppAbout));
  toolBar_->addAction(CommandAction(kCmdFileSave));
  addToolBar(Qt::TopToolBarArea, toolBar_);
  // The check mark follows the bar, also when it is closed while floating.
  connect(toolBar_, &QToolBar::visibilityChanged, this,
          [this](bool visible) { viewToolbar_->setChecked(visible); });
  // Nothing here can fail, so the result is always true.
  return true;
}

bool CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  messagePane_ = new ElidedLabel(bar);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  messagePane_->SetText(IdlePrompt());
  // It takes what the other panes leave, however long its text.
  messagePane_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(messagePane_, 1);

  pathPane_ = new ElidedLabel(bar);
  pathPane_->setObjectName(QStringLiteral("pathPane"));
  pathPane_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pathPane_->setAlignment(Qt::AlignCenter);
  // A permanent widget stays at the right and is not hidden by a temporary status message, unlike
  // the message pane added with addWidget.
  bar->addPermanentWidget(pathPane_);

  // The lock-key panes are added after the path pane, so they sit to its right.
  AddLockKeyPanes(*bar);
  // The panes share the bar anew when it changes size or shows a prompt.
  bar->installEventFilter(this);
  // messageChanged also fires with an empty text when a message is cleared, so the panes are
  // fitted again both when a prompt appears and when it goes.
  connect(bar, &QStatusBar::messageChanged, this, [this] { FitStatusPanes(); });
  return true;
}

void CMainFrame::UpdateRecentFileMenu() {
  const RecentFileList& list = app_.RecentFiles();
  const QString folder = QDir::currentPath();
  // While module work runs their group keeps them greyed.
  QAction* first = recentFile1_;
  QAction* second = recentFile2_;
  first->setText(list.MenuText(0, folder));
  // With no files the first item is greyed and the second hidden; with one file the first is
  // enabled and the second hidden; with two or more both show, and the second is always enabled.
  first->setEnabled(!list.IsEmpty());
  second->setEnabled(true);
  second->setText(list.MenuText(1, folder));
  second->setVisible(list.Files().size() > 1);
}

}  // namespace krn::shell
