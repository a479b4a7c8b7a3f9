#pragma once

#include <string>
#include <string_view>

#include "text/path_name.h"

namespace kelvane {

// How this system spells paths, for the functions of text/path_name.h.
PathStyle SystemPathStyle();

// What two names that this system takes for the same file share: the name itself, or on Windows,
// where letter case does not tell files apart, the name in capitals.
std::string NameKey(std::string_view name);

}  // namespace kelvane
