// kelvane-cli as a user runs it: the built program on real files, through pipes and a
// pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "cipher/password_seeds.h"
#include "support/keystream_reference.h"
#include "support/posix/cli_process.h"
#include "support/sample_files.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::CliProcess;
using testing::CliResult;
using testing::Describe;
using testing::ReadBytes;
using testing::RunCli;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Args = std::vector<std::string>;

const std::string kUsageHint = "Try 'kelvane-cli --help' for more information.\n";

std::string Line(const char* text) { return std::string(text) + "\n"; }

// What a message or exit status looked like, for failure messages.

Bytes XorWithSeeds(Bytes bytes, const std::vector<std::int32_t>& seeds) {
  for (const std::int32_t seed : seeds) bytes = testing::XorWith(std::move(bytes), seed);
  return bytes;
}

// Files the run made on the way and must not leave: its working copy and half-made copies.
std::vector<std::string> LeftoverFiles() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name == WorkingFileName || name.starts_with(".kelvane-")) found.push_back(name);
  }
  return found;
}

class CliTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

// How many unnamed files (the working copy, a result) the process holds open now.
int UnnamedFilesHeld(pid_t pid) {
  int count = 0;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    // The kernel shows an O_TMPFILE file as "FOLDER/#INODE (deleted)".
    if (target.find("/#") != std::string::npos && target.ends_with(" (deleted)")) ++count;
  }
  return count;
}

