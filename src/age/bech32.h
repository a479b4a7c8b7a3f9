#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::age {

// Bech32 (BIP 173) as age uses it: no limit on the length of the data part.

// The lowercase encoding of `bytes` under the human-readable part `hrp` (which must be
// lowercase); the caller uppercases it where the whole string is to be uppercase.
std::string EncodeBech32(std::string_view hrp, std::span<const std::uint8_t> bytes);

struct Bech32Data {
  std::string hrp;  // lowercase
  std::vector<std::uint8_t> bytes;
};

// All lowercase or all uppercase, a valid checksum, and whole bytes (padding bits zero).
std::optional<Bech32Data> DecodeBech32(std::string_view text);

}  // namespace kelvane::age
