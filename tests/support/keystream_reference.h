#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/password_seeds.h"
#include "text/cp1252.h"

namespace kelvane::testing {

// The keystream written out from the generator's definition, independent of the code under test:
// step the state, then take its top eight bits.
inline std::vector<std::uint8_t> ReferenceKeystream(std::int32_t seed, std::size_t count) {
  std::uint32_t state = static_cast<std::uint32_t>(seed);
  std::vector<std::uint8_t> values(count);
  for (auto& v : values) {
    state = state * 0x08088405u + 1u;
    v = static_cast<std::uint8_t>(state >> 24);
  }
  return values;
}

inline std::vector<std::uint8_t> XorWith(std::vector<std::uint8_t> data, std::int32_t seed) {
  const auto keys = ReferenceKeystream(seed, data.size());
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= keys[i];
  return data;
}

// What an encrypt run makes of `plain` with the password typed as `utf8Password`: one pass per
// group of its Windows-1252 codes.
inline std::vector<std::uint8_t> Encrypted(std::vector<std::uint8_t> plain,
                                           const std::string& utf8Password) {
  for (const std::int32_t seed : PasswordSeeds(*Utf8ToCp1252(utf8Password))) {
    plain = XorWith(std::move(plain), seed);
  }
  return plain;
}

}  // namespace kelvane::testing
