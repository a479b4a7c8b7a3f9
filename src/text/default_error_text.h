#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// The text of the default error box for an error no handler caught: the message, with a full
// stop added when its last character sorts after "." (byte by byte, as the original runtime
// compares).
std::string DefaultErrorText(std::string_view message);

}  // namespace kelvane
