#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// How a system spells paths: POSIX separates names by "/" alone; Windows by "\" and "/", and a
// drive ("C:") may open a path.
enum class PathStyle { Posix, Windows };

// The last name of `path`, trailing separators aside: "b" for "a/b/" (and on Windows for "a\b",
// "C:b" and "C:\a\b"); "/" (or "\") for a path of separators alone; "" for "" or a drive alone.
std::string BaseName(std::string_view path, PathStyle style);

// `name` in the folder `directory`, as the user would have typed it: joined by the separator the
// folder is typed with, else by the one of `typedAlongside` (the path the name came from), else by
// the system's own; never a second separator, and none after a drive alone ("C:").
std::string JoinPath(std::string_view directory, std::string_view name, PathStyle style,
                     std::string_view typedAlongside = {});

}  // namespace kelvane
