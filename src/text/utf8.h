#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// One character of UTF-8 at `pos`, advancing `pos` past it; nothing, with `pos` unchanged, for a
// sequence that is not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF among
// them). The one decoder for every password and text the programs take.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// The UTF-8 bytes of one character (U+0000 to U+10FFFF, no surrogate).
std::string EncodeUtf8(char32_t character);

}  // namespace kelvane