// Whether `cli` came to wait in a write to its standard error, held there as the test arranged:
// its set-up is done, and its first status text is on its way.
bool WaitForHeldStatus(const CliProcess& cli) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const std::string file = "/proc/" + std::to_string(cli.Pid()) + "/syscall";
  for (;;) {
    std::ifstream in(file);
    long number = -1;
    std::string fd;
    in >> number >> fd;
    if (number == SYS_write && fd == "0x2") return true;
    if (!cli.Running() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A system call, and its first argument as /proc shows it ("0x1"), or "" for any.
using SystemCallOn = std::pair<long, std::string>;

// Whether `cli` came to wait in one of `calls`.
bool WaitForSystemCall(const CliProcess& cli, const std::vector<SystemCallOn>& calls) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const std::string file = "/proc/" + std::to_string(cli.Pid()) + "/syscall";
  for (;;) {
    std::ifstream in(file);
    long number = -1;
    std::string first;
    in >> number >> first;
    for (const auto& [call, argument] : calls) {
      if (number == call && (argument.empty() || argument == first)) return true;
    }
    if (!cli.Running() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Whether `cli` came to hold `count` unnamed files while it ran.
bool WaitForUnnamedFiles(const CliProcess& cli, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (UnnamedFilesHeld(cli.Pid()) < count) {
    if (!cli.Running() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(CliTest, EncryptWritesTheReferenceFormatAndDecryptRestoresTheInput) {
  // More than two of the passes' blocks; text, as noise would draw the decrypt's warning.
  const Bytes plain = testing::TextBytes(5000);
  WriteBytes("plain", plain);
  // The seeds written out by hand from the characters' Windows-1252 codes.
  const struct {
    std::string stdinText;
    std::vector<std::int32_t> seeds;
  } cases[] = {
      {"abc\n", {979899}},
      {"abc\r\n", {979899}},
      {"abc", {979899}},  // the input ends without a line end
      {"abcdef\nthe rest of the input is not read\n", {979899, 100101102}},
      {"abcdefghi\n", {979899, 100101102, 103104105}},
      {"\xC3\xA9\xE2\x82\xAC"
       "x\n",
       {233128120}},  // é € x: 233 128 120
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stdinText);
    CliResult r = RunCli({"encrypt", "--password-stdin", "plain", "sealed"}, c.stdinText);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, "File successfully Encrypted\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes("sealed"), XorWithSeeds(plain, c.seeds));

    r = RunCli({"decrypt", "--password-stdin", "sealed", "opened"}, c.stdinText);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, "File successfully decrypted\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes("opened"), plain);
    EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
  }
}

TEST_F(CliTest, WrongPasswordDecryptsToOtherBytesWithoutError) {
  const Bytes plain = testing::PatternBytes(3000);
  WriteBytes("sealed", testing::XorWith(plain, 979899));
  const CliResult r = RunCli({"decrypt", "--password-stdin", "sealed", "opened"}, "abd\n");
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.out, "File successfully decrypted\n");
  const Bytes opened = ReadBytes("opened");
  EXPECT_EQ(opened.size(), plain.size());
  EXPECT_NE(opened, plain);
  // "abd" is 97 98 100: seed 9798100.
  EXPECT_EQ(opened, testing::XorWith(testing::XorWith(plain, 979899), 9798100));
}

TEST_F(CliTest, NamesAfterDoubleDashMayBeginWithADash) {
  const Bytes plain = testing::PatternBytes(100);
  WriteBytes("-plain", plain);
  CliResult r = RunCli({"encrypt", "--password-stdin", "--", "-plain", "-sealed"}, "abc\n");
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(ReadBytes("-sealed"), testing::XorWith(plain, 979899));

  r = RunCli({"burn", "--rounds", "0", "--", "-plain"});
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.out, "File successfully burned.\n");
  EXPECT_FALSE(std::filesystem::exists("-plain"));
}

TEST_F(CliTest, BurnOverwritesAndDeletesWithTheRoundsAsGiven) {
  for (const Args& args :
       {Args{"burn", "victim"}, Args{"burn", "--rounds", "2", "victim"},
        Args{"burn", "--rounds=$3", "victim"}, Args{"burn", "--rounds", " 0", "victim"}}) {
    SCOPED_TRACE(args[1]);
    WriteBytes("victim", testing::PatternBytes(1000));
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, "File successfully burned.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists("victim"));
  }
}

TEST_F(CliTest, VerboseShowsEachStatusTextOnceOnStandardError) {
  WriteBytes("plain", testing::PatternBytes(100));
  WriteBytes("victim", testing::PatternBytes(100));
  const struct {
    Args args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--verbose", "encrypt", "--password-stdin", "plain", "sealed"},
       "File successfully Encrypted\n",
       "Encrypting file...\nCleaning up Files...\nDone\n"},
      {{"decrypt", "--password-stdin", "sealed", "opened", "--verbose"},
       "File successfully decrypted\n",
       "Decrypting file...\nCleaning up Files...\nDone\n"},
      {{"burn", "--verbose", "victim"}, "File successfully burned.\n", "Burning File...\nDone\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.args, "abc\n");
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CliTest, FailuresReportOnStandardErrorAndChangeNothing) {
  const Bytes plain = testing::PatternBytes(300);
  const Bytes victim = testing::PatternBytes(200, 1);
  const std::string usage = "kelvane-cli: ";
  const struct {
    Args args;
    std::string stdinText;
    std::string err;
    int exitCode;
  } cases[] = {
      // The default error box after the file the failing operation touched: the input, the
      // output, the file to burn; names quoted as coreutils quotes them.
      {{"encrypt", "--password-stdin", "missing", "sealed"},
       "abc\n",
       usage + "missing: File not found.\n",
       1},
      {{"encrypt", "--password-stdin", "new\nline", "sealed"},
       "abc\n",
       usage + "'new'$'\\n''line': File not found.\n",
       1},
      {{"decrypt", "--password-stdin", "plain", "no-folder/opened"},
       "abc\n",
       usage + "no-folder/opened: Invalid filename.\n",
       1},
      {{"encrypt", "--password-stdin", "/dev/null", "sealed"},
       "abc\n",
       usage + "/dev/null is not a regular file.\n",
       1},
      {{"burn", "missing"}, "", usage + "missing: File not found.\n", 1},
      // The shell expands wildcards here: the program takes a "*" as a name.
      {{"burn", "*"}, "", usage + "'*': File not found.\n", 1},
      // The runs' own error boxes, and the conversion error of the round count: no file to name.
      {{"encrypt", "--password-stdin", "", "sealed"}, "abc\n", usage + Line(text::NoFiles), 1},
      {{"encrypt", "--password-stdin", "plain", "sealed"}, "\n", usage + Line(text::NoPassword), 1},
      {{"decrypt", "--password-stdin", "plain", "sealed"}, "", usage + Line(text::NoPassword), 1},
      {{"burn", "--rounds", "abc", "victim"},
       "",
       usage + "'abc' is not a valid integer value.\n",
       1},
      {{"burn", "--rounds=", "victim"}, "", usage + "'' is not a valid integer value.\n", 1},
      {{"burn", "--rounds", "-1", "victim"}, "", usage + Line(text::NegativeRounds), 1},
      {{"burn", ""}, "", usage + Line(text::NoFileToBurn), 1},
      // What is the same for every file of a batch is refused once, before any run.
      {{"burn", "--rounds", "abc", "victim", "plain"},
       "",
       usage + "'abc' is not a valid integer value.\n",
       1},
      {{"burn", "--rounds", "-1", "victim", "plain"}, "", usage + Line(text::NegativeRounds), 1},
      {{"encrypt", "--password-stdin", "-t", "sealed", "plain", "victim"},
       "\n",
       usage + Line(text::NoPassword),
       1},
      // Passwords the window would take otherwise, or not at all.
      {{"encrypt", "--password-stdin", "plain", "sealed"},
       "abcdefghij\n",
       usage + "the password can hold at most nine characters, not 10\n",
       2},
      {{"encrypt", "--password-stdin", "plain", "sealed"},
       std::string(5000, '\xE9') + "\n",
       usage + "the password can hold at most nine characters\n",
       2},
      {{"encrypt", "--password-stdin", "plain", "sealed"},
       "a\xE4\xB8\xAD\n",
       usage + "the password holds '\xE4\xB8\xAD' (U+4E2D), which has no Windows-1252 code\n",
       2},
      {{"encrypt", "--password-stdin", "plain", "sealed"},
       std::string("a\0b\n", 4),
       usage + "the password holds U+0000, which has no Windows-1252 code\n",
       2},
      {{"decrypt", "--password-stdin", "plain", "sealed"},
       "caf\xE9\n",
       usage + "the password is not valid UTF-8\n",
       2},
      {{"encrypt", "plain", "sealed"},
       "abc\n",
       usage + "no terminal to ask for the password on; give it with --password-stdin\n",
       2},
      // Standard input and output ('-') are for the strong format: a legacy run needs files.
      {{"encrypt", "--password-stdin", "-", "sealed"},
       "abc\n",
       usage +
           "the legacy format's encrypt works on a copy of a named file: '-' is only for encrypt "
           "--age, decrypt of age files and migrate\n" +
           kUsageHint,
       2},
      {{"decrypt", "--password-stdin", "plain", "-"},
       "abc\n",
       usage +
           "a legacy file is decrypted only from and to named files, as its run works on a copy: "
           "name them instead of '-'\n",
       2},
      {{"decrypt", "-i", "no.key", "-", "opened"},
       "legacy bytes",
       usage + "standard input is no age file; a legacy file is decrypted only from and to named "
               "files, as its run works on a copy: name them instead of '-'\n",
       2},
      // Usage errors.
      {{}, "", usage + "missing command\n" + kUsageHint, 2},
      {{"shred", "victim"}, "", usage + "unknown command 'shred'\n" + kUsageHint, 2},
      {{"encrypt", "plain"}, "", usage + "encrypt needs INPUT and OUTPUT\n" + kUsageHint, 2},
      {{"burn"}, "", usage + "burn needs FILE\n" + kUsageHint, 2},
      {{"encrypt", "plain", "sealed", "victim"},
       "",
       usage + "extra operand 'victim'\n" + kUsageHint,
       2},
      {{"decrypt", "-t", "."}, "", usage + "decrypt needs INPUT\n" + kUsageHint, 2},
      {{"encrypt", "plain", "-t"}, "", usage + "option '-t' needs a value\n" + kUsageHint, 2},
      {{"encrypt", "--target-directory=", "plain"},
       "",
       usage + "the target directory name is empty\n" + kUsageHint,
       2},
      {{"encrypt", "-t", ".", "--target-directory", ".", "plain"},
       "",
       usage + "multiple target directories given\n" + kUsageHint,
       2},
      {{"burn", "-t.", "victim"},
       "",
       usage + "option '-t' is only for encrypt, decrypt and migrate\n" + kUsageHint,
       2},
      {{"burn", "--target-directory", ".", "victim"},
       "",
       usage + "option '--target-directory' is only for encrypt, decrypt and migrate\n" +
           kUsageHint,
       2},
      {{"burn", "victim", "--rounds"},
       "",
       usage + "option '--rounds' needs a value\n" + kUsageHint,
       2},
      {{"encrypt", "--rounds", "3", "plain", "sealed"},
       "abc\n",
       usage + "option '--rounds' is only for burn, and migrate with --burn\n" + kUsageHint,
       2},
      {{"burn", "--password-stdin", "victim"},
       "abc\n",
       usage + "option '--password-stdin' is only for encrypt, decrypt and migrate\n" + kUsageHint,
       2},
      {{"encrypt", "--password", "abc", "plain", "sealed"},
       "",
       usage + "unknown option '--password'\n" + kUsageHint,
       2},
      {{"burn", "-f", "victim"}, "", usage + "unknown option '-f'\n" + kUsageHint, 2},
      {{"--verbose=yes", "burn", "victim"},
       "",
       usage + "option '--verbose' takes no value\n" + kUsageHint,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.stdinText));
    WriteBytes("plain", plain);
    WriteBytes("victim", victim);
    const CliResult r = RunCli(c.args, c.stdinText);
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadBytes("plain"), plain);
    EXPECT_EQ(ReadBytes("victim"), victim);
    EXPECT_FALSE(std::filesystem::exists("sealed"));
    EXPECT_FALSE(std::filesystem::exists("opened"));
    EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
  }
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  const std::string version = "kelvane-cli " KELVANE_VERSION "\n";
  const struct {
    Args args;
    std::string start;
  } cases[] = {
      {{"--help"}, "Usage: kelvane-cli encrypt "},
      {{"burn", "victim", "-h"}, "Usage: kelvane-cli encrypt "},
      {{"--version"}, version},
      {{"encrypt", "--version", "--bogus"}, version},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_TRUE(r.out.starts_with(c.start)) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(RunCli({"--version"}).out, version);
}

// The working copy holds the plain data: a run stopped by a signal must still wipe and delete it,
// and end by that signal.
TEST_F(CliTest, SignalDuringARunStopsItAndRemovesTheWorkingCopy) {
  const Bytes plain = testing::PatternBytes(100000);
  WriteBytes("plain", plain);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // With standard error held, the run waits at its first status text, its working copy made.
    CliProcess cli({"encrypt", "--password-stdin", "--verbose", "plain", "sealed"},
                   {.input = "abc\n", .stderrHeld = true});
    ASSERT_TRUE(WaitForHeldStatus(cli)) << Describe(cli.Finish());
    cli.Signal(signal);

    const CliResult r = cli.Finish();
    EXPECT_EQ(r.signal, signal) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Encrypting file...\n");
    EXPECT_FALSE(std::filesystem::exists("sealed"));  // a result only ever appears whole
    EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
  }
}

TEST_F(CliTest, ProgressLineShowsOnATerminalOnlyAndIsErasedBeforeOtherText) {
  WriteBytes("plain", testing::PatternBytes(4 << 20));
  for (const bool onTerminal : {true, false}) {
    SCOPED_TRACE(onTerminal ? "stderr on a terminal" : "stderr to a pipe");
    CliProcess cli({"encrypt", "--password-stdin", "--verbose", "plain", "sealed"},
                   {.input = "abc\n",
                    .terminal = onTerminal,
                    .stderrOnTerminal = onTerminal,
                    .stderrHeld = true});
    ASSERT_TRUE(WaitForUnnamedFiles(cli, 1)) << Describe(cli.Finish());
    // The line shows once a run has lasted a second; the run waits at its first status text
    // until Finish() reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    const CliResult r = cli.Finish();
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, "File successfully Encrypted\n");
    if (onTerminal) {
      // The status texts on lines of their own; between them the progress line, erased before
      // the next text.
      const std::string shown = cli.TerminalBytes();
      EXPECT_TRUE(shown.starts_with("Encrypting file...\r\n\rEncrypting file... ")) << shown;
      const std::size_t last = shown.rfind("%\x1b[K");
      ASSERT_NE(last, std::string::npos) << shown;
      // The wipe rounds count too: the line comes back under their status text.
      EXPECT_NE(shown.find("%\x1b[K\r\x1b[KCleaning up Files...\r\n\rCleaning up Files... "),
                std::string::npos)
          << shown;
      EXPECT_EQ(shown.substr(last), "%\x1b[K\r\x1b[KDone\r\n");
    } else {
      EXPECT_EQ(r.err, "Encrypting file...\nCleaning up Files...\nDone\n");
    }
  }
}

TEST_F(CliTest, TerminalAsksTwiceWithoutEcho) {
  const Bytes plain = testing::PatternBytes(3000);
  const std::string usage = "kelvane-cli: ";
  const struct {
    std::vector<std::string> typed;
    std::string shown;
    std::string out;
    std::string err;
    int exitCode;
  } cases[] = {
      {{"\xC3\xA9\xE2\x82\xAC"
        "x",
        "\xC3\xA9\xE2\x82\xAC"
        "x"},
       "Password: \nVerify Password: \n",
       "File successfully Encrypted\n",
       "",
       0},
      {{"abc", "abd"},
       "Password: \nVerify Password: \n",
       "",
       usage + Line(text::PasswordsDiffer),
       1},
      {{"", ""}, "Password: \nVerify Password: \n", "", usage + Line(text::NoPassword), 1},
      // Refused at once, before asking again.
      {{"abcdefghij"},
       "Password: \n",
       "",
       usage + "the password can hold at most nine characters, not 10\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed[0]);
    std::filesystem::remove("sealed");
    WriteBytes("plain", plain);
    CliProcess cli({"encrypt", "plain", "sealed"}, {.terminal = true});
    const char* prompts[] = {"Password: ", "Verify Password: "};
    for (std::size_t i = 0; i < c.typed.size(); ++i) {
      ASSERT_TRUE(cli.WaitForTerminal(prompts[i])) << cli.TerminalShown();
      EXPECT_EQ(cli.TerminalSettings().c_lflag & ECHO, 0u);
      cli.Type(c.typed[i] + "\n");
    }
    const CliResult r = cli.Finish();
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Nothing typed was shown; the prompts go to the terminal only.
    EXPECT_EQ(cli.TerminalShown(), c.shown);
    EXPECT_NE(cli.TerminalSettings().c_lflag & ECHO, 0u);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadBytes("sealed"), testing::XorWith(plain, 233128120));
    } else {
      EXPECT_FALSE(std::filesystem::exists("sealed"));
    }
  }
}

TEST_F(CliTest, CtrlCAtThePromptRestoresTheTerminal) {
  WriteBytes("plain", testing::PatternBytes(10));
  for (const char* before : {"Password: ", "Verify Password: "}) {
    SCOPED_TRACE(before);
    CliProcess cli({"decrypt", "plain", "opened"}, {.terminal = true});
    ASSERT_TRUE(cli.WaitForTerminal("Password: ")) << cli.TerminalShown();
    if (std::string_view(before) != "Password: ") {
      cli.Type("abc\n");
      ASSERT_TRUE(cli.WaitForTerminal(before)) << cli.TerminalShown();
    }
    cli.Type("ab\x03");  // the terminal's interrupt key
    const CliResult r = cli.Finish();
    EXPECT_EQ(r.signal, SIGINT) << Describe(r);
    EXPECT_NE(cli.TerminalSettings().c_lflag & ECHO, 0u);
    EXPECT_FALSE(std::filesystem::exists("opened"));
  }
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Runs started side by side in one folder, as `xargs -P` starts them, each with its own
// passwords of three groups: each gets its own working copy and result.
TEST_F(CliTest, RunsSideBySideInOneFolderEachGetTheirOwnResult) {
  const char* passwords[] = {"abcdefghi", "zyxwvutsr", "1234567", "Q!w@e#r$"};
  constexpr std::size_t kSize = 48 << 20;
  std::vector<std::unique_ptr<CliProcess>> runs;
  for (std::size_t i = 0; i < std::size(passwords); ++i) {
    WriteBytes("plain" + std::to_string(i),
               testing::PatternBytes(kSize, static_cast<std::uint32_t>(i)));
  }
  for (std::size_t i = 0; i < std::size(passwords); ++i) {
    runs.push_back(std::make_unique<CliProcess>(
        Args{"encrypt", "--password-stdin", "plain" + std::to_string(i),
             "sealed" + std::to_string(i)},
        CliProcess::Options{.input = std::string(passwords[i]) + "\n"}));
  }
  // They overlap: all are at work before the first is done.
  for (auto& run : runs) ASSERT_TRUE(WaitForUnnamedFiles(*run, 1));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CliResult r = runs[i]->Finish();
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, "File successfully Encrypted\n");
    EXPECT_EQ(ReadBytes("sealed" + std::to_string(i)),
              XorWithSeeds(testing::PatternBytes(kSize, static_cast<std::uint32_t>(i)),
                           PasswordSeeds(passwords[i])))
        << passwords[i];
  }
  EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
}

