#include "platform/path_style.h"

namespace kelvane {

PathStyle SystemPathStyle() { return PathStyle::Windows; }

}  // namespace kelvane
