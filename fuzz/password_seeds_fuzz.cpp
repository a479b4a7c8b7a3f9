// Checks the password seeds against the joined decimal codes, read as a whole number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cipher/password_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string password(reinterpret_cast<const char*>(data), size);
  std::vector<std::int32_t> expected;
  if (size >= 1 && size <= 9) {
    for (std::size_t start = 0; start < size; start += 3) {
      std::string digits;
      for (std::size_t i = start; i < start + 3 && i < size; ++i) digits += std::to_string(data[i]);
      const unsigned long long seed = std::stoull(digits);
      if (seed > INT32_MAX) std::abort();  // nine digits at most: it always fits
      expected.push_back(static_cast<std::int32_t>(seed));
    }
  }
  if (kelvane::PasswordSeeds(password) != expected) std::abort();
  return 0;
}