// Killed outright in the middle of its passes (a crash, a power cut, a forced quit), a run leaves
// no copy of the data and no half-made result, and an input it was replacing stays whole.
TEST_F(CliTest, ARunKilledMidwayLeavesNothingBehind) {
  const Bytes plain = testing::PatternBytes(64 << 20);
  std::filesystem::create_directory("data");
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "to another file");
    WriteBytes("data/plain", plain);
    CliProcess cli({"encrypt", "--password-stdin", "data/plain", inPlace ? "data/plain" : "sealed"},
                   {.input = "abcdefghi\n"});
    // Its working copy and its result both open: the passes have begun.
    ASSERT_TRUE(WaitForUnnamedFiles(cli, 2)) << Describe(cli.Finish());
    cli.Signal(SIGKILL);
    const CliResult r = cli.Finish();
    EXPECT_EQ(r.signal, SIGKILL) << Describe(r);
    EXPECT_EQ(testing::FilesIn("."), (std::vector<std::string>{"data"}));
    EXPECT_EQ(testing::FilesIn("data"), (std::vector<std::string>{"plain"}));
    EXPECT_TRUE(ReadBytes("data/plain") == plain);
  }
}

// The working copy is named by its folder, the current directory, when that cannot hold it.
TEST_F(CliTest, AWorkingCopyThatCannotBeMadeIsNamedByItsFolder) {
  WriteBytes("plain", testing::TextBytes(100));
  const std::string here = dir.Path().string();
  std::filesystem::create_directory("ro");
  // Root writes past permissions: for root, a read-only file system.
  std::optional<testing::ScopedTmpfs> readOnly;
  if (::geteuid() == 0) {
    readOnly.emplace(dir.Path() / "ro", 1 << 20);
    if (!readOnly->Mounted()) GTEST_SKIP() << readOnly->Reason();
    ASSERT_TRUE(readOnly->MakeReadOnly());
  } else {
    std::filesystem::permissions(
        "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  std::filesystem::current_path("ro");
  const CliResult r =
      RunCli({"encrypt", "--password-stdin", here + "/plain", here + "/sealed"}, "abc\n");
  std::filesystem::current_path(here);
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kelvane-cli: working copy in " + here + "/ro: File access denied.\n");
  EXPECT_FALSE(std::filesystem::exists("sealed"));
}

TEST_F(CliTest, BurnTakesEachFileInTurnAndNamesTheOneThatFails) {
  for (const char* name : {"one", "three", "-four"}) WriteBytes(name, testing::PatternBytes(1000));
  CliResult r = RunCli({"burn", "--rounds", "1", "one", "missing", "three", "--", "-four"});
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  EXPECT_EQ(r.out,
            "one: File successfully burned.\n"
            "three: File successfully burned.\n"
            "-four: File successfully burned.\n");
  EXPECT_EQ(r.err, "kelvane-cli: missing: File not found.\n");
  EXPECT_EQ(testing::FilesIn("."), std::vector<std::string>{});

  for (const char* name : {"one", "two"}) WriteBytes(name, testing::PatternBytes(1000));
  r = RunCli({"burn", "one", "two"});
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testing::FilesIn("."), std::vector<std::string>{});
}

TEST_F(CliTest, TargetDirectoryTakesEachInputUnderItsBaseName) {
  std::filesystem::create_directories("in/sub");
  const Bytes a = testing::TextBytes(5000);
  const Bytes b = testing::TextBytes(70000);
  WriteBytes("in/a.txt", a);
  WriteBytes("in/sub/b", b);
  // "abcdefg": the groups abc, def and g.
  const std::vector<std::int32_t> seeds = {979899, 100101102, 103};
  for (const Args& target : {Args{"-t", "sealed"}, Args{"--target-directory=sealed/"},
                             Args{"--target-directory", "sealed"}, Args{"-tsealed"}}) {
    SCOPED_TRACE(target[0]);
    std::filesystem::remove_all("sealed");
    std::filesystem::create_directory("sealed");
    Args args = {"encrypt", "--password-stdin"};
    args.insert(args.end(), target.begin(), target.end());
    args.insert(args.end(), {"in/a.txt", "missing", "in/sub/b"});
    const CliResult r = RunCli(args, "abcdefg\n");
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.out,
              "sealed/a.txt: File successfully Encrypted\n"
              "sealed/b: File successfully Encrypted\n");
    EXPECT_EQ(r.err, "kelvane-cli: missing: File not found.\n");
    EXPECT_EQ(testing::FilesIn("sealed"), (std::vector<std::string>{"a.txt", "b"}));
    EXPECT_EQ(ReadBytes("sealed/a.txt"), XorWithSeeds(a, seeds));
    EXPECT_EQ(ReadBytes("sealed/b"), XorWithSeeds(b, seeds));
  }

  // And back: one line of standard input is the password for all.
  std::filesystem::create_directory("opened");
  CliResult r = RunCli({"decrypt", "--password-stdin", "-t", "opened", "sealed/a.txt", "sealed/b"},
                       "abcdefg\n");
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "opened/a.txt: File successfully decrypted\n"
            "opened/b: File successfully decrypted\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes("opened/a.txt"), a);
  EXPECT_EQ(ReadBytes("opened/b"), b);

  // One input alone: its messages are those of the two-operand form.
  std::filesystem::remove("opened/b");
  r = RunCli({"decrypt", "--password-stdin", "-t", "opened", "sealed/b"}, "abcdefg\n");
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.out, "File successfully decrypted\n");
  EXPECT_EQ(ReadBytes("opened/b"), b);
  EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
}

