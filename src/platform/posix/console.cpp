#include "platform/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <span>
#include <system_error>

#include "platform/posix/system_call.h"
#include "platform/secrets.h"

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
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR && caughtSignal == 0) continue;
      return;  // a prompt that cannot be shown does not stop the reading
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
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
    const ssize_t n = RetryOnInterrupt([&] { return ::read(STDIN_FILENO, &byte, 1); });
    if (n < 0) throw std::system_error(errno, std::generic_category());
    if (n == 0) return line;
    if (!TakeByte(line, byte, longest)) {
      DropCarriageReturn(line, true);
      return line;
    }
  }
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<Terminal> Terminal::Open() {
  Descriptor fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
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
      termios saved{};
      const bool settable = ::tcgetattr(fd_.Get(), &saved) == 0;
      if (settable) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        // Flushed: what was typed ahead was shown, so it is not taken as the password.
        while (::tcsetattr(fd_.Get(), TCSAFLUSH, &quiet) != 0 && errno == EINTR &&
               caughtSignal == 0) {
        }
      }
      if (caughtSignal == 0) WriteAll(fd_.Get(), prompt);
      bool sawLineEnd = false;
      char byte;
      // Not simply retried when interrupted: a signal at the prompt must end the reading.
      while (caughtSignal == 0) {
        const ssize_t n = ::read(fd_.Get(), &byte, 1);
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
      if (settable) ::tcsetattr(fd_.Get(), TCSADRAIN, &saved);
      // The Enter the terminal did not echo, or a clean line after Ctrl-C.
      WriteAll(fd_.Get(), "\n");
      DropCarriageReturn(line, sawLineEnd);
    }  // the former handlers are back
    if (caught != 0) {
      WipeString(line);
      // After a stop the program goes on here and asks again.
      ActAsSignal(caught);
      continue;
    }
    if (error != 0) throw std::system_error(error, std::generic_category());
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
    ::sigaction(signals[i], nullptr, &saved_->previous[i]);
    saved_->installed[i] =
        saved_->previous[i].sa_handler != SIG_IGN && ::sigaction(signals[i], &action, nullptr) == 0;
  }
}

CaughtSignals::~CaughtSignals() {
  const std::span<const int> signals = SignalsOf(set_);
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (saved_->installed[i]) ::sigaction(signals[i], &saved_->previous[i], nullptr);
  }
  stopFlag = previousStop_;
}

int CaughtSignals::Caught() { return caughtSignal; }

void ActAsSignal(int signal) { ::kill(::getpid(), signal); }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), signal);
  std::_Exit(128 + signal);  // not reached for the signals this is used with
}

}  // namespace kelvane
