#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/path_name.h"

namespace kelvane {

// One argument of a Windows command line, and whether any of it stood in quotes: a console
// program there expands the wildcards of unquoted arguments only.
struct CommandLineWord {
  std::string text;
  bool quoted = false;
  bool operator==(const CommandLineWord&) const = default;
};

// A Windows command line taken apart as CommandLineToArgvW does (the program's name by its own
// rule, then quotes, doubled quotes and backslashes before quotes), the program's name first.
std::vector<CommandLineWord> SplitWindowsCommandLine(std::string_view commandLine);

// Where the last name of `path` begins when it holds a wildcard ("*" or "?"), which a Windows
// console program expands; nothing when it holds none.
std::optional<std::size_t> WildcardNameStart(std::string_view path);

// Which of `words` (the arguments after the program's name) stand for the files their wildcards
// match: the unquoted ones with a wildcard in their last name, except an option ("-..." before
// "--") and the value that follows an option for which `valueFollows` holds, such as a mask.
std::vector<bool> PatternWords(const std::vector<CommandLineWord>& words,
                               const std::function<bool(std::string_view)>& valueFollows);

// The first of the file names `operands` that holds a wildcard in its last name where paths are
// Windows' (`style`): no file there has such a name, so it is a pattern that quotes kept from
// being expanded. Nothing on POSIX, where it is a name like any other.
std::optional<std::string> UnexpandedPattern(const std::vector<std::string>& operands,
                                             PathStyle style);

}  // namespace kelvane
