#include "cipher/password_seeds.h"

#include <string>

#include "platform/secrets.h"

namespace kelvane {

std::vector<std::int32_t> PasswordSeeds(std::string_view password) {
  std::vector<std::int32_t> seeds;
  if (password.empty() || password.size() > MaxPasswordLength) return seeds;
  seeds.reserve((password.size() + 2) / 3);  // grown once: no copy is left behind unwiped
  for (std::size_t start = 0; start < password.size(); start += 3) {
    std::string digits;
    for (const char c : password.substr(start, 3)) {
      digits += std::to_string(static_cast<unsigned char>(c));
    }
    // At most nine digits: always fits a signed 32-bit seed.
    seeds.push_back(static_cast<std::int32_t>(std::stol(digits)));
    WipeString(digits);  // the password's codes, written out
  }
  return seeds;
}

}  // namespace kelvane
