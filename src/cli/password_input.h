#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::cli {

// Far more than any password the runs take; a longer line is refused as too long all the same,
// without holding all of it.
inline constexpr std::size_t MaxPasswordLine = 1024;

// Why the window would refuse this password (in UTF-8) in the code page, or nothing if it takes
// it. The window cuts a password at nine bytes as it is typed, so a longer one from the console is
// refused rather than cut, which would encrypt with a password the user never chose.
std::optional<std::string> PasswordProblem(std::string_view password, int codePage);

}  // namespace kelvane::cli
