// The main window's module commands (Upload Config, Download Config, Start
// Auto Configuration, and Compare with Module's read) and Export Tags. The
// sequences themselves are the GUI-free module transactions, run on a worker
// thread (module_work.h); here they meet the window: the tree, the Export
// Tags item, New File, the path pane, the message pane and the file chooser.
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include "config/atomic_file.h"
#include "config/command_gates.h"
#include "config/messages.h"
#include "config/racks.h"
#include "link/transactions.h"
#include "logix/tag_export.h"
#include "logix/tag_name_rule.h"
#include "shell/background_thread.h"
#include "shell/command_ids.h"
#include "shell/config_tree_view.h"
#include "shell/configurator_app.h"
#include "shell/dialogs/export_tags_dialog.h"
#include "shell/main_frame.h"
#include "shell/module_link_available.h"
#include "shell/shell_document.h"

namespace krn::shell {

namespace {

constexpr std::string_view kUnableToOpenTagFile = "Unable to Open Tag Export File";

// What the transactions need of the main window, asked from the worker:
// each call runs on the window's thread while the worker waits, and brings
// the window's document and the job's copy level with each other.
class WorkerTransactionHost : public TransactionHost {
 public:
  WorkerTransactionHost(WindowThreadGate& gate, CMainFrame& frame, ConfiguratorApp& app,
                        ConfigDocument& window, ConfigDocument& work, ModuleWorkStop& stop)
      : gate_(gate), frame_(frame), app_(app), window_(window), work_(work), stop_(stop) {}

  bool NewFileKeepingLink() override {
    bool made = false;
    gate_.Call([&] {
      app_.m_bResetLinkOnNew = false;
      made = app_.OnFileNew();
      work_.Image() = window_.Image();
      work_.SetModified(window_.IsModified());
    });
    return made;
  }
  void RebuildTree() override {
    gate_.Call([&] {
      window_.Image() = work_.Image();
      if (ConfigTreeView* view = frame_.GetConfigView()) view->RebuildTree();
    });
  }
  // Closing the window asks from here on.
  void ModuleClearing() override { stop_.BeginWriting(); }

