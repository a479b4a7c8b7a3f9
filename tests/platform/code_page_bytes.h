// What the tests of the code pages share, on every system.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page_encoder.h"
#include "text/utf8.h"

namespace kelvane::testing {

inline std::string Hex(const std::optional<std::string>& bytes) {
  if (!bytes) return "refused";
  std::string hex;
  char digits[3];
  for (const char c : *bytes) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// The one character `utf8` holds, as `encoder` writes it.
inline std::optional<std::string> EncodeCharacter(CodePageEncoder& encoder, std::string_view utf8) {
  std::size_t pos = 0;
  const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
  if (!character || pos != utf8.size()) ADD_FAILURE() << "not one character: " << utf8;
  return encoder.Encode(character.value_or(0));
}

}  // namespace kelvane::testing
