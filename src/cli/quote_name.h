#pragma once

#include <string>
#include <string_view>

namespace kelvane::cli {

// A file name as it stands before ": " in a message, quoted as the system's users quote names. On
// Windows: in double quotes where the command prompt would take it apart, control characters
// shown as "?". Elsewhere, the way coreutils quotes names there (its shell-escape style): a plain name as it is; one a shell would take apart in single
// quotes, or in double quotes when only a single quote is special; control characters, bytes that
// are no UTF-8 and C1 controls as $'\n' or $'\ooo', so that no name can break a line, move the
// cursor or pass for the rest of the message.
std::string QuoteName(std::string_view name);

}  // namespace kelvane::cli