 private:
  WindowThreadGate& gate_;
  CMainFrame& frame_;
  ConfiguratorApp& app_;
  ConfigDocument& window_;
  ConfigDocument& work_;
  ModuleWorkStop& stop_;
};

// Said in the message pane while module work runs.
QString ModuleWorkPrompt() {
  return QStringLiteral("Working with the module: other commands are unavailable until it ends");
}

}  // namespace

bool LinkAvailable(const ModuleLink* link, UserInterface& ui) {
  if (link) return true;
  ui.Tell("This program was built without a network layer, so it cannot reach a module.",
          MsgIcon::Stop);
  return false;
}

namespace {

QString CfgIdText(uint32_t cfgId) {
  return QStringLiteral("%1").arg(cfgId, 8, 16, QLatin1Char('0'));
}

}  // namespace

void CMainFrame::OnUploadConfig() {
  RunModuleCommand(ModuleCommand::Upload);
}

void CMainFrame::OnDownloadConfig() {
  RunModuleCommand(ModuleCommand::Download);
}

void CMainFrame::OnStartAutoConfig() {
  RunModuleCommand(ModuleCommand::AutoConfiguration);
}

void CMainFrame::RunModuleCommand(ModuleCommand command) {
  if (workRunning_) return;  // one command at a time
  if (!LinkAvailable(Link(), app_.Ui())) return;
  auto job = std::make_shared<ModuleJob>(command, linkParts_, document_.Core(), heard_);
  // Export Tags offered by the upload reaches the window's menu.
  std::shared_ptr<WindowThreadGate> gate = gate_;
  job->work.enableExportTags = [gate, this] { gate->Call([this] { EnableExportTags(); }); };
  auto host = std::make_shared<WorkerTransactionHost>(*gate, *this, app_, document_.Core(),
                                                      job->work, *workerUi_->Stop());
  workerUi_->Stop()->Reset();
  SetModuleWorkRunning(true);
  // The worker touches the window only through the gate, which drops every
  // call once the window has gone.
  StartBackgroundThread([job, host, gate, this] {
    job->Run(*host);
    gate->Post([this, job] { FinishModuleCommand(*job); });
  });
}

void CMainFrame::FinishModuleCommand(const ModuleJob& job) {
  // The job's copy of the document is the document now: an upload's image,
  // the CheckPattern a download sets, the modified flag.
  ConfigDocument& document = document_.Core();
  document.Image() = job.work.Image();
  document.SetModified(job.work.IsModified());
  heard_ = job.heard;
  SetModuleWorkRunning(false);
  // The path dialog offers the path again only when its module answered as
  // the right kind (a path whose identity check failed is not offered).
  if (const ModuleLink* link = Link(); link && link->isOpen())
    app_.Settings().WriteLastModulePath(QString::fromStdString(link->routeText()));
  RefreshPathPane();
  UpdateTitle();
  if (job.command == ModuleCommand::CompareWithModule) {
    if (job.compareRead == ModuleReadOutcome::Read) ShowModuleComparison(job.moduleImage);
  } else if (job.outcome == TransactionOutcome::Done &&
             job.command != ModuleCommand::AutoConfiguration) {
    // Said in the message pane until the next prompt replaces it.
    const QString route = PathPaneText();
    const QString cfgId = CfgIdText(document.Image().CfgId);
    ShowStatusMessage(
        job.command == ModuleCommand::Upload
            ? QStringLiteral("Uploaded the configuration from %1, Cfg Id %2").arg(route, cfgId)
            : QStringLiteral("Downloaded the configuration to %1, Cfg Id %2").arg(route, cfgId));
  }
  emit moduleWorkFinished();
  // The user chose to wait for the download before closing: its report (if
  // any) was shown; the window closes now.
  if (closeWhenWorkEnds_) {
    closeWhenWorkEnds_ = false;
    close();
  }
}

void CMainFrame::SetModuleWorkRunning(bool running) {
  workRunning_ = running;
  // What cannot run meanwhile is greyed, not silently ignored; each action
  // keeps its own state for when its group comes back.
  moduleCommands_->setEnabled(!running);
  documentCommands_->setEnabled(!running);
  if (view_) view_->Commands()->setEnabled(!running);
  if (running) statusBar()->clearMessage();  // the last command's outcome
  if (!running) UpdateRecentFileMenu();
  if (messagePane_)
    ShowStatusMessage(running            ? ModuleWorkPrompt()
                      : contextHelpMode_ ? ContextHelpPrompt()
                                         : IdlePrompt());
}

bool CMainFrame::AskToCloseDuringDownload() {
  QMessageBox box(QMessageBox::Warning, app_.ApplicationName(),
                  QStringLiteral("The module's configuration was cleared and the download has "
                                 "not finished. If you close now, the module is left without a "
                                 "configuration. Wait for the download to finish?"),
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("closeDuringDownload"));
  QPushButton* wait = box.addButton(QStringLiteral("&Wait"), QMessageBox::RejectRole);
  box.addButton(QStringLiteral("&Close Anyway"), QMessageBox::DestructiveRole);
  box.setDefaultButton(wait);
  box.setEscapeButton(wait);
  // A question never appears under the wait cursor.
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (busy) QApplication::restoreOverrideCursor();
  if (!workRunning_) return true;  // the download ended meanwhile
  if (box.clickedButton() == wait || box.clickedButton() == nullptr) {
    closeWhenWorkEnds_ = true;
    // In the message pane, which has the room first: a temporary message
    // would run under the path pane.
    ShowStatusMessage(QStringLiteral("The window closes when the download has finished"));
    return false;
  }
  return true;
}

void CMainFrame::OnExportTags() {
  if (workRunning_) return;
  ConfigDocument& document = document_.Core();
  UserInterface& ui = app_.Ui();
  const ModuleVariant& variant = document.Variant();
  // Refusals end the command whichever button the user presses.
  if (!ExportTagsGate(document.Image(), variant, ui)) return;
  // A name RSLogix 5000 refuses in a tag is exported only when the user says so.
  if (!TagNameGate(ImageName(document.Image()), ui)) return;

  // With the link open the slot is the module's; otherwise the user gives
  // it in the dialog and no link is opened.
  ModuleLink* link = Link();
  const bool linkOpen = link && link->isOpen();
  int16_t slot = -1;
  if (linkOpen) {
    slot = link->ModuleSlot();
    RefreshPathPane();
    if (slot < 0) return;  // the reason was shown
  }

  ExportTagsDialog dialog(variant, app_.fileChooser, this, !linkOpen);
  if (!linkOpen) {
    dialog.ModuleSlot = app_.Settings().ReadExportTagsSlot();
    dialog.UpdateData(false);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.FileName.trimmed().isEmpty()) return;
  if (!linkOpen) {
    slot = static_cast<int16_t>(dialog.ModuleSlot);
    app_.Settings().WriteExportTagsSlot(dialog.ModuleSlot);
  }

  // The file is replaced whole or not at all: a failure never leaves a
  // half-written export behind, nor damages the file that was there.
  BusyScope busy(ui);
  const TagExportOptions options{static_cast<unsigned>(slot), dialog.InputOnly != 0};
  const std::string path = dialog.FileName.toStdString();
  const FileStatus written =
      WriteFileAtomically(path, TagExportText(document.Image(), variant, options));
  busy.End();
  if (written.ok()) return;
  std::string reason = FileErrorText(written, path);
  if (reason.find(path) == std::string::npos) reason = path + ": " + reason;
  if (written.stage == FileStage::Create) {
    ui.Tell(std::string(kUnableToOpenTagFile) + "\n" + reason, MsgIcon::None);
  } else {
    ui.Tell("Unable to Write Tag Export File\n" + reason + "\nThe file was not changed.",
            MsgIcon::None);
  }
}

}  // namespace krn::shell
