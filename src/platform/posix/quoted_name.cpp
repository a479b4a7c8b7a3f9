/*
 * Hands the name unchanged to ShellQuotedName, so messages follow shell quoting.
 */
#include "platform/quoted_name.h"

#include "text/quoted_name.h"

namespace kelvane {

std::string QuoteName(std::string_view name) { return ShellQuotedName(name); }

}  // namespace kelvane
