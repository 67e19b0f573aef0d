// CMainFrame: the program's only top-level window. It carries the menus,
// the toolbar and the status bar with the RSLinx path pane, hosts the
// configuration tree, owns the module link, connects each command's action
// to its handler (in the view, the document, the window or the application)
// and greys or enables Export Tags. Its restored rectangle goes back to the
// application object.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <functional>
#include <memory>

#include "config/heard_config.h"
#include "link/dtl.h"
#include "link/modulelink.h"
#include "shell/io_list_hooks.h"
#include "shell/module_work.h"

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

namespace krn::shell {

class ConfiguratorApp;
class ConfigTreeView;
class ElidedLabel;
class ShellDocument;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // `dtl` carries the module link's requests; without one the link cannot
  // be opened and the path pane keeps "RsLinx Path Not Set".
  CMainFrame(ConfiguratorApp& app, ShellDocument& document, std::unique_ptr<Dtl> dtl);
  ~CMainFrame() override;

  // Toolbar, status bar, Export Tags greyed, the stored restored rectangle.
  // False when a part could not be made (start-up then ends).
  bool Create();

  void SetView(ConfigTreeView* view);
  // The view of the document (its only view), or null before it exists.
  ConfigTreeView* GetConfigView() const { return view_; }

  void DisableExportTags();
  void EnableExportTags();
  // Whether Export Tags is offered; while module work runs its menu item is
  // greyed anyway and comes back in this state.
  bool IsExportTagsEnabled() const;

  // The action of a command number (the menu bar's and the toolbar's; the
  // number is the action's data); null for an unknown number.
  QAction* CommandAction(int command) const;

  bool ModuleWorkRunning() const { return workRunning_; }
  // Compare with Module's dialog, once the worker has read the module.
  void ShowModuleComparison(const ConfigImage& module);

  // The I/O list's dialogs run through `ioList`.
  IoListHooks ioList;

  // The module link (null without a Dtl); Close() forgets the chosen path.
  ModuleLink* Link() const { return linkParts_ ? linkParts_->link.get() : nullptr; }
  void ResetModuleLink();

  // The RSLinx path pane: the chosen route, else "RsLinx Path Not Set".
  QString PathPaneText() const;
  void RefreshPathPane();
  // The message pane shows its idle text, or the context-help prompt.
  void SetContextHelpMode(bool on);
  QString MessagePaneText() const;
  // Says `text` in the message pane until the next command; the pane gets
  // the room of the status bar first, cuts the text in the middle when it
  // is still too long and shows all of it in its tooltip.
  void ShowStatusMessage(const QString& text);

  // "Untitled - Lookwell", or the file's name.
  void UpdateTitle();
  void UpdateRecentFileMenu();

 public slots:
  // The module commands and Export Tags. A module command starts its
  // transaction on a worker thread and returns; the window takes no other
  // command until it ended (ModuleWorkRunning): help, the bars, About and
  // Exit stay, every other command is greyed meanwhile.
  void OnStartAutoConfig();
  void OnUploadConfig();
  void OnDownloadConfig();
  void OnExportTags();
  // Compare with Module and Compare with File: the differences in a dialog;
  // the document stays as it is.
  void OnCompareWithModule();
  void OnCompareWithFile();
  // The I/O list: print, print preview, export as HTML or PDF
  // (main_frame_io_list.cpp).
  void OnPrintIoList();
  void OnPrintPreview();
  void OnExportIoList();
  // The Actions menu's Auto-allocate, done by the tree.
  void OnAutoAllocate();
  void OnViewToolbar();
  void OnViewStatusBar();
  void OnHelpTopics();

 signals:
  // A module command ended (its messages were shown, the document updated).
  void moduleWorkFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  bool CreateToolBar();
  bool CreateStatusBar();
  void RestoreWindowRect();
  void StoreWindowRect();
  // Every command: what the last one said gives way before it, and the path
  // pane follows after it (only commands change the link).
  void BeginCommand();
  void EndCommand();
  template <typename Receiver, typename Handler>
  QAction* MakeAction(int command, const QString& text, QActionGroup* group, Receiver* receiver,
                      Handler handler, const QKeySequence& key = {});
  void RunModuleCommand(ModuleCommand command);
  void FinishModuleCommand(const ModuleJob& job);
  void SetModuleWorkRunning(bool running);
  // Closing while a download writes the module: true for Close Anyway,
  // false for Wait (the window then closes when the work has ended).
  bool AskToCloseDuringDownload();
  void ShowPathPaneText(const QString& text);
  void FitStatusPanes();
  void FitRestoredFrame();

  ConfiguratorApp& app_;
  ShellDocument& document_;
  std::shared_ptr<WindowThreadGate> gate_;
  std::shared_ptr<WorkerUi> workerUi_;
  // Shared with module work that runs, so a worker left waiting on the
  // module when the window goes still has its link.
  std::shared_ptr<ModuleLinkParts> linkParts_;
  bool workRunning_ = false;
  bool closeWhenWorkEnds_ = false;
  bool exportTagsEnabled_ = false;
  QRect restoredFrame_;  // the stored rectangle, frame included
  bool frameSizeFitted_ = false;
  HeardConfig heard_{};  // what the module heard in its last auto-scan
  ConfigTreeView* view_ = nullptr;
  // Greyed together while module work runs: the commands that talk to a
  // module, and the others that change the document or the link.
  QActionGroup* moduleCommands_ = nullptr;
  QActionGroup* documentCommands_ = nullptr;
  QAction* exportTags_ = nullptr;
  QAction* recentFile1_ = nullptr;
  QAction* recentFile2_ = nullptr;
  QAction* viewToolbar_ = nullptr;
  QAction* viewStatusBar_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  ElidedLabel* messagePane_ = nullptr;
  ElidedLabel* pathPane_ = nullptr;
  bool contextHelpMode_ = false;
};

}  // namespace krn::shell