TEST_F(CliTest, InputsSharingABaseNameAreRefusedBeforeAnyRun) {
  std::filesystem::create_directories("x");
  std::filesystem::create_directories("y");
  std::filesystem::create_directories("out");
  for (const char* name : {"a", "x/notes", "y/notes"}) WriteBytes(name, testing::TextBytes(100));
  const struct {
    Args inputs;
    std::string err;
  } cases[] = {
      {{"a", "x/notes", "y/notes"}, "x/notes and y/notes would both be written to out/notes"},
      {{"a", "x/../a"}, "a and x/../a would both be written to out/a"},
  };
  for (const auto& c : cases) {
    Args args = {"encrypt", "--password-stdin", "-t", "out"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const CliResult r = RunCli(args, "abc\n");
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelvane-cli: " + c.err + "\n");
    EXPECT_EQ(testing::FilesIn("out"), std::vector<std::string>{});
  }
}

// A target directory that holds an input would put the result in the input's place: refused
// before any run, however the folder is named, and the input stays as it was.
TEST_F(CliTest, ATargetDirectoryThatWouldWriteAnInputOverItselfIsRefused) {
  std::filesystem::create_directories("in/sub");
  const Bytes plain = testing::TextBytes(100);
  WriteBytes("in/a.txt", plain);
  WriteBytes("b.txt", plain);
  const struct {
    Args target;
    std::string err;
  } cases[] = {
      {{"-t", "in", "b.txt", "in/a.txt"}, "in/a.txt would be written over itself in in"},
      {{"-t", "./in/sub/..", "in/a.txt"}, "in/a.txt would be written over itself in ./in/sub/.."},
      {{"-t", ".", "b.txt"}, "b.txt would be written over itself in ."},
      {{"--target-directory=in/", "./in//a.txt"},
       "./in//a.txt would be written over itself in in/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    Args args = {"encrypt", "--password-stdin"};
    args.insert(args.end(), c.target.begin(), c.target.end());
    const CliResult r = RunCli(args, "abc\n");
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelvane-cli: " + c.err + "; choose another target directory\n");
    EXPECT_EQ(ReadBytes("in/a.txt"), plain);
    EXPECT_EQ(ReadBytes("b.txt"), plain);
  }
  EXPECT_EQ(testing::FilesIn("in"), (std::vector<std::string>{"a.txt", "sub"}));
}

// The format has no password check; a result that looks like noise is the sign of a wrong one.
TEST_F(CliTest, ADecryptThatLooksLikeNoiseWarnsAboutThePassword) {
  const std::string warning =
      "kelvane-cli: opened: warning: the result looks like random data; was the password right?\n";
  const struct {
    const char* kind;
    Bytes plain;
  } files[] = {
      {"text", testing::TextBytes(8192)},
      // Its stored member is noise: only its type tells it from a wrong decrypt.
      {"zip", testing::StoredZip("noise.bin", testing::ReferenceKeystream(4242, 8192))},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.kind);
    WriteBytes("plain", file.plain);
    CliResult r = RunCli({"encrypt", "--password-stdin", "plain", "sealed"}, "abc\n");
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.err, "");  // an encrypt's result is noise by design
    for (const auto& [password, warns] : {std::pair{"abc", false}, std::pair{"abd", true}}) {
      SCOPED_TRACE(password);
      r = RunCli({"decrypt", "--password-stdin", "sealed", "opened"}, std::string(password) + "\n");
      EXPECT_EQ(r.exitCode, 0) << Describe(r);
      EXPECT_EQ(r.out, "File successfully decrypted\n");
      EXPECT_EQ(r.err, warns ? warning : "");
      EXPECT_EQ(ReadBytes("opened") == file.plain, !warns);
    }
  }
}

