#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::age {

// Standard base64 (RFC 4648, section 4). The header uses it without padding; the armor with it.
std::string EncodeBase64(std::span<const std::uint8_t> bytes, bool padded = false);

// Only the canonical encoding is taken: unused bits zero, no characters outside the alphabet,
// and '=' padding exactly where `padded` asks for it. Nothing for anything else.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, bool padded = false);

}  // namespace kelvane::age
