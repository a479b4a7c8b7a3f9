/*
 * Carries calls from worker threads to the main thread through one shared queue guarded by a
 * mutex. Queue and Synchronize append a call and wake the main thread, where CheckSynchronize runs
 * the calls from the front.
 */
#include "forms/threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "forms/backend.h"
#include "forms/forms.h"

namespace forms {
namespace {

struct Call {
  TThread* thread;
  std::function<void()> run;
  bool* done;  // set once run, for Synchronize; null for Queue
};

struct Calls {
  std::mutex mutex;
  std::condition_variable ran;
  std::deque<Call> waiting;
};

Calls& MainThreadCalls() {
  static Calls calls;
  return calls;
}

void Post(TThread* thread, std::function<void()> call, bool* done) {
  Calls& calls = MainThreadCalls();
  {
    const std::lock_guard lock(calls.mutex);
    calls.waiting.push_back({thread, std::move(call), done});
  }
  backend::WakeMainThread();
}

}  // namespace

void CheckSynchronize() {
  Calls& calls = MainThreadCalls();
  for (;;) {
    Call call;
    {
      const std::lock_guard lock(calls.mutex);
      if (calls.waiting.empty()) return;
      // Taken out under the lock but run without it, so a call may queue further calls; the loop
      // then runs those too.
      call = std::move(calls.waiting.front());
      calls.waiting.pop_front();
    }
    // A call that throws is the handler's error, as any event's; Synchronize still returns.
    Dispatch([&call](TObject*) { call.run(); }, nullptr);
    if (call.done != nullptr) {
      // Set under the mutex so that a waiter cannot miss the notification. All are woken because
      // each waits for its own flag.
      const std::lock_guard lock(calls.mutex);
      *call.done = true;
      calls.ran.notify_all();
    }
  }
}

TThread::TThread(std::function<void()> execute) : execute_(std::move(execute)) {}

TThread::~TThread() {
  if (thread_.joinable()) WaitFor();
  Calls& calls = MainThreadCalls();
  const std::lock_guard lock(calls.mutex);
  std::erase_if(calls.waiting, [this](const Call& call) { return call.thread == this; });
}

void TThread::Start() {
  thread_ = std::thread([this] {
    execute_();
    finished_ = true;
    Queue(this, [this] { Dispatch(OnTerminate, nullptr); });
  });
}

void TThread::WaitFor() {
  while (!finished_) {
    Application()->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // finished_ is set before OnTerminate is queued; joining also waits for that last post, so the
  // destructor's erase finds it.
  if (thread_.joinable()) thread_.join();
}

void TThread::Queue(TThread* thread, std::function<void()> call) {
  Post(thread, std::move(call), nullptr);
}

void TThread::Synchronize(TThread* thread, std::function<void()> call) {
  // Lives on the caller's stack, which holds because the wait ends only once it is set. The main
  // thread must not call this: it would wait for itself.
  bool done = false;
  Post(thread, std::move(call), &done);
  Calls& calls = MainThreadCalls();
  std::unique_lock lock(calls.mutex);
  calls.ran.wait(lock, [&done] { return done; });
}

}  // namespace forms
