#include "shell/help_system.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "config/messages.h"
#include "shell/command_ids.h"
#include "shell/help_window.h"

namespace krn::shell {
namespace {

struct Topic {
  uint32_t context;
  const char* page;  // page#anchor
};

constexpr Topic kTopics[] = {
    {kHelpCommandBase + kCmdFileNew, "file_commands.htm#new"},
    {kHelpCommandBase + kCmdFileOpen, "file_commands.htm#open"},
    {kHelpCommandBase + kCmdFileSave, "file_commands.htm#save"},
    {kHelpCommandBase + kCmdFileSaveAs, "file_commands.htm#save-as"},
    {kHelpCommandBase + kCmdRecentFile1, "file_commands.htm#recent"},
    {kHelpCommandBase + kCmdRecentFile2, "file_commands.htm#recent"},
    {kHelpCommandBase + kCmdAppExit, "file_commands.htm#exit"},
    {kHelpCommandBase + kCmdExportTags, "file_commands.htm#export-tags"},
    {kHelpCommandBase + kCmdUploadConfig, "module_commands.htm#upload"},
    {kHelpCommandBase + kCmdDownloadConfig, "module_commands.htm#download"},
    {kHelpCommandBase + kCmdStartAutoConfig, "module_commands.htm#auto-configuration"},
    {kHelpCommandBase + kCmdAutoAllocate, "tree.htm#auto-allocate"},
    {kHelpCommandBase + kCmdEditModuleProperties, "tree.htm#module-properties"},
    {kHelpCommandBase + kCmdEditRackProperties, "tree.htm#rack-properties"},
    {kHelpCommandBase + kCmdDeleteRack, "tree.htm#delete-rack"},
    {kHelpCommandBase + kCmdCompareWithModule, "compare.htm#module"},
    {kHelpCommandBase + kCmdCompareWithFile, "compare.htm#file"},
    {kHelpCommandBase + kCmdViewToolbar, "window.htm#toolbar"},
    {kHelpCommandBase + kCmdViewStatusBar, "window.htm#status-bar"},
    {kHelpCommandBase + kCmdHelpTopics, "window.htm#help"},
    {kHelpCommandBase + kCmdHelp, "window.htm#help"},
    {kHelpCommandBase + kCmdContextHelp, "window.htm#help"},
    {kHelpCommandBase + kCmdAppAbout, "window.htm#about"},
    {kHelpCommandBase + kCmdFilePrint, "io_list.htm#print"},
    {kHelpCommandBase + kCmdFilePrintPreview, "io_list.htm#preview"},
    {kHelpCommandBase + kCmdExportIoList, "io_list.htm#export"},
    {kHelpResourceBase + kResIoListDialog, "io_list.htm#options"},
    {kHelpResourceBase + kResAboutBox, "window.htm#about"},
    {kHelpResourceBase + kResMainFrame, "window.htm"},
    {kHelpResourceBase + kResPathDialog, "module_commands.htm#path"},
    {kHelpResourceBase + kResExportTagsDialog, "file_commands.htm#export-tags"},
    {kHelpResourceBase + kResModulePropertiesDialog, "dialogs.htm#module-properties"},
    {kHelpResourceBase + kResRackPropertiesDialog, "dialogs.htm#rack-properties"},
    {kHelpResourceBase + kResCompareDialog, "compare.htm#differences"},
    {kHelpMessageBase + 151, "messages.htm#msg151"},
    {kHelpMessageBase + 152, "messages.htm#msg152"},
    {kHelpMessageBase + 164, "messages.htm#msg164"},
    {kHelpMessageBase + 165, "messages.htm#msg165"},
    {kHelpMessageBase + 202, "messages.htm#msg202"},
    {kHelpMessageBase + 203, "messages.htm#msg203"},
    {kHelpMessageBase + 204, "messages.htm#msg204"},
    {kHelpMessageBase + 205, "messages.htm#msg205"},
    {kHelpMessageBase + static_cast<uint32_t>(MessageId::TagNameQuestion), "messages.htm#tag-name"},
};

}  // namespace

uint32_t MessageHelpContext(MessageId id) {
  return id == MessageId::None ? 0 : kHelpMessageBase + static_cast<uint32_t>(id);
}

QString HelpTopicOf(uint32_t context, const ModuleVariant& variant) {
  // The scanner has no Delete Rack command and so no page section for it.
  if (context == kHelpCommandBase + kCmdDeleteRack && !variant.hasDeleteRack) return {};
  for (const Topic& t : kTopics)
    if (t.context == context) return QLatin1String(t.page);
  return {};
}

HelpSystem::HelpSystem(const ModuleVariant& variant, UserInterface& ui, const QString& programFile)
    : variant_(variant), ui_(ui) {
  const QString programFolder = QFileInfo(programFile).absolutePath();
  folder_ = QDir::cleanPath(programFolder + QStringLiteral("/../share/") +
                            QString::fromStdString(variant.programName).toLower() +
                            QStringLiteral("/help"));
}

HelpSystem::~HelpSystem() {
  if (window_) delete window_.data();
}

bool HelpSystem::HandOverHelpWindow(QObject* watched, QEvent* event) {
  // The modal window the help window sits on closes: the help window stays.
  // (Every event of the program passes here, the help window's own while it
  // is destroyed too: only the modal window is compared.)
  if (event->type() != QEvent::Hide || !helpParent_ || watched != helpParent_.data()) return false;
  SetHelpParent(nullptr);
  return true;
}

HelpWindow* HelpSystem::Window() const {
  return window_.data();
}

QString HelpSystem::StartPage() const {
  return folder_ + QLatin1Char('/') + QString::fromStdString(variant_.programName) +
         QStringLiteral(".htm");
}

bool HelpSystem::Request(uint32_t context, HelpKind kind) {
  QString failure;
  switch (kind) {
    case HelpKind::Context: {
      const QString topic = HelpTopicOf(context, variant_);
      if (!topic.isEmpty() && ShowPage(topic)) return true;
      failure = QStringLiteral("No help available for this subject OR ") + MissingPagesText();
      break;
    }
    case HelpKind::Contents:
      if (ShowPage(QFileInfo(StartPage()).fileName())) return true;
      failure = MissingPagesText();
      break;
    default: failure = QStringLiteral("Unrecognized Help Command"); break;
  }
  ui_.Tell(failure.toStdString(), MsgIcon::Stop);
  return false;
}

QString HelpSystem::MissingPagesText() const {
  // Where the pages really are expected: beside the program, in its share
  // folder.
  const QString program = QString::fromStdString(variant_.programName);
  return QStringLiteral(
             "Unable to open the help pages: %1 was not found. (They are installed "
             "with %2 in %3.)")
      .arg(QDir::toNativeSeparators(StartPage()), program, QDir::toNativeSeparators(folder_));
}

bool HelpSystem::ShowPage(const QString& topic) {
  const QString page = topic.section(QLatin1Char('#'), 0, 0);
  if (!QFileInfo::exists(folder_ + QLatin1Char('/') + page) || !QFileInfo::exists(StartPage()))
    return false;
  if (!window_) window_ = new HelpWindow(QString::fromStdString(variant_.programName), folder_);
  window_->ShowTopic(topic);
  KeepUsableOverModalWindow();
  return true;
}

// A modal dialog or message box blocks every other window of the program,
// the help window included. While one is open the help window is made its
// child window, which it does not block; when it closes the help window
// stands on its own again. Either way it stays where it is and open.
void HelpSystem::KeepUsableOverModalWindow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == window_) modal = nullptr;
  SetHelpParent(modal);
}

void HelpSystem::SetHelpParent(QWidget* parent) {
  helpParent_ = parent;
  if (window_) window_->KeepClearOf(parent);
  if (!window_ || window_->parentWidget() == parent) return;
  const QRect frame = window_->frameGeometry();
  const QSize size = window_->size();
  const bool visible = window_->isVisible();
  window_->setParent(parent, Qt::Window);
  window_->resize(size);
  window_->move(frame.topLeft());
  if (visible) {
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
}

uint32_t HelpSystem::CurrentContext() const {
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    if (QAction* a = menu->activeAction(); a && a->data().toInt() > 0)
      return kHelpCommandBase + static_cast<uint32_t>(a->data().toInt());
  }
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property("krnHelpContext");
    if (v.isValid()) return v.toUInt();
  }
  return kHelpResourceBase + kResMainFrame;
}

}  // namespace krn::shell
