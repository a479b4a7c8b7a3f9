// What the tests of the console's report share, on every system.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "cli/console_report.h"

namespace kelvane::cli {

// The progress line's clock, set by the test, and what the report writes to each stream.
class ConsoleProgressTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock clock = [this] { return now; };
  std::ostringstream terminal;
  std::ostringstream out;
};

}  // namespace kelvane::cli
