#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::testing {

struct CliResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
};

// How a run ended, for a failing check's message.
std::string Describe(const CliResult& r);

// The built kelvane-cli, run in the current directory in a session of its own: it has no
// controlling terminal unless it gets the test's pseudo-terminal, so a terminal the tests were
// started from is never asked. Standard input is the given text, or /dev/null.
class CliProcess {
 public:
  struct Options {
    std::optional<std::string> input = std::nullopt;
    // Standard input stays open after `input` until the end: a read of more waits.
    bool inputStaysOpen = false;
    // Standard output is read only once the program has ended: a write that fills it waits.
    bool outputUnread = false;
    bool terminal = false;
    bool stderrOnTerminal = false;  // with terminal
    // The program's first write to standard error waits until Finish(): a pipe starts full
    // (the filling is left out of what Finish() tells), a terminal starts with its output
    // stopped, as by Ctrl-S.
    bool stderrHeld = false;
    // LANG, for the password's code page; LC_ALL and LC_CTYPE are always left out, and so is
    // LANG without this, so the tests run alike whatever language they were started in.
    std::optional<std::string> locale = std::nullopt;
    // The user the program runs as (the test must be root to give another), and its core file
    // size limit, soft and hard.
    std::optional<uid_t> user = std::nullopt;
    std::optional<rlim_t> coreLimit = std::nullopt;
  };

  CliProcess(const std::vector<std::string>& args, const Options& options);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads the terminal until what it has shown ends with `text`; false if that never comes.
  bool WaitForTerminal(std::string_view text);
  // What the terminal has shown so far, without carriage returns (it adds them to line ends).
  std::string TerminalShown() const;
  // All it has shown.
  const std::string& TerminalBytes() const { return shown_; }
  void Type(std::string_view keys);
  termios TerminalSettings() const;
  bool Running() const;
  pid_t Pid() const { return pid_; }
  void Signal(int signal);
  // Waits for the end, with all it wrote.
  CliResult Finish();

 private:
  // Whether it read anything.
  bool ReadTerminal(int timeoutMs);

  pid_t pid_ = -1;
  std::size_t errFiller_ = 0;
  bool terminalStopped_ = false;
  bool outputUnread_ = false;
  int in_ = -1;  // kept open with inputStaysOpen
  int out_ = -1;
  int err_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open, so the terminal's settings can be read after the end
  std::string shown_;
};

CliResult RunCli(const std::vector<std::string>& args,
                 std::optional<std::string> input = std::nullopt);
CliResult RunCli(const std::vector<std::string>& args, const CliProcess::Options& options);

}  // namespace kelvane::testing
