// Hands calls from worker threads to the window's thread, for windows that
// may go first. A worker either waits for its call to be run there (a
// question and its answer) or leaves it to run later (a progress step).
// Once the gate is closed, nothing more is handed over, a worker waiting
// for a call that had not started yet returns at once, and a call that had
// started is waited for; so no call ever runs on a window that is gone and
// no worker is kept waiting for a window that will never answer.
#pragma once

#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace krn::shell {

class WindowThreadGate : public std::enable_shared_from_this<WindowThreadGate> {
 public:
  // `context` lives on the window's thread; calls run in its event loop.
  static std::shared_ptr<WindowThreadGate> Create(QObject* context);

  bool OnWindowThread() const;
  // Runs `call` on the window's thread and waits until it returned; on the
  // window's thread it runs at once. False when the gate closed before the
  // call started (it then never runs).
  bool Call(const std::function<void()>& call);
  // Leaves `call` to the window's thread without waiting; dropped once the
  // gate is closed.
  void Post(std::function<void()> call);
  // Waits `milliseconds`, or less when the gate closes meanwhile.
  void Sleep(int milliseconds);

  // Window's thread: the window goes.
  void Close();
  bool Closed() const;

 private:
  explicit WindowThreadGate(QObject* context);

  QPointer<QObject> context_;
  QThread* windowThread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
};

}  // namespace krn::shell
