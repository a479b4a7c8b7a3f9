#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cipher/password_rule.h"

namespace kelvane {

// One seed per group of three characters, in group order: the characters' Windows-1252 codes
// written in decimal and joined ("abc" gives 979899). Empty for no password or more than nine
// characters. `password` holds the codes, one byte a character.
std::vector<std::int32_t> PasswordSeeds(std::string_view password);

}  // namespace kelvane
