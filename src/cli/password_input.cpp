#include "cli/password_input.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>
#include <variant>

#include "cipher/password_rule.h"
#include "platform/code_page.h"
#include "platform/secrets.h"
#include "platform/utf8.h"

namespace kelvane::cli {
namespace {

// Far more than any password the runs take; a longer line is refused as too long all the same,
// without holding all of it.
constexpr std::size_t kMaxLine = 1024;

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void OnPromptSignal(int signal) { caughtSignal = signal; }

// Appends bytes up to the line end; false when the line is complete or the input ended.
bool TakeByte(std::string& line, char byte) {
  if (byte == '\n') return false;
  if (line.size() <= kMaxLine) line.push_back(byte);
  return true;
}

void DropCarriageReturn(std::string& line, bool sawLineEnd) {
  if (sawLineEnd && !line.empty() && line.back() == '\r') line.pop_back();
}

std::string Describe(std::string_view text, std::size_t start, std::size_t end, char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp == 0) return code;  // nothing to show
  return "'" + std::string(text.substr(start, end - start)) + "' (" + code + ")";
}

// Installs the prompt's handlers for its life, except for signals the program was started to
// ignore.
class PromptSignals {
 public:
  PromptSignals() {
    caughtSignal = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction action {};
      action.sa_handler = OnPromptSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = 0;  // no restart: the read must give up to let the terminal be restored
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      installed_[i] =
          previous_[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
  }
  ~PromptSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  PromptSignals(const PromptSignals&) = delete;
  PromptSignals& operator=(const PromptSignals&) = delete;

 private:
  static constexpr std::array<int, 7> kSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                                  SIGTSTP, SIGTTIN, SIGTTOU};
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> installed_{};
};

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

std::string ReadLine(int fd) {
  std::string line;
  line.reserve(kMaxLine + 1);  // never moved while it grows: no copy is left behind
  char byte;
  for (;;) {
    // One byte at a time, so nothing after the line is taken from a shared input.
    const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, &byte, 1); });
    if (n < 0) throw std::system_error(errno, std::generic_category());
    if (n == 0) return line;
    if (!TakeByte(line, byte)) {
      DropCarriageReturn(line, true);
      return line;
    }
  }
}

std::optional<std::string> PasswordProblem(std::string_view password, int codePage) {
  // Cut when read: its end is lost, and with it the count.
  if (password.size() > kMaxLine) return "the password can hold at most nine characters";
  auto checked = CheckPassword(password, codePage);
  if (auto* codes = std::get_if<std::string>(&checked)) WipeString(*codes);
  const auto* fault = std::get_if<PasswordFault>(&checked);
  // An empty one is the run's to refuse, with its own message.
  if (fault == nullptr || *fault == PasswordFault::Empty) return std::nullopt;
  CodePageEncoder encoder(codePage);
  std::size_t bytes = 0;
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < password.size(); ++characters) {
    const std::size_t start = pos;
    const std::optional<char32_t> cp = DecodeUtf8(password, pos);
    if (!cp) return "the password is not valid UTF-8";
    std::optional<std::string> encoded = encoder.Encode(*cp);
    if (!encoded) {
      return "the password holds " + Describe(password, start, pos, *cp) +
             ", which has no Windows-" + std::to_string(codePage) + " code";
    }
    bytes += encoded->size();
    WipeString(*encoded);
  }
  if (bytes == characters) {
    return "the password can hold at most nine characters, not " + std::to_string(bytes);
  }
  // Counted as the window counts it, where a double-byte character takes two of the nine.
  return "the password can hold at most nine bytes in code page " + std::to_string(codePage) +
         ", where some characters take two; it has " + std::to_string(bytes);
}

std::optional<Terminal> Terminal::Open() {
  Descriptor fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return std::nullopt;
  return Terminal(std::move(fd));
}

std::string Terminal::AskHidden(std::string_view prompt) {
  for (;;) {
    std::string line;
    line.reserve(kMaxLine + 1);  // never moved while it grows: no copy is left behind
    int error = 0;
    int caught = 0;
    {
      PromptSignals signals;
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
        if (!TakeByte(line, byte)) {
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
      // Ends or stops the program as the signal would have without the prompt; after a stop
      // the program goes on here and asks again.
      ::kill(::getpid(), caught);
      continue;
    }
    if (error != 0) throw std::system_error(error, std::generic_category());
    return line;
  }
}

}  // namespace kelvane::cli
