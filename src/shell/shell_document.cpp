#include "shell/shell_document.h"

#include <QDir>

#include "config/messages.h"

namespace krn::shell {

ShellDocument::ShellDocument(const ModuleVariant& variant, UserInterface& ui)
    : core_(variant, ui) {}

ShellDocument::~ShellDocument() = default;

bool ShellDocument::SaveModified() {
  if (!core_.IsModified()) return true;
  switch (core_.Ui().Show(msg::Question(msg::SaveChangesQuestion(core_.Title()),
                                        MsgButtons::YesNoCancel, MsgIcon::Exclamation))) {
    case MsgResult::Yes: return OnFileSave();
    case MsgResult::No: return true;
    default: return false;
  }
}

bool ShellDocument::OnFileSave() {
  // A file read only in part is replaced only under a name the user chose
  // (the same one is proposed, and the chooser asks before replacing it).
  if (core_.FilePath().empty() || core_.SaveNeedsName()) return OnFileSaveAs();
  return DoSave(FilePath());
}

bool ShellDocument::OnFileSaveAs() {
  const QString path = fileChooser(SaveAsRequest(Variant(), FilePath(), Title()), dialogParent);
  if (path.isEmpty()) return false;
  return DoSave(path);
}

// The save is atomic: a file that cannot be written is never left behind
// half-written, and one that was there is never damaged.
bool ShellDocument::DoSave(const QString& path) {
  if (!core_.SaveConfiguration(QDir::toNativeSeparators(path).toStdString())) return false;
  emit fileSaved(FilePath());
  emit titleChanged();
  return true;
}

}  // namespace krn::shell
