/*
 * Checks the full stop that DefaultErrorText adds to a message, and the exact output of
 * ProgressLine and ConsoleWindow on string streams. The progress tests advance a fake clock by
 * hand, feed in status texts, progress and messages, and compare what reached each stream.
 * Information messages are expected on out; errors, status texts and the progress line on
 * terminal.
 */
#include "cli/console_window.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvane::cli {
namespace {

using namespace std::chrono_literals;

// The last byte decides: above '.' (0x2E) the text gains a stop, otherwise it stays. So '/' (0x2F)
// gains one and '-' (0x2D) does not. The last byte of é, 0xA9, would be negative as a signed char
// and gain none. Empty text stays empty.
TEST(DefaultErrorTextTest, AddsAFullStopAfterACharacterThatSortsAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"File not found", "File not found."},
      {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
      {"Done.", "Done."},
      {"Why?", "Why?."},    // '?' sorts after '.'
      {"path/", "path/."},  // so does '/', just after it
      {"Stop!", "Stop!"},   // '!', '-' and ')' sort before it
      {"a-", "a-"},
      {"(x)", "(x)"},
      {"I/O error 5", "I/O error 5."},
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes of UTF-8 compare as unsigned
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultErrorText(c.message), c.shown) << c.message;
}

class ProgressTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  // Reads now through this at each call, so a ProgressLine already built sees every later change
  // to it.
  ProgressLine::Clock clock = [this] { return now; };
  std::ostringstream terminal;
  std::ostringstream out;
};

TEST_F(ProgressTest, LineShowsAfterASecondAndRedrawsOnlyForANewPercentage) {
  ProgressLine line(terminal, clock);
  const struct {
    std::chrono::milliseconds later;
    std::uint64_t done;
    std::uint64_t total;
    const char* drawn;
  } steps[] = {
      {0ms, 10, 100, ""},
      {999ms, 50, 100, ""},  // a short run leaves no trace
      {1ms, 50, 100, "\rEncrypting file... 50%\x1b[K"},
      {5s, 505, 1000, ""},  // still 50
      {0ms, 2, 3, "\rEncrypting file... 66%\x1b[K"},
      {0ms, 1ull << 62, 1ull << 63, "\rEncrypting file... 50%\x1b[K"},  // no overflow
      {0ms, 7, 7, "\rEncrypting file... 100%\x1b[K"},
      {0ms, 9, 0, ""},  // nothing to count
  };
  for (const auto& step : steps) {
    now += step.later;
    // Emptied before each report, so an expected "" means that this call wrote nothing.
    terminal.str("");
    line.Report("Encrypting file...", step.done, step.total);
    EXPECT_EQ(terminal.str(), step.drawn) << step.done << "/" << step.total;
  }
  terminal.str("");
  line.Clear();
  line.Clear();
  EXPECT_EQ(terminal.str(), "\r\x1b[K");
  EXPECT_FALSE(line.Shown());
}

TEST_F(ProgressTest, MessagesAndStatusTextsTakeTheProgressLinesPlace) {
  ConsoleWindow window(out, terminal, /*verbose=*/false);
  window.ShowProgress(clock);
  window.StatusText("Burning File...");
  // Past the one-second delay, so the next Progress draws at once.
  now += 2s;
  window.Progress(1, 4);
  window.StatusText("Cleaning up Files...");  // relabelled where it stands
  window.Message(MessageType::Information, "File successfully burned.");
  window.Message(MessageType::Error, "File could not be deleted");
  window.Progress(3, 4);
  // An empty status text takes the line away: the last erase expected below.
  window.StatusText("");
  EXPECT_EQ(terminal.str(),
            "\rBurning File... 25%\x1b[K"
            "\rCleaning up Files... 25%\x1b[K"
            "\r\x1b[K"
            "File could not be deleted\n"
            "\rCleaning up Files... 75%\x1b[K"
            "\r\x1b[K");
  EXPECT_EQ(out.str(), "File successfully burned.\n");
}

TEST_F(ProgressTest, VerboseStatusLinesClearTheProgressLineFirst) {
  ConsoleWindow window(out, terminal, /*verbose=*/true);
  window.ShowProgress(clock);
  window.StatusText("Encrypting file...");
  now += 2s;
  window.Progress(1, 2);
  window.StatusText("Cleaning up Files...");
  window.StatusText("Cleaning up Files...");
  window.EndProgress();
  // The repeated label prints no second line, and EndProgress writes nothing, as the line was
  // cleared for the last status text and not drawn again.
  EXPECT_EQ(terminal.str(),
            "Encrypting file...\n"
            "\rEncrypting file... 50%\x1b[K"
            "\r\x1b[K"
            "Cleaning up Files...\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace kelvane::cli
