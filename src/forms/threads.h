#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "forms/events.h"

namespace forms {

// Work on a thread of its own. What it shows goes back to the main thread through Queue (which
// returns at once) or Synchronize (which returns once the call has run there), in the order made.
class TThread {
 public:
  explicit TThread(std::function<void()> execute);
  // Waits for the work to end; calls it queued that have not run yet never run.
  ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  bool Finished() const { return finished_; }
  // Waits for the work to end, handling the main thread's messages meanwhile, so that the work's
  // Synchronize calls are answered.
  void WaitFor();
  // Runs on the main thread after the work and every call it queued.
  TNotifyEvent OnTerminate;

  static void Queue(TThread* thread, std::function<void()> call);
  static void Synchronize(TThread* thread, std::function<void()> call);

 private:
  std::function<void()> execute_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
};

// Runs the main thread's calls that threads have queued; the back end's message loop calls it.
void CheckSynchronize();

// Raises OnTimer on the main thread every Interval milliseconds while enabled.
class TTimer : public TComponent {
 public:
  TTimer(TComponent* owner, const char* name);
  ~TTimer() override;

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  struct Native;

 private:
  int interval_ = 1000;
  bool enabled_ = false;
  std::unique_ptr<Native> native_;
};

}  // namespace forms
