#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/io_error.h"

namespace kelvane::cli {

// Far more than any password the runs take; a longer line is refused as too long all the same,
// without holding all of it.
inline constexpr std::size_t MaxPasswordLine = 1024;

// Why the window would refuse this password (in UTF-8) in the code page, or nothing if it takes
// it. The window cuts a password at nine bytes as it is typed, so a longer one from the console is
// refused rather than cut, which would encrypt with a password the user never chose.
std::optional<std::string> PasswordProblem(std::string_view password, int codePage);

// Asks for passwords on the terminal, unseen, or with --password-stdin reads them from the lines of
// standard input, where an entry asked again is the first one.
class PasswordAsker {
 public:
  explicit PasswordAsker(bool fromStdin)
      : fromStdin_(fromStdin), terminal_(fromStdin ? std::nullopt : Terminal::Open()) {}
  // Whether there is anything to ask on: without --password-stdin, a terminal.
  bool Usable() const { return fromStdin_ || terminal_.has_value(); }
  // From the terminal, or the next line of standard input.
  std::string Ask(const char* prompt, std::size_t longest) {
    return terminal_ ? terminal_->AskHidden(prompt, longest) : ReadStandardInputLine(longest);
  }
  std::string Again(const char* prompt, const std::string& first, std::size_t longest) {
    return terminal_ ? terminal_->AskHidden(prompt, longest) : first;
  }

 private:
  bool fromStdin_;
  std::optional<Terminal> terminal_;
};

// Why the passwords cannot be asked for, when the asker is not usable.
inline constexpr const char* NoTerminalToAskOn =
    "no terminal to ask for the password on; give it with --password-stdin";

// Why a password could not be read, as the system tells it.
std::string UnreadablePassword(const IoError& error);

}  // namespace kelvane::cli
