// The window that shows long module work while it runs on the worker
// thread: chunks sent or read ("chunk 5 of 27"), polls of the auto-scan
// with the time left, and the seconds the module has spent writing its
// FLASH. It shows from the first step and is not modal, so the main window
// can still be closed; the main window takes no other command meanwhile. A
// step that can be cancelled shows a Cancel button, and Escape or the close
// box then cancel too (the window stays closed after); a step that cannot
// be cancelled ignores them and its note says why.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include "config/user_interface.h"

namespace krn::shell {

class ModuleProgressDialog : public QProgressDialog {
  Q_OBJECT

 public:
  ModuleProgressDialog(const QString& title, QWidget* parent);

  // Shows one step. False when the user cancelled a step that can be
  // cancelled.
  bool Step(const ProgressStep& step);
  bool Cancellable() const { return cancellable_; }
  // The label as it reads now ("Writing the module's FLASH: 3 s ...").
  QString Text() const { return labelText(); }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowLabel();

  ProgressStep step_;
  QElapsedTimer stepStarted_;
  QTimer seconds_;
  bool cancellable_ = false;
};

}  // namespace krn::shell
