/*
 * Runs work on a worker thread and brings what it reports back to the window's thread. Start
 * creates the thread and gives the work a Bridge, whose calls are queued, or synchronized when
 * they must wait for an answer. When the thread ends, OnTerminate leads to Finish, which clears
 * worker_, calls the ended handler, passes on the error and carries out a held close. A non-null
 * worker_ means a run is in progress; a stop is just a flag in state_ for the work to heed.
 */
#include "ui/window_run.h"

#include <utility>

#include "forms/dialogs.h"

using kelvane::MessageType;
using kelvane::RunPhase;

namespace {
// Thousandths: finer than any bar's pixels.
constexpr int kBarSteps = 1000;
}  // namespace

class WindowRun::Bridge : public kelvane::RunObserver {
 public:
  explicit Bridge(WindowRun* run) : run_(run) {}

  void StatusText(std::string_view text) override {
    // Queued calls hold the run, not the Bridge, which lives on the worker's stack and may be gone
    // when they run. The text is copied, as the view may not outlast this call.
    Post([run = run_, shown = forms::String(text)] {
      if (run->shown_.status) run->shown_.status(shown);
    });
  }
  void Phase(RunPhase phase) override {
    Post([run = run_, phase] {
      if (run->shown_.phase) run->shown_.phase(phase);
    });
  }
  // permille_ is touched on the worker's thread alone and starts at -1 with each run's new Bridge,
  // so a first report of 0 still goes out.
  void Progress(std::uint64_t done, std::uint64_t total) override {
    if (total == 0 || run_->bar_ == nullptr) return;
    const int permille = kelvane::ShareDone(done, total, kBarSteps);
    // The runs report often; the bar needs to hear only of a visible change.
    if (permille == permille_) return;
    permille_ = permille;
    Post([bar = run_->bar_, permille] { bar->SetPosition(permille); });
  }
  void Message(MessageType type, std::string_view text) override {
    const forms::String shown(text);
    // Waits until the window's thread is done with the call, which is why `shown` can go by
    // reference.
    forms::TThread::Synchronize(run_->worker_.get(), [run = run_, type, &shown] {
      if (run->shown_.unshown && run->shown_.unshown(type)) return;
      run->Boxed([type, &shown] {
        forms::MessageDlg(shown, type == MessageType::Error ? forms::TMsgDlgType::mtError
                                                            : forms::TMsgDlgType::mtInformation);
      });
    });
  }

 private:
  void Post(std::function<void()> call) { run_->Queue(std::move(call)); }

  WindowRun* run_;
  int permille_ = -1;
};

WindowRun::WindowRun(forms::TForm* owner, forms::TProgressBar* bar, kelvane::RunState& state,
                     Shown shown)
    : owner_(owner), bar_(bar), state_(state), shown_(std::move(shown)) {
  if (bar_ == nullptr) return;
  // A run that ends at once shows no bar that flashes and goes.
  barDelay_ = new forms::TTimer(owner, "ProgressDelay");
  barDelay_->SetInterval(300);
  barDelay_->OnTimer = [this](forms::TObject*) {
    barDelay_->SetEnabled(false);
    if (InProgress()) bar_->SetVisible(true);
  };
}

// OnTerminate is dropped first, so that the thread's end does not call Finish on an object being
// destroyed. The timer is stopped after the wait, because a box answered meanwhile may start it
// again.
WindowRun::~WindowRun() {
  if (worker_ != nullptr) {
    worker_->OnTerminate = nullptr;
    state_.StopRequested = 1;
    worker_->WaitFor();
    worker_.reset();
  }
  // The timer is the window's, and outlives this.
  if (barDelay_ != nullptr) barDelay_->SetEnabled(false);
}

void WindowRun::Start(Work work, Ended ended) {
  state_.StopRequested = 0;
  if (bar_ != nullptr) {
    bar_->SetPosition(0);
    barDelay_->SetEnabled(true);
  }
  // Shared by the thread, which stores what the work threw, and the end handler, which passes it
  // to Finish.
  auto error = std::make_shared<std::exception_ptr>();
  worker_ = std::make_unique<forms::TThread>([this, work = std::move(work), error] {
    Bridge bridge(this);
    try {
      work(bridge);
    } catch (...) {
      *error = std::current_exception();
    }
  });
  worker_->OnTerminate = [this, error, ended = std::move(ended)](forms::TObject*) {
    Finish(*error, ended);
  };
  // worker_ is set before the thread starts, since the Bridge's calls use it from there.
  worker_->Start();
}

void WindowRun::Queue(std::function<void()> call) {
  forms::TThread::Queue(worker_.get(), std::move(call));
}

void WindowRun::Stop() {
  if (InProgress()) state_.StopRequested = 1;
}

bool WindowRun::HoldClose(bool& canClose, bool stop) {
  if (!InProgress()) return false;
  canClose = false;
  closeWhenDone_ = true;
  if (stop) state_.StopRequested = 1;
  return true;
}

void WindowRun::Synchronize(const std::function<void()>& call) {
  forms::TThread::Synchronize(worker_.get(), [this, &call] { Boxed(call); });
}

void WindowRun::Boxed(const std::function<void()>& call) {
  // The box holds the run until it is answered: no bar beside it, nor one that comes up behind it
  // when the delay runs out meanwhile.
  if (bar_ != nullptr) {
    barDelay_->SetEnabled(false);
    bar_->SetVisible(false);
  }
  call();
  // The delay starts over, so the bar returns if the run goes on that long after the answer.
  if (bar_ != nullptr && InProgress()) barDelay_->SetEnabled(true);
}

void WindowRun::Finish(std::exception_ptr error, const Ended& ended) {
  if (worker_ == nullptr) return;
  worker_->WaitFor();
  // The handler goes with the thread: keep what it calls.
  const Ended call = ended;
  // Comes before the calls below, so that InProgress() is false in the ended handler and this run
  // no longer holds back the Close.
  worker_.reset();
  if (bar_ != nullptr) {
    barDelay_->SetEnabled(false);
    bar_->SetVisible(false);
  }
  if (call) call();
  if (error) forms::Dispatch([error](forms::TObject*) { std::rethrow_exception(error); }, owner_);
  if (closeWhenDone_) {
    closeWhenDone_ = false;
    owner_->Close();
  }
}

std::pair<forms::TStatusBar*, forms::TProgressBar*> NewStatusLine(forms::TForm* form, int top,
                                                                  int width, const char* lineName,
                                                                  const char* barName) {
  auto* line = new forms::TStatusBar(form, lineName);
  line->SetBounds(0, top, width, 19);
  line->SetAlign(forms::TAlign::alBottom);
  forms::TProgressBar* bar = NewProgressBar(line, barName);
  bar->SetBounds(0, 0, 150, 13);
  bar->SetVisible(false);
  return {line, bar};
}

forms::TProgressBar* NewProgressBar(forms::TWinControl* parent, const char* name) {
  auto* bar = new forms::TProgressBar(parent, name);
  bar->SetAccessibleName("Progress");
  // Must stay the scale on which Bridge::Progress computes its share.
  bar->SetMax(kBarSteps);
  return bar;
}
