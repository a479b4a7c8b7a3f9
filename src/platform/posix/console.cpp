#include "platform/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <span>

#include "platform/posix/system_call.h"
#include "platform/secrets.h"
#include "platform/standard_streams.h"

namespace kelvane {
namespace {

volatile std::sig_atomic_t caughtSignal = 0;
// Lock-free, so that the handler may read it.
std::atomic<std::atomic<std::uint8_t>*> stopFlag = nullptr;
static_assert(std::atomic<std::atomic<std::uint8_t>*>::is_always_lock_free);

extern "C" void OnCaughtSignal(int signal) {
  caughtSignal = signal;
  if (std::atomic<std::uint8_t>* stop = stopFlag.load()) stop->store(1, std::memory_order_relaxed);
}

// How the seam names what the console's calls work on.
const std::string kTerminal = "/dev/tty";
const std::string kStandardInput = StandardInputName;
const std::string kStandardError = "standard error";
const std::string kStandardOutput = "standard output";
const std::string kNoPath;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

std::span<const int> SignalsOf(SignalSet set) {
  if (set == SignalSet::Stop) return kStopSignals;
  return kPromptSignals;
}

// Appends bytes up to the line end; false when the line is complete.
bool TakeByte(std::string& line, char byte, std::size_t longest) {
  if (byte == '\n') return false;
  if (line.size() <= longest) line.push_back(byte);
  return true;
}

void DropCarriageReturn(std::string& line, bool sawLineEnd) {
  if (sawLineEnd && !line.empty() && line.back() == '\r') line.pop_back();
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = SystemCallOnce(
        FileOp::Write, kTerminal, fd,
        [&](std::size_t allowed) { return ::write(fd, text.data(), allowed); }, text.size());
    if (n < 0) {
      if (errno == EINTR && caughtSignal == 0) continue;
      return;  // a prompt that cannot be shown does not stop the reading
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool IsTerminal(int fd, const std::string& name) {
  return SystemCall(FileOp::TerminalMode, name, fd, [&] { return ::isatty(fd) == 1 ? 0 : -1; }) ==
         0;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv,
                                              const std::function<bool(std::string_view)>&) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// A terminal here takes UTF-8 as it is.
void PrepareConsoleOutput() {}

bool PrepareLineRedraw() { return true; }

void RestoreConsole() {}

std::string ReadStandardInputLine(std::size_t longest) {
  std::string line;
  line.reserve(longest + 1);  // never moved while it grows: no copy of a password is left behind
  char byte;
  for (;;) {
    // One byte at a time, so nothing after the line is taken from a shared input.
    const ssize_t n = SystemCall(
        FileOp::Read, kStandardInput, STDIN_FILENO,
        [&](std::size_t) { return ::read(STDIN_FILENO, &byte, 1); }, 1);
    if (n < 0) ThrowIoError(errno, kStandardInput);
    if (n == 0) return line;
    if (!TakeByte(line, byte, longest)) {
      DropCarriageReturn(line, true);
      return line;
    }
  }
}

bool StandardErrorIsTerminal() { return IsTerminal(STDERR_FILENO, kStandardError); }

bool StandardOutputIsTerminal() { return IsTerminal(STDOUT_FILENO, kStandardOutput); }

std::optional<Terminal> Terminal::Open() {
  Descriptor fd(SystemCall(FileOp::Open, kTerminal, -1, [] {
    return ::open(kTerminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }));
  if (!fd.Valid()) return std::nullopt;
  return Terminal(std::move(fd));
}

std::string Terminal::AskHidden(std::string_view prompt, std::size_t longest) {
  for (;;) {
    std::string line;
    line.reserve(longest + 1);  // never moved while it grows: no copy of a password is left behind
    int error = 0;
    int caught = 0;
    {
      CaughtSignals signals(SignalSet::Prompt, false);
      const int fd = fd_.Get();
      termios saved{};
      const bool settable = SystemCall(FileOp::TerminalMode, kTerminal, fd,
                                       [&] { return ::tcgetattr(fd, &saved); }) == 0;
      if (settable) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        // Flushed: what was typed ahead was shown, so it is not taken as the password.
        while (SystemCallOnce(FileOp::TerminalMode, kTerminal, fd,
                              [&] { return ::tcsetattr(fd, TCSAFLUSH, &quiet); }) != 0 &&
               errno == EINTR && caughtSignal == 0) {
        }
      }
      if (caughtSignal == 0) WriteAll(fd, prompt);
      bool sawLineEnd = false;
      char byte;
      // Not simply retried when interrupted: a signal at the prompt must end the reading.
      while (caughtSignal == 0) {
        const ssize_t n = SystemCallOnce(
            FileOp::Read, kTerminal, fd, [&](std::size_t) { return ::read(fd, &byte, 1); }, 1);
        if (n < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (n == 0) break;
        if (!TakeByte(line, byte, longest)) {
          sawLineEnd = true;
          break;
        }
      }
      caught = caughtSignal;
      // Nothing more to do where the terminal refuses: the reading is over either way.
      if (settable) {
        (void)SystemCall(FileOp::TerminalMode, kTerminal, fd,
                         [&] { return ::tcsetattr(fd, TCSADRAIN, &saved); });
      }
      // The Enter the terminal did not echo, or a clean line after Ctrl-C.
      WriteAll(fd, "\n");
      DropCarriageReturn(line, sawLineEnd);
    }  // the former handlers are back
    if (caught != 0) {
      WipeString(line);
      // After a stop the program goes on here and asks again.
      ActAsSignal(caught);
      continue;
    }
    if (error != 0) ThrowIoError(error, kTerminal);
    return line;
  }
}

struct CaughtSignals::Saved {
  static constexpr std::size_t kMost = std::size(kPromptSignals);
  std::array<struct sigaction, kMost> previous{};
  std::array<bool, kMost> installed{};
};

CaughtSignals::CaughtSignals(SignalSet set, bool restart, std::atomic<std::uint8_t>* stop)
    : set_(set), saved_(std::make_unique<Saved>()), previousStop_(stopFlag.load()) {
  caughtSignal = 0;
  stopFlag = stop;
  struct sigaction action {};
  action.sa_handler = OnCaughtSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  const std::span<const int> signals = SignalsOf(set);
  for (std::size_t i = 0; i < signals.size(); ++i) {
    // A handler that cannot be told is not replaced: it could not be set back.
    const auto change = [&](const struct sigaction* to, struct sigaction* from) {
      return SystemCall(FileOp::Signals, kNoPath, -1,
                        [&] { return ::sigaction(signals[i], to, from); }) == 0;
    };
    saved_->installed[i] = change(nullptr, &saved_->previous[i]) &&
                           saved_->previous[i].sa_handler != SIG_IGN && change(&action, nullptr);
  }
}

CaughtSignals::~CaughtSignals() {
  const std::span<const int> signals = SignalsOf(set_);
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (saved_->installed[i]) {
      (void)SystemCall(FileOp::Signals, kNoPath, -1,
                       [&] { return ::sigaction(signals[i], &saved_->previous[i], nullptr); });
    }
  }
  stopFlag = previousStop_;
}

int CaughtSignals::Caught() { return caughtSignal; }

void ActAsSignal(int signal) {
  (void)SystemCall(FileOp::Signals, kNoPath, -1, [&] { return ::kill(::getpid(), signal); });
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Whatever fails on the way, the program ends below.
  (void)SystemCall(FileOp::Signals, kNoPath, -1,
                   [&] { return ::sigaction(signal, &action, nullptr); });
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  (void)SystemCall(FileOp::Signals, kNoPath, -1,
                   [&] { return ::sigprocmask(SIG_UNBLOCK, &only, nullptr); });
  ActAsSignal(signal);
  std::_Exit(128 + signal);  // not reached for the signals this is used with
}

}  // namespace kelvane
