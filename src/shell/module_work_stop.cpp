#include "shell/module_work_stop.h"

namespace krn::shell {

void ModuleWorkStop::Reset() {
  std::lock_guard lock(mutex_);
  stepCancellable_ = false;
  cancelled_ = false;
  writing_ = false;
  abandoned_ = false;
}

void ModuleWorkStop::SetStepCancellable(bool cancellable) {
  {
    std::lock_guard lock(mutex_);
    // A Cancel belongs to the step it was given for.
    if (!cancellable) cancelled_ = false;
    stepCancellable_ = cancellable;
  }
  changed_.notify_all();
}

void ModuleWorkStop::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool ModuleWorkStop::CancelRequested() const {
  std::lock_guard lock(mutex_);
  return cancelled_ && stepCancellable_;
}

void ModuleWorkStop::BeginWriting() {
  std::lock_guard lock(mutex_);
  writing_ = true;
}

bool ModuleWorkStop::Writing() const {
  std::lock_guard lock(mutex_);
  return writing_;
}

void ModuleWorkStop::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

bool ModuleWorkStop::AbandonUnlessWriting() {
  {
    std::lock_guard lock(mutex_);
    if (writing_) return false;
    abandoned_ = true;
  }
  changed_.notify_all();
  return true;
}

bool ModuleWorkStop::Stopped() const {
  std::lock_guard lock(mutex_);
  return StoppedLocked();
}

void ModuleWorkStop::Signal(const std::function<void()>& change) {
  {
    std::lock_guard lock(mutex_);
    change();
  }
  changed_.notify_all();
}

bool ModuleWorkStop::Await(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto ended = [&] { return done() || StoppedLocked(); };
  if (timeout == std::chrono::milliseconds::max())
    changed_.wait(lock, ended);
  else
    changed_.wait_for(lock, timeout, ended);
  return done();
}

bool ModuleWorkStop::AwaitUnstoppable(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, done);
  return true;
}

void ModuleWorkStop::Sleep(std::chrono::milliseconds timeout) {
  Await([] { return false; }, timeout);
}

}  // namespace krn::shell
