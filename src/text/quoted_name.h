#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// A file name as it stands before ": " in a message, quoted the way coreutils quotes names (its
// shell-escape style): a plain name as it is; one a shell would take apart in single quotes, or in
// double quotes when only a single quote is special; control characters, bytes that are no UTF-8
// and C1 controls as $'\n' or $'\ooo', so that no name can break a line, move the cursor or pass
// for the rest of the message.
std::string ShellQuotedName(std::string_view name);

// The same, as the command prompt's users expect: in double quotes where cmd.exe would take the
// name apart, control characters and bytes that are no UTF-8 shown as "?".
std::string CommandPromptQuotedName(std::string_view name);

}  // namespace kelvane
