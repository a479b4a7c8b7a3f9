#include "cli/console_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cipher/cipher_runs.h"
#include "support/test_support.h"

namespace kelvane::cli {
namespace {

using namespace std::chrono_literals;

class ConsoleProgressTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock clock = [this] { return now; };
  std::ostringstream terminal;
  std::ostringstream out;
};

TEST_F(ConsoleProgressTest, LineShowsAfterASecondAndRedrawsOnlyForANewPercentage) {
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
  EXPECT_EQ(terminal.str(),
            "\rEncrypting file... 25%"
            "\rEncrypting file... 75%"
            "\r                      \r"
            "kelvane-cli: File could not be deleted\n");
}

// In a batch, each line names the file it is about, and the progress line shows its place.
TEST_F(ConsoleProgressTest, ABatchNamesEachFile) {
  testing::TempDir dir;  // the working copy's folder, with a name that needs no quotes
  ConsoleReport window(out, terminal, /*verbose=*/false);
  window.ShowProgress(clock);
  now += 2s;  // the line shows at once for a batch that has lasted a second
  window.ForFile(2, 5, "in/report.txt", "out/report.txt");
  window.StatusText("Encrypting file...");
  window.Progress(2, 5);
  window.Message(MessageType::Error, "Error: Please enter an input and an output file");
  window.ShowUncaughtError("File access denied", WorkingCopyLabel());
  window.ShowUncaughtError("Invalid filename", "no folder/report.txt");
  window.ShowWarning("out/new\nline", "looks odd");
  window.ForFile(3, 5, "in/a:b", "out/a:b");
  window.Progress(4, 5);
  window.Message(MessageType::Information, "File successfully Encrypted");
  EXPECT_EQ(terminal.str(),
            "\r[2/5] in/report.txt: Encrypting file... 40%\x1b[K"
            "\r\x1b[K"
            "kelvane-cli: in/report.txt: Error: Please enter an input and an output file\n"
            "kelvane-cli: working copy in " +
                std::filesystem::current_path().string() +
                ": File access denied.\n"
                "kelvane-cli: 'no folder/report.txt': Invalid filename.\n"
                "kelvane-cli: 'out/new'$'\\n''line': warning: looks odd\n"
                "\r[3/5] 'in/a:b': Encrypting file... 80%\x1b[K"
                "\r\x1b[K");
  EXPECT_EQ(out.str(), "'out/a:b': File successfully Encrypted\n");
}

// Only the folder of the working copy's label is quoted; a file named like it is quoted whole.
TEST(ConsoleShownNameTest, QuotesTheWorkingCopysFolderOnly) {
  testing::TempDir dir;
  std::filesystem::create_directory("a b");
  std::filesystem::current_path("a b");
  const std::string folder = std::filesystem::current_path().string();
  EXPECT_EQ(ShownName(WorkingCopyLabel()), "working copy in '" + folder + "'");
  EXPECT_EQ(ShownName("working copy in elsewhere"), "'working copy in elsewhere'");
  std::filesystem::current_path(dir.Path());
}

}  // namespace
}  // namespace kelvane::cli
