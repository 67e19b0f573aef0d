#include "shell/module_progress_dialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <algorithm>

namespace krn::shell {

namespace {

// Keeps the dialog's own timer from ever showing it: Step decides.
constexpr int kNeverByItself = 24 * 60 * 60 * 1000;
constexpr int kSecondsTickMs = 250;

}  // namespace

ModuleProgressDialog::ModuleProgressDialog(const QString& title, QWidget* parent)
    : QProgressDialog(parent) {
  setObjectName(QStringLiteral("moduleProgress"));
  setWindowTitle(title);
  // Not modal: closing the main window must stay possible while the module
  // does not answer.
  setWindowModality(Qt::NonModal);
  setAutoClose(false);
  setAutoReset(false);
  setCancelButton(nullptr);
  setMinimumDuration(kNeverByItself);
  // Wide enough for the longest step text, so the window keeps its size
  // while the counts change.
  setMinimumWidth(QFontMetrics(font()).averageCharWidth() * 64);
  seconds_.setInterval(kSecondsTickMs);
  connect(&seconds_, &QTimer::timeout, this, &ModuleProgressDialog::ShowLabel);
}

bool ModuleProgressDialog::Step(const ProgressStep& step) {
  // A cancelled window stays closed; a step that cannot be cancelled (the
  // work went on past the Cancel) shows again.
  if (wasCanceled()) {
    if (step.cancellable) return false;
    reset();
  }
  if (step.cancellable != cancellable_) {
    cancellable_ = step.cancellable;
    if (cancellable_)
      setCancelButtonText(QStringLiteral("Cancel"));
    else
      setCancelButton(nullptr);
  }
  const bool newStep = step.text != step_.text || step.countsSeconds != step_.countsSeconds;
  step_ = step;
  if (newStep || !stepStarted_.isValid()) stepStarted_.start();
  if (step.countsSeconds)
    seconds_.start();
  else
    seconds_.stop();
  // A wait of unknown length shows a busy bar.
  setRange(0, std::max(step.total, 0));
  setValue(step.total > 0 ? std::clamp(step.done, 0, step.total) : 0);
  ShowLabel();
  if (!isVisible()) show();
  return !(cancellable_ && wasCanceled());
}

void ModuleProgressDialog::ShowLabel() {
  QString text = QString::fromStdString(step_.text);
  if (!step_.unit.empty() && step_.total > 0)
    text += QStringLiteral(": %1 %2 of %3")
                .arg(QString::fromStdString(step_.unit))
                .arg(step_.done)
                .arg(step_.total);
  if (step_.countsSeconds) text += QStringLiteral(": %1 s").arg(stepStarted_.elapsed() / 1000);
  if (!step_.note.empty()) text += QLatin1Char('\n') + QString::fromStdString(step_.note);
  setLabelText(text);
}

void ModuleProgressDialog::reject() {
  // Escape: the same as Cancel where there is one, else nothing.
  if (cancellable_) cancel();
}

void ModuleProgressDialog::closeEvent(QCloseEvent* event) {
  if (cancellable_)
    QProgressDialog::closeEvent(event);
  else
    event->ignore();
}

}  // namespace krn::shell
