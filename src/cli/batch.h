#pragma once

#include "cli/command_line.h"
#include "cli/console_report.h"

namespace kelvane::cli {

inline constexpr int ExitCompleted = 0;
inline constexpr int ExitFailed = 1;  // a run failed, or was refused
inline constexpr int ExitUsage = 2;   // the command line or the password cannot be used

// Runs the encrypt, decrypt or burn of `invocation` on each of its files in turn, reporting on
// `report`, and returns the exit status. A signal that stops an encrypt or decrypt ends the
// program by that signal, once the run it cut short has wiped its working copy.
int RunBatch(const Invocation& invocation, ConsoleReport& report);

}  // namespace kelvane::cli