// Ctrl-C stops the run at work as for one file; the runs after it are not started.
TEST_F(CliTest, SignalDuringABatchStopsItsRunAndStartsNoOther) {
  for (const char* name : {"a", "b"}) WriteBytes(name, testing::PatternBytes(100000));
  std::filesystem::create_directory("out");
  CliProcess cli({"encrypt", "--password-stdin", "--verbose", "-t", "out", "a", "b"},
                 {.input = "abc\n", .stderrHeld = true});
  ASSERT_TRUE(WaitForHeldStatus(cli)) << Describe(cli.Finish());
  cli.Signal(SIGINT);
  const CliResult r = cli.Finish();
  EXPECT_EQ(r.signal, SIGINT) << Describe(r);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Encrypting file...\n");
  EXPECT_EQ(testing::FilesIn("out"), std::vector<std::string>{});
  EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
}

TEST_F(CliTest, ProgressLineOfABatchShowsEachFilesPlace) {
  for (const char* name : {"a", "b"}) WriteBytes(name, testing::PatternBytes(4 << 20));
  std::filesystem::create_directory("out");
  CliProcess cli(
      {"encrypt", "--password-stdin", "--verbose", "-t", "out", "a", "b"},
      {.input = "abc\n", .terminal = true, .stderrOnTerminal = true, .stderrHeld = true});
  ASSERT_TRUE(WaitForUnnamedFiles(cli, 1)) << Describe(cli.Finish());
  // Past the second after which the line shows, for the rest of the batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const CliResult r = cli.Finish();
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.out, "out/a: File successfully Encrypted\nout/b: File successfully Encrypted\n");
  const std::string shown = cli.TerminalBytes();
  for (const char* line : {"\r[1/2] a: Encrypting file... ", "\r[2/2] b: Encrypting file... ",
                           "\r[2/2] b: Cleaning up Files... "}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }
}

