#include "support/posix/cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace kelvane::testing {

std::string Describe(const CliResult& r) {
  return "exit " + std::to_string(r.exitCode) + ", signal " + std::to_string(r.signal) +
         "\nstdout: " + r.out + "\nstderr: " + r.err;
}
namespace {

// Only against a hang: no test waits this long when the program works.
constexpr auto kPatience = std::chrono::seconds(60);

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Appends what is there to read; false at the end of the input.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  into.append(buffer, static_cast<std::size_t>(n));
  return n > 0;
}

// Writes to `fd` until it would wait; returns how much.
std::size_t Fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(512, 'x');
  std::size_t total = 0;
  for (ssize_t n; (n = ::write(fd, chunk.data(), chunk.size())) > 0;) {
    total += static_cast<std::size_t>(n);
  }
  ::fcntl(fd, F_SETFL, flags);  // the program shares this open file: it must wait, not fail
  return total;
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const Options& options)
    : outputUnread_(options.outputUnread) {
  std::vector<std::string> argvStrings{KELVANE_CLI_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LC_CTYPE=") &&
        !entry.starts_with("LANG=")) {
      environment.emplace_back(entry);
    }
  }
  if (options.locale) environment.push_back("LANG=" + *options.locale);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int in[2] = {-1, -1}, out[2], err[2];
  if (options.input) Pipe(in);
  Pipe(out);
  if (!options.stderrOnTerminal) Pipe(err);
  if (options.terminal) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  }
  if (options.stderrHeld && options.stderrOnTerminal) {
    if (::tcflow(slave_, TCOOFF) != 0) Fail("tcflow");
    terminalStopped_ = true;
  } else if (options.stderrHeld) {
    errFiller_ = Fill(err[1]);
  }

  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    ::setsid();
    if (options.terminal && ::ioctl(slave_, TIOCSCTTY, 0) != 0) ::_exit(126);
    const int input = options.input ? in[0] : ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(options.stderrOnTerminal ? slave_ : err[1], STDERR_FILENO);
    // As a user's shell starts it: no signal ignored or blocked from the test runner.
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
      ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.coreLimit) {
      const rlimit limit{*options.coreLimit, *options.coreLimit};
      if (::setrlimit(RLIMIT_CORE, &limit) != 0) ::_exit(125);
    }
    if (options.user) {
      // Opened as the test's user: the folders on the way to the build need not be open to the
      // other one.
      const int program = ::open(argv[0], O_PATH | O_CLOEXEC);
      if (program < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
          ::setuid(*options.user) != 0) {
        ::_exit(125);
      }
      ::fexecve(program, argv.data(), envp.data());
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  ::close(out[1]);
  out_ = out[0];
  if (!options.stderrOnTerminal) {
    ::close(err[1]);
    err_ = err[0];
  }
  if (options.input) {
    ::close(in[0]);
    // The program may end before reading it all: that must not end the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::string_view rest = *options.input;
    while (!rest.empty()) {
      const ssize_t n = ::write(in[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    std::signal(SIGPIPE, previous);
    if (options.inputStaysOpen) {
      in_ = in[1];
    } else {
      ::close(in[1]);
    }
  }
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {in_, out_, err_, master_, slave_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool CliProcess::ReadTerminal(int timeoutMs) {
  pollfd poller{master_, POLLIN, 0};
  if (::poll(&poller, 1, timeoutMs) <= 0) return false;
  const std::size_t before = shown_.size();
  Drain(master_, shown_);
  return shown_.size() > before;
}

std::string CliProcess::TerminalShown() const {
  std::string text;
  for (const char c : shown_) {
    if (c != '\r') text.push_back(c);
  }
  return text;
}

bool CliProcess::WaitForTerminal(std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!TerminalShown().ends_with(text)) {
    if (MillisecondsLeft(deadline) == 0 || !Running()) return false;
    ReadTerminal(std::min(MillisecondsLeft(deadline), 100));
  }
  return true;
}

void CliProcess::Type(std::string_view keys) {
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    Fail("typing on the terminal");
  }
}

termios CliProcess::TerminalSettings() const {
  termios settings{};
  if (::tcgetattr(slave_, &settings) != 0) Fail("tcgetattr");
  return settings;
}

bool CliProcess::Running() const {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// Never with no process of its own: a pid of -1 would signal every process there is.
void CliProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

CliResult CliProcess::Finish() {
  if (terminalStopped_) ::tcflow(slave_, TCOON);
  CliResult result;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  bool outOpen = true, errOpen = err_ >= 0;
  if (outputUnread_) {
    while (Running() && MillisecondsLeft(deadline) > 0) {
      pollfd poller{errOpen ? err_ : -1, POLLIN, 0};
      if (::poll(&poller, 1, std::min(MillisecondsLeft(deadline), 10)) > 0) {
        errOpen = Drain(err_, result.err);
      }
    }
    if (Running()) ::kill(pid_, SIGKILL);  // hung: the status tells
  }
  while ((outOpen || errOpen) && MillisecondsLeft(deadline) > 0) {
    pollfd pollers[3] = {
        {outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}, {master_, POLLIN, 0}};
    if (::poll(pollers, master_ >= 0 ? 3 : 2, MillisecondsLeft(deadline)) <= 0) continue;
    if (pollers[0].revents != 0) outOpen = Drain(out_, result.out);
    if (pollers[1].revents != 0) errOpen = Drain(err_, result.err);
    if (master_ >= 0 && pollers[2].revents != 0) ReadTerminal(0);
  }
  if (outOpen || errOpen) ::kill(pid_, SIGKILL);  // hung: the status tells
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (master_ >= 0) {
    while (ReadTerminal(0)) {
    }
  }
  result.err.erase(0, errFiller_);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

CliResult RunCli(const std::vector<std::string>& args, std::optional<std::string> input) {
  CliProcess process(args, {.input = std::move(input), .terminal = false});
  return process.Finish();
}

CliResult RunCli(const std::vector<std::string>& args, const CliProcess::Options& options) {
  CliProcess process(args, options);
  return process.Finish();
}

}  // namespace kelvane::testing
