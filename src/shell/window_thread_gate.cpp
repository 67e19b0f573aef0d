#include "shell/window_thread_gate.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <chrono>

namespace krn::shell {

std::shared_ptr<WindowThreadGate> WindowThreadGate::Create(QObject* context) {
  return std::shared_ptr<WindowThreadGate>(new WindowThreadGate(context));
}

WindowThreadGate::WindowThreadGate(QObject* context)
    : context_(context), windowThread_(context->thread()) {}

bool WindowThreadGate::OnWindowThread() const {
  return QThread::currentThread() == windowThread_;
}

bool WindowThreadGate::Call(const std::function<void()>& call) {
  if (OnWindowThread()) {
    call();
    return true;
  }
  struct Ticket {
    bool started = false;
    bool done = false;
  };
  auto ticket = std::make_shared<Ticket>();
  std::unique_lock lock(mutex_);
  if (closed_ || !context_) return false;
  // The worker waits below until the call returned, so `call` and what it
  // refers to outlive it.
  QMetaObject::invokeMethod(
      context_.data(),
      [self = shared_from_this(), ticket, &call] {
        {
          std::lock_guard started(self->mutex_);
          if (self->closed_) return;
          ticket->started = true;
        }
        call();
        {
          std::lock_guard done(self->mutex_);
          ticket->done = true;
        }
        self->changed_.notify_all();
      },
      Qt::QueuedConnection);
  changed_.wait(lock, [&] { return ticket->done || (closed_ && !ticket->started); });
  return ticket->done;
}

void WindowThreadGate::Post(std::function<void()> call) {
  if (OnWindowThread()) {
    call();
    return;
  }
  std::lock_guard lock(mutex_);
  // Posting under the lock: Close() cannot pass while the context is used.
  if (closed_ || !context_) return;
  QMetaObject::invokeMethod(
      context_.data(),
      [self = shared_from_this(), call = std::move(call)] {
        if (!self->Closed()) call();
      },
      Qt::QueuedConnection);
}

void WindowThreadGate::Sleep(int milliseconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return closed_; });
}

void WindowThreadGate::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool WindowThreadGate::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace krn::shell
