// kelvane-cli with passwords in Windows' other code pages, and with its secrets kept from core
// dumps.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/posix/cli_process.h"
#include "support/reference_cipher.h"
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
using Args = std::vector<std::string>;

class CodePageCliTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

// A password in each code page, written by the encrypting machine's language (a locale of that
// language here) or named with --code-page, against the file format worked out by Python.
TEST_F(CodePageCliTest, PasswordsInEachCodePageGiveTheReferenceFile) {
  const struct {
    int codePage;
    const char* locale;
    const char* password;
  } cases[] = {
      {874, "th_TH.UTF-8", "รหัสผ่าน"},   {1250, "pl_PL.UTF-8", "zażółć"},
      {1251, "ru_RU.UTF-8", "пароль"},  {1252, "pt_BR.UTF-8", "déjà€"},
      {1253, "el_GR.UTF-8", "κωδικός"}, {1254, "tr_TR.UTF-8", "şifreğİ"},
      {1255, "he_IL.UTF-8", "סיסמה"},   {1256, "ar_EG.UTF-8", "كلمةسر"},
      {1257, "lt_LT.UTF-8", "ąčęėįšų"}, {1258, "vi_VN.UTF-8", "ưđơ₫ăâ"},
      {932, "ja_JP.UTF-8", "暗号ｱa"},   {936, "zh_CN.UTF-8", "密码口令"},
      {949, "ko_KR.UTF-8", "비밀번호"}, {950, "zh_TW.UTF-8", "密碼€"},
  };
  // Text, so that a right decrypt draws no warning.
  const auto plain = testing::TextBytes(5000);
  WriteBytes("plain", plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + c.password);
    testing::ReferenceEncrypt(c.codePage, c.password, "plain", "expected");
    const auto expected = ReadBytes("expected");
    ASSERT_NE(expected, plain);
    const std::string input = std::string(c.password) + "\n";

    CliResult r = RunCli({"encrypt", "--password-stdin", "--code-page", std::to_string(c.codePage),
                          "plain", "named"},
                         {.input = input});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(ReadBytes("named"), expected);

    r = RunCli({"encrypt", "--password-stdin", "plain", "by-language"},
               {.input = input, .locale = c.locale});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(ReadBytes("by-language"), expected);

    r = RunCli({"decrypt", "--password-stdin", "--code-page=" + std::to_string(c.codePage),
                "expected", "opened"},
               {.input = input});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes("opened"), plain);
  }
}

// The look-alike that a Windows-1252 reading of the same bytes gives opens a Windows-1251 file:
// the seeds are made of bytes, whichever characters they stood for.
TEST_F(CodePageCliTest, TheSameBytesInAnotherCodePageOpenTheFile) {
  const auto plain = testing::TextBytes(3000);
  WriteBytes("plain", plain);
  CliResult r = RunCli({"encrypt", "--password-stdin", "plain", "sealed"},
                       {.input = "пароль\n", .locale = "ru_RU.UTF-8"});
  ASSERT_EQ(r.exitCode, 0) << Describe(r);
  r = RunCli({"decrypt", "--password-stdin", "sealed", "opened"}, {.input = "ïàðîëü\n"});
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(ReadBytes("opened"), plain);
}

