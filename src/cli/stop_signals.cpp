#include "cli/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace kelvane::cli {
namespace {

volatile std::sig_atomic_t caughtSignal = 0;
std::atomic<std::uint8_t>* stopFlag = nullptr;

extern "C" void OnStopSignal(int signal) {
  caughtSignal = signal;
  if (stopFlag != nullptr) stopFlag->store(1, std::memory_order_relaxed);
}

}  // namespace

StopOnSignals::StopOnSignals(std::atomic<std::uint8_t>& stopRequested) {
  caughtSignal = 0;
  stopFlag = &stopRequested;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted: the file layer's calls must not fail for the signal itself.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_[i]);
    // A program started to ignore a signal (as in a background job) goes on ignoring it.
    installed_[i] =
        previous_[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  stopFlag = nullptr;
}

int StopOnSignals::Caught() const { return caughtSignal; }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), signal);
  std::_Exit(128 + signal);  // not reached for the signals this is used with
}

}  // namespace kelvane::cli
