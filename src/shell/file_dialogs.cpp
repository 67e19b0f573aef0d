#include "shell/file_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTimer>

namespace krn::shell {
namespace {

const QString kAllFilesFilter = QStringLiteral("All Files (*.*)");

QStringList Filters(const ModuleVariant& variant) {
  return {QString::fromStdString(variant.fileFilter), kAllFilesFilter};
}

}  // namespace

void ListEveryFileUnderAllFiles(QFileDialog& dialog) {
  // "*.*" matches only names with a dot; "All Files (*.*)" means every
  // file, so its list is made with "*". Applied after the dialog's own
  // handling of the choice, whichever way the filter was chosen.
  auto apply = [&dialog] {
    QTimer::singleShot(0, &dialog, [&dialog] {
      if (dialog.selectedNameFilter() != kAllFilesFilter) return;
      if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({"*"});
    });
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, apply);
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    QObject::connect(types, &QComboBox::currentTextChanged, &dialog, apply);
}

FileDialogRequest OpenFileRequest(const ModuleVariant& variant) {
  return {FileDialogMode::Open, QStringLiteral("Open"), Filters(variant),
          QString::fromStdString(variant.fileExtension), QString()};
}

FileDialogRequest SaveAsRequest(const ModuleVariant& variant, const QString& currentPath,
                                const QString& documentTitle) {
  QString proposed = currentPath;
  if (proposed.isEmpty()) {
    proposed = documentTitle;
    const qsizetype cut = proposed.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
    if (cut >= 0) proposed.truncate(cut);
    proposed += QLatin1Char('.') + QString::fromStdString(variant.fileExtension);
  }
  return {FileDialogMode::Save, QStringLiteral("Save As"), Filters(variant),
          QString::fromStdString(variant.fileExtension), proposed};
}

QString RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
  QFileDialog dialog(parent, request.title);
  dialog.setNameFilters(request.filters);
  ListEveryFileUnderAllFiles(dialog);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (request.mode == FileDialogMode::Save && request.defaultSuffix.isEmpty()) {
    // A name typed without extension takes the one of the chosen filter.
    const auto follow = [&dialog](const QString& filter) {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
      dialog.setDefaultSuffix(m.hasMatch() ? m.captured(1) : QString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    if (!request.filters.isEmpty()) follow(request.filters.first());
  }
  if (request.mode == FileDialogMode::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.proposedPath.isEmpty()) dialog.selectFile(request.proposedPath);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace krn::shell
