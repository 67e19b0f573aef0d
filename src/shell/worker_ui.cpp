#include "shell/worker_ui.h"

namespace krn::shell {

WorkerUi::WorkerUi(UserInterface& target, std::shared_ptr<WindowThreadGate> gate)
    : target_(target), gate_(std::move(gate)) {}

MsgResult WorkerUi::Show(const UserMessage& message) {
  MsgResult result = MsgResult::Cancel;
  gate_->Call([&] { result = target_.Show(message); });
  return result;
}

std::optional<std::string> WorkerUi::ChooseModulePath() {
  std::optional<std::string> path;
  gate_->Call([&] {
    path = target_.ChooseModulePath();
    if (path && pathChosen) pathChosen(*path);
  });
  return path;
}

void WorkerUi::BeginBusy() {
  gate_->Post([self = shared_from_this()] {
    ++self->busyShown_;
    self->target_.BeginBusy();
  });
}

void WorkerUi::EndBusy() {
  gate_->Post([self = shared_from_this()] {
    if (self->busyShown_ == 0) return;
    --self->busyShown_;
    self->target_.EndBusy();
  });
}

bool WorkerUi::Progress(const ProgressStep& step) {
  if (gate_->OnWindowThread()) return target_.Progress(step);
  stop_->SetStepCancellable(step.cancellable);
  // Once cancelled, the progress window stays closed.
  if (stop_->CancelRequested()) return false;
  gate_->Post([self = shared_from_this(), step] {
    self->progressShown_ = true;
    if (!self->target_.Progress(step) && step.cancellable) self->stop_->Cancel();
  });
  return !stop_->CancelRequested();
}

void WorkerUi::EndProgress() {
  if (!gate_->OnWindowThread()) stop_->SetStepCancellable(false);
  gate_->Post([self = shared_from_this()] {
    self->progressShown_ = false;
    self->target_.EndProgress();
  });
}

void WorkerUi::Abandon() {
  stop_->Abandon();
  if (gate_->Closed()) return;
  gate_->Close();
  for (; busyShown_ > 0; --busyShown_) target_.EndBusy();
  if (progressShown_) target_.EndProgress();
  progressShown_ = false;
}

}  // namespace krn::shell