// A new identity from keygen in `path`; its public key.
std::string NewIdentity(const std::string& path) {
  const CliResult r = RunCli({"keygen", "-o", path});
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  const std::string prefix = "Public key: ";
  if (!r.err.starts_with(prefix) || !r.err.ends_with("\n")) return {};
  return r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1);
}

// A file keygen would not replace is refused before its passphrase is asked: standard input,
// empty here, is never read.
TEST_F(CliTest, KeygenRefusesAnExistingFileBeforeItsPassphrase) {
  WriteBytes("taken.key", Bytes{'k'});
  const CliResult r = RunCli({"keygen", "--passphrase", "--password-stdin", "-o", "taken.key"}, "");
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  EXPECT_EQ(r.err, "kelvane-cli: taken.key: the file exists; a new identity replaces no file.\n");
  EXPECT_EQ(ReadBytes("taken.key"), Bytes{'k'});
}

// Whether a decrypt is of age or of the legacy format is told by its input alone: an output of
// the other kind is simply replaced.
TEST_F(CliTest, DecryptTellsAgeFromLegacyByItsInputAlone) {
  const Bytes plain = testing::TextBytes(3000);
  WriteBytes("plain", plain);
  const std::string recipient = NewIdentity("me.key");
  ASSERT_EQ(RunCli({"encrypt", "-r", recipient, "plain", "sealed.age"}).exitCode, 0);
  WriteBytes("sealed.enc", XorWithSeeds(plain, {979899}));  // "abc"
  const struct {
    Args args;
    std::string stdinText;
    const char* output;
  } cases[] = {
      {{"decrypt", "--password-stdin", "sealed.enc", "older.age"}, "abc\n", "older.age"},
      {{"decrypt", "-i", "me.key", "sealed.age", "older.enc"}, "", "older.enc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::filesystem::copy_file("sealed.age", "older.age",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file("sealed.enc", "older.enc",
                               std::filesystem::copy_options::overwrite_existing);
    const CliResult r = RunCli(c.args, c.stdinText);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(c.output), plain);
  }
  // An input that cannot be read is no legacy file either: its run tells why, and no file is
  // named "-".
  const CliResult r = RunCli({"decrypt", "-i", "me.key", "missing", "-"});
  EXPECT_EQ(r.exitCode, 1) << Describe(r);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kelvane-cli: missing: File not found.\n");
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// Each legacy file goes into the target directory under its base name with ".age" added.
TEST_F(CliTest, MigrateIntoATargetDirectoryAddsAgeToEachBaseName) {
  std::filesystem::create_directories("in/sub");
  std::filesystem::create_directory("moved");
  const Bytes a = testing::TextBytes(3000);
  const Bytes b = testing::TextBytes(70000);
  WriteBytes("in/a.enc", XorWithSeeds(a, {979899}));  // "abc"
  WriteBytes("in/sub/b", XorWithSeeds(b, {979899}));
  const std::string recipient = NewIdentity("me.key");
  CliResult r = RunCli(
      {"migrate", "--password-stdin", "-r", recipient, "-t", "moved", "in/a.enc", "in/sub/b"},
      "abc\n");
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(testing::FilesIn("moved"), (std::vector<std::string>{"a.enc.age", "b.age"}));
  EXPECT_EQ(testing::FilesIn("in"), (std::vector<std::string>{"a.enc", "sub"}));
  std::filesystem::create_directory("opened");
  r = RunCli({"decrypt", "-i", "me.key", "-t", "opened", "moved/a.enc.age", "moved/b.age"});
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(ReadBytes("opened/a.enc.age"), a);
  EXPECT_EQ(ReadBytes("opened/b.age"), b);
}

