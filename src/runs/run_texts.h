#pragma once

namespace kelvane::text {

// The status text every run ends on, whatever it did.
inline constexpr const char* Done = "Done";

}  // namespace kelvane::text
