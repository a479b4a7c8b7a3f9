#pragma once

#include <string>
#include <vector>

namespace kelvane {

// The files the system matches to `pattern`, whose last name holds "*" or "?", as a Windows
// console program expands a wildcard: each named by the pattern's folder as typed and its own
// name, "." and ".." aside, in the order of the names without regard to case. Throws
// UnmatchedPattern when none matches, IoError when the folder cannot be listed.
std::vector<std::string> MatchingFiles(const std::string& pattern);

}  // namespace kelvane
