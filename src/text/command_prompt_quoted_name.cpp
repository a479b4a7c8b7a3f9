// Names as a Windows user quotes them at the command prompt: in double quotes where the prompt
// would take them apart, and never with a character that could break the line.

#include <optional>

#include "text/quoted_name.h"
#include "text/utf8.h"

namespace kelvane {

std::string CommandPromptQuotedName(std::string_view name) {
  if (name.empty()) return "\"\"";
  std::string shown;
  bool quote = false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    const std::optional<char32_t> character = DecodeUtf8(name, i);
    if (!character || *character < 0x20 || (*character >= 0x7F && *character < 0xA0)) {
      // No Windows name holds these: a stand-in shows where one was.
      shown += '?';
      quote = true;
      if (!character) ++i;
      continue;
    }
    const char c = static_cast<char>(*character);
    // The colon, past a drive's, so the name cannot pass for the end of the prefix.
    if (*character < 0x80 &&
        (std::string_view(" &()[]{}^=;!'+,`~%").find(c) != std::string_view::npos ||
         (c == ':' && start != 1))) {
      quote = true;
    }
    shown += name.substr(start, i - start);
  }
  return quote ? '"' + shown + '"' : shown;
}

}  // namespace kelvane
