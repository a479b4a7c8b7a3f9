#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_report.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"

namespace kelvane::cli {

inline constexpr int ExitCompleted = 0;
inline constexpr int ExitFailed = 1;  // a run failed, or was refused
inline constexpr int ExitUsage = 2;   // the command line or the password cannot be used

// Runs the encrypt, decrypt or burn of `invocation` on each of its files in turn, reporting on
// `report`, and returns the exit status. A signal that stops an encrypt or decrypt ends the
// program by that signal, once the run it cut short has wiped its working copy.
int RunBatch(const Invocation& invocation, ConsoleReport& report);

// What the batches of both formats share.

// Tells a command line or a password that cannot be used; the exit status for it.
int Refuse(const std::string& message);

// One file of a batch: what is read, and where the result goes (for a burn, the file itself).
struct Job {
  std::string input;
  std::string output;
};

// Runs `run` on each job in turn, and returns the exit status. An error that ends a run is shown
// as the window's default error box, after the file the failing operation touched; other errors
// name the job's file when `named`, or when there are several. With `stoppable`, a signal stops
// the run at work (through `state`) and starts no other, then ends the program by that signal
// once that run is over; otherwise a signal ends the program as it would any other.
int RunJobs(const std::vector<Job>& jobs, ConsoleReport& report, RunState& state, bool named,
            bool stoppable, const std::function<RunOutcome(const Job&)>& run);

}  // namespace kelvane::cli
