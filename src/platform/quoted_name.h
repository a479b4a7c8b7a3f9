#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// A file name before ": " in a message, quoted as this system's users quote names.
std::string QuoteName(std::string_view name);

}  // namespace kelvane
