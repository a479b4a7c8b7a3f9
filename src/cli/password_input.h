#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace kelvane::cli {

// One line of the descriptor without its line end ("\n" or "\r\n"), or all that comes before the
// end of the input. Throws std::system_error when reading fails.
std::string ReadLine(int fd);

// Why the window would refuse this password (in UTF-8) in the code page, or nothing if it takes
// it. The window cuts a password at nine bytes as it is typed, so a longer one from the console is
// refused rather than cut, which would encrypt with a password the user never chose.
std::optional<std::string> PasswordProblem(std::string_view password, int codePage);

// The controlling terminal, for asking the password with echo off.
class Terminal {
 public:
  // Nothing when the process has no controlling terminal.
  static std::optional<Terminal> Open();

  Terminal(Terminal&& other) noexcept = default;
  Terminal& operator=(Terminal&&) = delete;

  // Shows the prompt and reads one line without echo. The terminal is set back as it was before
  // this returns and before a signal (Ctrl-C) ends the program; after a stop (Ctrl-Z) it asks
  // again. Throws std::system_error when reading fails.
  std::string AskHidden(std::string_view prompt);

 private:
  explicit Terminal(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;
};

}  // namespace kelvane::cli
