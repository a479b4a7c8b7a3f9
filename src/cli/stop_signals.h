#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>

namespace kelvane::cli {

// While it lives, Ctrl-C (and SIGTERM, SIGHUP) does what the Stop button does: it sets the
// run's stop flag, so the run ends after its current block and still wipes and deletes its
// working copy, which holds the plain data. Killed outright, the program would leave it behind.
class StopOnSignals {
 public:
  explicit StopOnSignals(std::atomic<std::uint8_t>& stopRequested);
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // The signal caught, or 0.
  int Caught() const;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> installed_{};
};

// Ends the program by `signal` with its default action, so that a shell sees it was interrupted.
[[noreturn]] void EndBySignal(int signal);

}  // namespace kelvane::cli
