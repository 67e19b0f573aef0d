#include "shell/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "shell/cancellable_dtl.h"
#include "shell/command_ids.h"
#include "shell/config_tree_view.h"
#include "shell/configurator_app.h"
#include "shell/elided_label.h"
#include "shell/help_system.h"
#include "shell/icons.h"
#include "shell/qt_user_interface.h"
#include "shell/shell_document.h"
#include "shell/window_placement.h"

namespace krn::shell {

CMainFrame::CMainFrame(ConfiguratorApp& app, ShellDocument& document, std::unique_ptr<Dtl> dtl)
    : app_(app),
      document_(document),
      gate_(WindowThreadGate::Create(this)),
      workerUi_(std::make_shared<WorkerUi>(app.Ui(), gate_)) {
  if (dtl) {
    linkParts_ = std::make_shared<ModuleLinkParts>();
    linkParts_->ui = workerUi_;
    // Cancel and closing do not wait for a request under way: the link goes
    // on with a fresh network layer of the program's kind.
    std::function<std::unique_ptr<Dtl>()> fresh;
    if (app.m_pDocTemplate.createDtl)
      fresh = [make = app.m_pDocTemplate.createDtl, channels = app.m_pDocTemplate.channels] {
        return make(channels);
      };
    linkParts_->dtl =
        std::make_unique<CancellableDtl>(std::move(dtl), std::move(fresh), workerUi_->Stop());
    // The link's waits (the identity retry) run on the worker and end
    // early when the window goes.
    WorkerUi* ui = workerUi_.get();
    linkParts_->link =
        std::make_unique<ModuleLink>(*linkParts_->dtl, app.Variant(), *workerUi_,
                                     [ui](int milliseconds) { ui->Sleep(milliseconds); });
    linkParts_->link->SetTimeouts(app.m_pDocTemplate.linkTimeouts);
  }
  setObjectName(QStringLiteral("CMainFrame"));
}

CMainFrame::~CMainFrame() {
  if (QtUserInterface* qtUi = app_.QtUi()) qtUi->progressCancelled = nullptr;
  StoreWindowRect();
  // Module work still waiting on the module is left to end by itself; it
  // holds its own share of the link. Otherwise the link closes its driver
  // before the window that owns it goes.
  workerUi_->Abandon();
  linkParts_.reset();
}

bool CMainFrame::Create() {
  setWindowIcon(ProgramIcon(app_.Variant()));
  CreateActions();
  CreateMenus();
  if (!CreateToolBar() || !CreateStatusBar()) return false;
  DisableExportTags();
  RestoreWindowRect();

  ConfigDocument& core = document_.Core();
  core.disableExportTags = [this] { DisableExportTags(); };
  core.enableExportTags = [this] { EnableExportTags(); };
  core.closeModuleLink = [this] { ResetModuleLink(); };
  core.modifiedChanged = [this] { setWindowModified(document_.Core().IsModified()); };
  // While module work opens the link, the pane shows the path being opened;
  // the link's own state is read again when the work has ended.
  workerUi_->pathChosen = [this](const std::string& path) {
    if (workRunning_) ShowPathPaneText(QString::fromStdString(path));
  };
  // A Cancel in the progress window stops the work at once, not at the
  // worker's next step.
  if (QtUserInterface* qtUi = app_.QtUi())
    qtUi->progressCancelled = [ui = workerUi_.get()] { ui->CancelRequested(); };
  connect(&document_, &ShellDocument::titleChanged, this, &CMainFrame::UpdateTitle);
  connect(&app_, &ConfiguratorApp::recentFilesChanged, this, &CMainFrame::UpdateRecentFileMenu);
  UpdateTitle();
  UpdateRecentFileMenu();
  RefreshPathPane();
  return true;
}

void CMainFrame::SetView(ConfigTreeView* view) {
  view_ = view;
  setCentralWidget(view);
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  // The tree's own menu commands begin and end as the window's do.
  connect(view, &ConfigTreeView::commandStarting, this, &CMainFrame::BeginCommand);
  connect(view, &ConfigTreeView::commandEnded, this, &CMainFrame::EndCommand);
}

void CMainFrame::DisableExportTags() {
  exportTagsEnabled_ = false;
  exportTags_->setEnabled(false);
}
// While module work runs its group keeps the item greyed; it comes back
// with the group.
void CMainFrame::EnableExportTags() {
  exportTagsEnabled_ = true;
  exportTags_->setEnabled(true);
}
bool CMainFrame::IsExportTagsEnabled() const {
  return exportTagsEnabled_;
}

QAction* CMainFrame::CommandAction(int command) const {
  for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
    if (action->data().toInt() == command) return action;
  return nullptr;
}

void CMainFrame::BeginCommand() {
  if (!contextHelpMode_ && messagePane_) ShowStatusMessage(IdlePrompt());
}

void CMainFrame::EndCommand() {
  RefreshPathPane();
}

void CMainFrame::OnAutoAllocate() {
  if (view_) view_->OnAutoAllocate();
}

void CMainFrame::OnViewToolbar() {
  toolBar_->setVisible(!toolBar_->isVisible());
  viewToolbar_->setChecked(toolBar_->isVisible());
}

void CMainFrame::OnViewStatusBar() {
  statusBar()->setVisible(!statusBar()->isVisible());
  viewStatusBar_->setChecked(statusBar()->isVisible());
}

void CMainFrame::OnHelpTopics() {
  app_.Help().Request(0, HelpKind::Contents);
}

void CMainFrame::ResetModuleLink() {
  if (ModuleLink* link = Link()) link->Close();
  RefreshPathPane();
}

QString CMainFrame::PathPaneText() const {
  const ModuleLink* link = Link();
  if (link && link->pathChosen()) return QString::fromStdString(link->routeText());
  return QStringLiteral("RsLinx Path Not Set");
}

void CMainFrame::RefreshPathPane() {
  // The worker owns the link while it runs; the pane follows at its end.
  if (!pathPane_ || workRunning_) return;
  ShowPathPaneText(PathPaneText());
}

void CMainFrame::ShowPathPaneText(const QString& text) {
  if (!pathPane_ || pathPane_->text() == text) return;
  pathPane_->SetText(text);
  FitStatusPanes();
}

void CMainFrame::SetContextHelpMode(bool on) {
  contextHelpMode_ = on;
  ShowStatusMessage(on ? ContextHelpPrompt() : IdlePrompt());
}

void CMainFrame::ShowStatusMessage(const QString& text) {
  messagePane_->SetText(text);
  FitStatusPanes();
}

// The message pane has the room first: the path pane is as wide as its
// text where the message leaves room for it, else narrower (its text cut in
// the middle), down to a few characters.
void CMainFrame::FitStatusPanes() {
  QStatusBar* bar = statusBar();
  if (!pathPane_ || !messagePane_) return;
  // The lock-key panes and the size grip keep their widths.
  int others = 0;
  for (QWidget* pane : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (pane != pathPane_ && pane != messagePane_ && pane->isVisibleTo(bar) && !pane->isWindow())
      others += pane->width() + bar->layout()->spacing();
  // A prompt the bar shows over the pane (a menu item's) needs its room too.
  const QString prompt = bar->currentMessage();
  const int messageWidth = messagePane_->WidthFor(prompt.isEmpty() ? messagePane_->text() : prompt);
  const QMargins m = bar->layout()->contentsMargins();
  const int room =
      bar->width() - m.left() - m.right() - others - messageWidth - 2 * bar->layout()->spacing();
  const int width = std::clamp(room, pathPane_->minimumSizeHint().width(), pathPane_->WholeWidth());
  if (pathPane_->width() != width || pathPane_->minimumWidth() != width)
    pathPane_->setFixedWidth(width);
}

QString CMainFrame::MessagePaneText() const {
  const QString shown = statusBar()->currentMessage();
  return shown.isEmpty() ? messagePane_->text() : shown;
}

void CMainFrame::UpdateTitle() {
  // "[*]": the platform's mark of unsaved changes, shown while modified.
  setWindowTitle(document_.Title() + QStringLiteral("[*] - ") + app_.ApplicationName());
  setWindowModified(document_.Core().IsModified());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A download that has begun clearing the module is not given up unasked:
  // the module would be left without a configuration.
  ModuleWorkStop& stop = *workerUi_->Stop();
  bool closeAnyway = false;
  if (workRunning_ && stop.Writing()) {
    if (!AskToCloseDuringDownload()) {
      event->ignore();
      return;
    }
    closeAnyway = true;
  }
  if (!document_.SaveModified()) {
    event->ignore();
    return;
  }
  // Before the clearing, closing cancels the work; the download may have
  // reached it while the save-changes question was open.
  if (workRunning_ && !closeAnyway && !stop.AbandonUnlessWriting() && !AskToCloseDuringDownload()) {
    event->ignore();
    return;
  }
  StoreWindowRect();
  // The program ends at once: module work still waiting on the module
  // gets no more answers and sends no more requests.
  workerUi_->Abandon();
  event->accept();
  // The program ends with its main window, even while the help window is
  // still open.
  QCoreApplication::quit();
}

// The stored rectangle is the whole window's, frame included: the frame's
// corner goes where it says, and once the platform tells the frame's size
// the inner size is fitted to it, so that the same rectangle is stored
// again at the end.
void CMainFrame::RestoreWindowRect() {
  QRect rect(QPoint(app_.m_nWinMinX, app_.m_nWinMinY),
             QPoint(app_.m_nWinMaxX - 1, app_.m_nWinMaxY - 1));
  if (rect.width() < 100 || rect.height() < 80) {
    const WindowRect fallback;
    rect =
        QRect(QPoint(fallback.minX, fallback.minY), QPoint(fallback.maxX - 1, fallback.maxY - 1));
  }
  // A window whose title bar lies on no screen (a monitor was removed, the
  // resolution changed) could not be reached: it comes onto the nearest.
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  rect = OnReachableScreen(rect, screens);
  restoredFrame_ = rect;
  frameSizeFitted_ = false;
  resize(rect.size());
  move(rect.topLeft());  // a window's position is its frame's
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FitRestoredFrame();
}

// A window manager adds its frame a moment after the window is shown (and
// the platform tells it with the move that follows), so this runs at each
// show, move and resize until the frame is known.
void CMainFrame::FitRestoredFrame() {
  if (frameSizeFitted_ || !restoredFrame_.isValid() || !isVisible()) return;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  frameSizeFitted_ = true;
  resize(restoredFrame_.size() - frame);
  move(restoredFrame_.topLeft());
}

void CMainFrame::StoreWindowRect() {
  const bool normal = !(isMaximized() || isMinimized() || isFullScreen());
  QRect rect = normal ? frameGeometry() : normalGeometry();
  if (!normal) {
    // The restored rectangle with the frame the platform draws around it.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    rect = rect.marginsAdded(frame);
  }
  if (!rect.isValid()) return;
  app_.m_nWinMinX = rect.left();
  app_.m_nWinMinY = rect.top();
  app_.m_nWinMaxX = rect.right() + 1;
  app_.m_nWinMaxY = rect.bottom() + 1;
}

bool CMainFrame::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize: FitRestoredFrame(); break;
    default: break;
  }
  return handled;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusBar() && event->type() == QEvent::Resize) FitStatusPanes();
  // While module work runs the tree takes no clicks, keys or menus: nothing
  // may change the configuration the worker reads.
  if (workRunning_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ContextMenu: return true;
      default: break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace krn::shell