TEST_F(CodePageCliTest, PasswordsAreRefusedInTheCodePagesTerms) {
  WriteBytes("plain", testing::TextBytes(100));
  const std::string usage = "kelvane-cli: ";
  const struct {
    Args options;
    const char* locale;
    const char* password;
    int exitCode;
    std::string err;
  } cases[] = {
      {{}, nullptr, "ééééééééé", 0, ""},
      {{"--code-page", "932"}, nullptr, "漢字漢字a", 0, ""},
      {{}, "ja_JP.UTF-8", "漢字漢字a", 0, ""},
      {{"--code-page", "932"},
       nullptr,
       "漢字漢字漢",
       2,
       usage + "the password can hold at most nine bytes in code page 932, where some "
               "characters take two; it has 10\n"},
      {{},
       "ru_RU.UTF-8",
       "парольпаро",
       2,
       usage + "the password can hold at most nine characters, not 10\n"},
      {{},
       nullptr,
       "пароль",
       2,
       usage + "the password holds '\xD0\xBF' (U+043F), which has no Windows-1252 code\n"},
      {{"--code-page", "1253"},
       "ru_RU.UTF-8",
       "пароль",
       2,
       usage + "the password holds '\xD0\xBF' (U+043F), which has no Windows-1253 code\n"},
      {{"--code-page", "1258"},
       nullptr,
       "mật",
       2,
       usage + "the password holds '\xE1\xBA\xAD' (U+1EAD), which has no Windows-1258 code\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    Args args = {"encrypt", "--password-stdin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"plain", "sealed"});
    CliProcess::Options options{.input = std::string(c.password) + "\n"};
    if (c.locale != nullptr) options.locale = c.locale;
    const CliResult r = RunCli(args, options);
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CodePageCliTest, UnknownCodePagesAreRefusedWithTheKnownOnes) {
  const std::string hint = "Try 'kelvane-cli --help' for more information.\n";
  const std::string list =
      "choose one of 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 932, 936, 949, "
      "950\n";
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"encrypt", "--code-page", "866", "a", "b"},
       "kelvane-cli: unknown code page '866'; " + list + hint},
      {{"decrypt", "--code-page=utf-8", "a", "b"},
       "kelvane-cli: unknown code page 'utf-8'; " + list + hint},
      {{"decrypt", "--code-page=", "a", "b"}, "kelvane-cli: unknown code page ''; " + list + hint},
      {{"decrypt", "--code-page", "-1251", "a", "b"},
       "kelvane-cli: unknown code page '-1251'; " + list + hint},
      {{"decrypt", "a", "b", "--code-page"},
       "kelvane-cli: option '--code-page' needs a value\n" + hint},
      {{"burn", "--code-page", "1251", "a"},
       "kelvane-cli: option '--code-page' is only for the legacy format's encrypt, decrypt, "
       "migrate and recover\n" +
           hint},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  const CliResult help = RunCli({"--help"});
  EXPECT_NE(help.out.find("--code-page N"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--code-page 1251"), std::string::npos) << help.out;
}

// A password typed right but read in another code page than the encrypting machine's gives noise
// too: the warning says which code page was used, and how to choose one.
TEST_F(CodePageCliTest, TheWarningAfterANoisyDecryptTellsTheCodePage) {
  WriteBytes("plain", testing::TextBytes(8192));
  ASSERT_EQ(RunCli({"encrypt", "--password-stdin", "plain", "sealed"}, "abc\n").exitCode, 0);
  const std::string start =
      "kelvane-cli: opened: warning: the result looks like random data; was the password right";
  const struct {
    Args options;
    const char* locale;
    std::string warning;
  } cases[] = {
      {{"--code-page", "1251"},
       "ru_RU.UTF-8",
       start + ", and code page 1251 the one of the machine that encrypted the file?\n"},
      {{},
       "ru_RU.UTF-8",
       start + "? It was read in code page 1251, chosen from your language setting; for a file "
               "encrypted on Windows set to another language, give that machine's code page "
               "with --code-page\n"},
      {{}, nullptr, start + "?\n"},  // no language set: nothing was chosen
  };
  for (const auto& c : cases) {
    Args args = {"decrypt", "--password-stdin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"sealed", "opened"});
    CliProcess::Options options{.input = "abd\n"};
    if (c.locale != nullptr) options.locale = c.locale;
    const CliResult r = RunCli(args, options);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.err, c.warning);
  }
}

// The owner of the files in /proc/PID (not of the folder itself): the process's user while it is
// dumpable, root once it is not.
uid_t ProcOwner(pid_t pid) {
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) != 0) {
    return static_cast<uid_t>(-1);
  }
  return st.st_uid;
}

std::string ProcLine(pid_t pid, const std::string& file, const std::string& start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start)) return line;
  }
  return "";
}

// Neither a core file nor a core handler gets the password it holds, and no other process of the
// user can read its memory. Seen from outside, while it waits for the password.
TEST_F(CodePageCliTest, ARunningProgramCannotDumpItsMemory) {
  // Not root, or the test could not tell: root owns a root process's /proc entries either way.
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  const std::optional<uid_t> switchTo =
      ::geteuid() == 0 ? std::optional<uid_t>(user) : std::nullopt;
  struct stat program {};
  if (switchTo && (::stat(KELVANE_CLI_PATH, &program) != 0 || (program.st_mode & S_IXOTH) == 0)) {
    GTEST_SKIP() << "the built program cannot be run by another user";
  }
  // A core limit the program must lower itself.
  rlimit limit{};
  ::getrlimit(RLIMIT_CORE, &limit);
  const rlim_t start = ::geteuid() == 0 ? rlim_t{1} << 20 : limit.rlim_max;
  if (start == 0) GTEST_SKIP() << "the core file size is limited to 0 already";

  // The method is sound here: another program of that user, dumpable as any is after it starts,
  // owns its /proc entries.
  const pid_t control = ::fork();
  ASSERT_GE(control, 0);
  if (control == 0) {
    if (switchTo && (::setgid(*switchTo) != 0 || ::setuid(*switchTo) != 0)) ::_exit(1);
    ::execl("/bin/sleep", "sleep", "60", nullptr);
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ProcLine(control, "comm", "") != "sleep" && std::chrono::steady_clock::now() < deadline) {
    ::usleep(1000);
  }
  const uid_t controlOwner = ProcOwner(control);
  ::kill(control, SIGKILL);
  ::waitpid(control, nullptr, 0);
  ASSERT_EQ(controlOwner, user);

  CliProcess cli({"encrypt", "plain", "sealed"},
                 {.terminal = true, .user = switchTo, .coreLimit = start});
  ASSERT_TRUE(cli.WaitForTerminal("Password: ")) << cli.TerminalShown();
  std::istringstream limits(ProcLine(cli.Pid(), "limits", "Max core file size"));
  std::string max, core, file, size, soft, hard;
  limits >> max >> core >> file >> size >> soft >> hard;
  EXPECT_EQ(soft, "0");
  EXPECT_EQ(hard, "0");
  EXPECT_NE(ProcLine(cli.Pid(), "status", "Uid:").find('\t' + std::to_string(user) + '\t'),
            std::string::npos);
  EXPECT_EQ(ProcOwner(cli.Pid()), 0u);
  cli.Signal(SIGTERM);
  cli.Finish();
}

}  // namespace
}  // namespace kelvane
