/*
 * Reports the POSIX path style and keys names by their unchanged bytes, so case counts.
 */
#include "platform/path_style.h"

namespace kelvane {

PathStyle SystemPathStyle() { return PathStyle::Posix; }

std::string NameKey(std::string_view name) { return std::string(name); }

}  // namespace kelvane
