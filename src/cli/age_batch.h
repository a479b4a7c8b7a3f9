#pragma once

#include <optional>

#include "cli/command_line.h"
#include "cli/console_report.h"

namespace kelvane::cli {

// Runs the strong format's commands: encrypt --age, decrypt of age files, migrate and keygen,
// with the exit status RunBatch would give. Nothing for an invocation of the legacy format.
std::optional<int> RunAgeBatch(const Invocation& invocation, ConsoleReport& report);

}  // namespace kelvane::cli
