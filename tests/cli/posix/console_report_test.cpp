// The console's report where its names are quoted for a POSIX shell.
#include <gtest/gtest.h>

#include <filesystem>

#include "cipher/cipher_runs.h"
#include "cli/console_report_fixture.h"
#include "support/test_support.h"

namespace kelvane::cli {
namespace {

using namespace std::chrono_literals;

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
