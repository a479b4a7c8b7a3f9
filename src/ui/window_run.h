#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "forms/controls.h"
#include "forms/forms.h"
#include "forms/threads.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"

// A window's run on a thread of its own, while the window goes on answering. What the run tells
// reaches the window's thread: texts, phases and progress queued in order, and message boxes that
// hold the run until they are answered. The progress bar shows only once a run has worked for a
// moment, and never beside a box. The end reaches the window after every call the run queued; an
// error that ended the run then reaches the default error box, as any handler's would. A window
// asked to close during a run stays until the run has ended, then goes.
class WindowRun {
 public:
  // What the window does with what a run tells, on its own thread.
  struct Shown {
    std::function<void(const forms::String& text)> status;
    std::function<void(kelvane::RunPhase phase)> phase;
    // Whether a box the run asks for is left unshown (a window that is closing waits for the run
    // to end, not for a person to read that it ended well). Every box is shown when empty.
    std::function<bool(kelvane::MessageType type)> unshown;
  };
  using Work = std::function<void(kelvane::RunObserver& observer)>;
  // Runs on the window's thread once the run has ended, before its error and the close it held.
  using Ended = std::function<void()>;

  // `bar` (a child of `owner`'s, or none) shows the progress; its delay is a timer of `owner`'s.
  WindowRun(forms::TForm* owner, forms::TProgressBar* bar, kelvane::RunState& state, Shown shown);
  // Only reached when the program is torn down mid-run: stops what can be stopped, and answers
  // the run's boxes until it has ended, without the end's own handling.
  ~WindowRun();
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  bool InProgress() const { return worker_ != nullptr; }
  // Starts `work` with no stop asked for yet: a Stop or a close from now on is for this run.
  void Start(Work work, Ended ended);
  // For a run that tells through calls of its own: `call` runs on the window's thread, in order.
  void Queue(std::function<void()> call);
  // For a run that asks through a box of its own: `call` runs on the window's thread, with no bar
  // beside its box, while the run waits for it.
  void Synchronize(const std::function<void()>& call);
  // Asks the run in progress, if any, to stop; it ends within a block.
  void Stop();
  // For the window's OnCloseQuery: during a run, keeps the window until the run has ended, asking
  // the run to stop unless `stop` is false. Whether it kept the window.
  bool HoldClose(bool& canClose, bool stop = true);
  // Whether the window goes when this run ends.
  bool Closing() const { return closeWhenDone_; }

 private:
  class Bridge;
  // Shows the box `call` shows, on the window's thread.
  void Boxed(const std::function<void()>& call);
  void Finish(std::exception_ptr error, const Ended& ended);

  forms::TForm* owner_;
  forms::TProgressBar* bar_;
  forms::TTimer* barDelay_ = nullptr;
  kelvane::RunState& state_;
  Shown shown_;
  bool closeWhenDone_ = false;
  std::unique_ptr<forms::TThread> worker_;
};

// The status line along the foot of `form`, `width` wide from `top`, and at its left a run's
// progress bar, hidden until a run shows it.
std::pair<forms::TStatusBar*, forms::TProgressBar*> NewStatusLine(forms::TForm* form, int top,
                                                                  int width, const char* lineName,
                                                                  const char* barName);
// A bar in thousandths, as a run's progress is told.
forms::TProgressBar* NewProgressBar(forms::TWinControl* parent, const char* name);
