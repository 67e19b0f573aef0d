// The main window's comparison commands. Compare with Module reads the
// module's configuration through the link as Upload Config does (path
// dialog when needed, identity check, progress) but into an image of its
// own; Compare with File opens the other file with the document's own
// reader. Neither changes the document, its modified flag or the tree.
#include <QFileInfo>

#include "config/document.h"
#include "link/module_comparison.h"
#include "logix/comparison.h"
#include "shell/configurator_app.h"
#include "shell/dialogs/compare_dialog.h"
#include "shell/file_dialogs.h"
#include "shell/main_frame.h"
#include "shell/module_link_available.h"
#include "shell/shell_document.h"

namespace krn::shell {

void CMainFrame::OnCompareWithModule() {
  // The read runs on the worker as the module commands do; the dialog
  // follows when it has ended (ShowModuleComparison).
  RunModuleCommand(ModuleCommand::CompareWithModule);
}

void CMainFrame::ShowModuleComparison(const ConfigImage& module) {
  const ConfigDocument& document = document_.Core();
  const CompareSides sides{
      QString::fromUtf8(kCompareWithModuleTitle.data(),
                        static_cast<qsizetype>(kCompareWithModuleTitle.size())),
      QStringLiteral("Module"), QStringLiteral("the module")};
  CompareDialog dialog(CompareConfigurations(document.Image(), module, document.Variant()), sides,
                       this);
  dialog.exec();
}

void CMainFrame::OnCompareWithFile() {
  const ModuleVariant& variant = app_.Variant();
  FileDialogRequest request = OpenFileRequest(variant);
  request.title = QStringLiteral("Compare with File");
  const QString path = app_.fileChooser(request, this);
  if (path.isEmpty()) return;

  // The other file is read as Open File reads it; a file that cannot be
  // read, or only in part, has been reported and is not compared.
  ConfigDocument other(variant, app_.Ui());
  if (!other.OpenConfiguration(path.toStdString()) || other.LastFormatError()) return;

  const QString name = QFileInfo(path).fileName();
  const CompareSides sides{QStringLiteral("Compare with File"), name, name};
  CompareDialog dialog(CompareConfigurations(document_.Core().Image(), other.Image(), variant),
                       sides, this);
  dialog.exec();
}

}  // namespace krn::shell
