// The user-interface seam as module work on a worker thread sees it. Called
// from the window's thread it is the program's own user interface; called
// from the worker, every question, notice and report and the path dialog are
// handed to the window's thread and the worker waits for the answer, so the
// transactions keep their order, texts and results while the window paints.
// The wait cursor and progress steps are handed over without waiting. A
// step's Cancel stops the work at once (ModuleWorkStop): the request under
// way is not waited for, the waits end, and the progress window is not
// shown again. Once abandoned (the window closes), every call returns at
// once: questions as Cancel, the path as none, and the waits end.
#pragma once

#include <functional>
#include <memory>

#include "config/user_interface.h"
#include "shell/module_work_stop.h"
#include "shell/window_thread_gate.h"

namespace krn::shell {

class WorkerUi : public UserInterface, public std::enable_shared_from_this<WorkerUi> {
 public:
  // `target` is the program's user interface, used on the window's thread
  // only; `gate` hands calls over to that thread.
  WorkerUi(UserInterface& target, std::shared_ptr<WindowThreadGate> gate);

  MsgResult Show(const UserMessage& message) override;
  void BeginBusy() override;
  void EndBusy() override;
  std::optional<std::string> ChooseModulePath() override;
  bool Progress(const ProgressStep& step) override;
  void EndProgress() override;

  // A wait between polls or retries that ends early once the work is to
  // stop.
  void Sleep(int milliseconds) { stop_->Sleep(std::chrono::milliseconds(milliseconds)); }
  WindowThreadGate& Gate() { return *gate_; }
  // What stops the work; shared with the link's network layer.
  const std::shared_ptr<ModuleWorkStop>& Stop() const { return stop_; }

  // Window's thread: the user cancelled the progress step shown.
  void CancelRequested() { stop_->Cancel(); }

  // Window's thread: the window goes. Ends the wait cursor and progress
  // window the worker left, and closes the gate.
  void Abandon();
  bool Abandoned() const { return gate_->Closed(); }

  // Window's thread: the path dialog returned this path (the status bar
  // shows it while the worker opens the link).
  std::function<void(const std::string& path)> pathChosen;

 private:
  UserInterface& target_;
  std::shared_ptr<WindowThreadGate> gate_;
  std::shared_ptr<ModuleWorkStop> stop_ = std::make_shared<ModuleWorkStop>();
  // The window thread's own count of what the worker started there.
  int busyShown_ = 0;
  bool progressShown_ = false;
};

}  // namespace krn::shell