// A run waiting for standard input, or for standard output's reader to take more, is stopped by
// a signal there and then, as any other run, and leaves no output.
TEST_F(CliTest, SignalWhileAStreamWaitsStopsTheRun) {
  const std::string recipient = NewIdentity("me.key");
  WriteBytes("plain", testing::PatternBytes(4 << 20));
  ASSERT_EQ(RunCli({"encrypt", "-r", recipient, "plain", "sealed.age"}).exitCode, 0);
  const struct {
    Args args;
    const char* output;
    std::vector<SystemCallOn> waits;
  } cases[] = {
      // Standard input stays open with nothing more on it, once its first bytes are sealed.
      {{"encrypt", "-r", recipient, "-", "out.age"},
       "out.age",
       {{SYS_read, "0x0"}, {SYS_ppoll, ""}}},
      // Standard output is a pipe no one reads till the end: a write fills it, then waits.
      {{"decrypt", "-i", "me.key", "sealed.age", "-"},
       nullptr,
       {{SYS_write, "0x1"}, {SYS_ppoll, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CliProcess cli(c.args,
                   {.input = "the first bytes", .inputStaysOpen = true, .outputUnread = true});
    ASSERT_TRUE(c.output == nullptr || WaitForUnnamedFiles(cli, 1)) << Describe(cli.Finish());
    ASSERT_TRUE(WaitForSystemCall(cli, c.waits)) << Describe(cli.Finish());
    cli.Signal(SIGINT);
    const CliResult r = cli.Finish();
    EXPECT_EQ(r.signal, SIGINT) << Describe(r);
    EXPECT_EQ(r.err, "");
    if (c.output != nullptr) {
      EXPECT_FALSE(std::filesystem::exists(c.output));
    }
  }
  EXPECT_EQ(LeftoverFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvane
