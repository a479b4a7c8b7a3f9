#pragma once

#include "text/path_name.h"

namespace kelvane {

// How this system spells paths, for the functions of text/path_name.h.
PathStyle SystemPathStyle();

}  // namespace kelvane
