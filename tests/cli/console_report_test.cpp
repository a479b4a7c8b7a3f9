/*
 * Checks, byte for byte, what the console's progress line and messages write to a terminal. Time
 * comes from the fixture's now, which the clock reads on each call, so a test moves it forward by
 * hand instead of sleeping. The report tests mix status texts, progress and messages, then compare
 * what the streams hold. Where LineErase::Spaces is chosen, the expected text holds no escape
 * sequence.
 */
#include "cli/console_report.h"

#include <gtest/gtest.h>

#include "cli/console_report_fixture.h"

namespace kelvane::cli {
namespace {

using namespace std::chrono_literals;

TEST_F(ConsoleProgressTest, LineShowsAfterASecondAndRedrawsOnlyForANewPercentage) {
  ProgressLine line(terminal, clock);
  // Each wait adds to those before, so the third step stands at exactly 1000 ms, when the line
  // first shows. Percentages round down: 505 of 1000 is 50.5, still 50, and draws nothing even
  // five seconds later.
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
    terminal.str("");
    line.Report("Encrypting file...", step.done, step.total);
    EXPECT_EQ(terminal.str(), step.drawn) << step.done << "/" << step.total;
  }
  terminal.str("");
  line.Clear();
  // Finds no line left and writes nothing, so a single erase is expected below.
  line.Clear();
  EXPECT_EQ(terminal.str(), "\r\x1b[K");
  EXPECT_FALSE(line.Shown());
}

TEST_F(ConsoleProgressTest, MessagesAndStatusTextsTakeTheProgressLinesPlace) {
  ConsoleReport window(out, terminal, /*verbose=*/false);
  window.ShowProgress(clock);
  window.StatusText("Burning File...");
  now += 2s;
  window.Progress(1, 4);
  window.StatusText("Cleaning up Files...");  // relabelled where it stands
  window.Message(MessageType::Information, "File successfully burned.");
  window.Message(MessageType::Error, "File could not be deleted");
  window.Progress(3, 4);
  window.StatusText("");
  // One erase serves both messages, as the line is already gone when the second comes. The next
  // Progress, 3 of 4, brings it back under the label set before.
  EXPECT_EQ(terminal.str(),
            "\rBurning File... 25%\x1b[K"
            "\rCleaning up Files... 25%\x1b[K"
            "\r\x1b[K"
            "kelvane-cli: File could not be deleted\n"
            "\rCleaning up Files... 75%\x1b[K"
            "\r\x1b[K");
  EXPECT_EQ(out.str(), "File successfully burned.\n");
}

TEST_F(ConsoleProgressTest, VerboseStatusLinesClearTheProgressLineFirst) {
  ConsoleReport window(out, terminal, /*verbose=*/true);
  window.ShowProgress(clock);
  window.StatusText("Encrypting file...");
  now += 2s;
  window.Progress(1, 2);
  window.StatusText("Cleaning up Files...");
  window.StatusText("Cleaning up Files...");
  window.EndProgress();
  EXPECT_EQ(terminal.str(),
            "Encrypting file...\n"
            "\rEncrypting file... 50%\x1b[K"
            "\r\x1b[K"
            "Cleaning up Files...\n");
  EXPECT_EQ(out.str(), "");
}

// A console that takes no terminal sequences gets none: a shorter text is drawn over a longer one
// with spaces, counted in characters, and an erased line is blanked, the cursor back at its start.
TEST(RedrawnLineTest, WithoutSequencesSpacesDrawOverWhatWasThere) {
  std::ostringstream terminal;
  RedrawnLine line(terminal, LineErase::Spaces);
  // The padding is the old width less the new: from 22 characters to 9 takes 13 spaces, from 9 to
  // 6 takes 3. Counted in bytes, the accented text would be 8 wide and get one space, leaving two
  // old characters on screen.
  const struct {
    const char* text;  // nullptr: erase
    std::string drawn;
  } steps[] = {
      {"Encrypting file... 50%", "\rEncrypting file... 50%"},
      {"Done 100%", "\rDone 100%" + std::string(13, ' ')},
      {"\xC3\xA9t\xC3\xA9 7%", "\r\xC3\xA9t\xC3\xA9 7%   "},
      {"\xC3\xA9t\xC3\xA9 10%", "\r\xC3\xA9t\xC3\xA9 10%"},
      {nullptr, "\r       \r"},
      {nullptr, "\r\r"},
      {"x", "\rx"},
  };
  for (const auto& step : steps) {
    terminal.str("");
    if (step.text) {
      line.Draw(step.text);
    } else {
      line.Erase();
    }
    EXPECT_EQ(terminal.str(), step.drawn) << (step.text ? step.text : "erase");
  }
}

TEST_F(ConsoleProgressTest, WithoutSequencesMessagesStartOnABlankedLine) {
  ConsoleReport window(out, terminal, /*verbose=*/false);
  window.ShowProgress(clock, LineErase::Spaces);
  window.StatusText("Encrypting file...");
  now += 2s;
  window.Progress(1, 4);
  window.Progress(3, 4);
  window.Message(MessageType::Error, "File could not be deleted");
  // Both percentages make a line of 22 characters, so the redraw needs no padding and the erase
  // writes 22 spaces.
  EXPECT_EQ(terminal.str(),
            "\rEncrypting file... 25%"
            "\rEncrypting file... 75%"
            "\r                      \r"
            "kelvane-cli: File could not be deleted\n");
}

}  // namespace
}  // namespace kelvane::cli
