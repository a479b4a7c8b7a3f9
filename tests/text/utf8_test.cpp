#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane {
namespace {

TEST(Utf8, DecodesOneCharacterOrNoneAndLeavesThePlaceOnARefusal) {
  const struct {
    std::string text;
    std::optional<char32_t> character;
    std::size_t next;  // where the next character starts; 0 after a refusal
  } cases[] = {
      {"a", U'a', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xD0\xBF!", 0x043F, 2},     // п, then more
      {"\xE2\x82\xAC", 0x20AC, 3},  // €
      {"\xEF\xBF\xBF", 0xFFFF, 3},  // the last of the Basic Multilingual Plane
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // past U+10FFFF
      {"\xC0\xAF", std::nullopt, 0},          // overlong "/"
      {"\xE0\x80\xAF", std::nullopt, 0},      // overlong "/"
      {"\xF0\x80\x80\xAF", std::nullopt, 0},  // overlong "/"
      {"\xED\xA0\x80", std::nullopt, 0},      // a surrogate
      {"\xE2\x82", std::nullopt, 0},          // cut short
      {"\xE2(\xAC", std::nullopt, 0},         // no continuation byte
      {"\x80", std::nullopt, 0},              // a continuation byte first
      {"\xF8\x88\x80\x80\x80", std::nullopt, 0},
      {"\xFF", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(c.text, pos), c.character) << testing::PrintToString(c.text);
    EXPECT_EQ(pos, c.next) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Each character's bytes read back as that character, at every length's edges.
TEST(Utf8, EncodesWhatItDecodes) {
  for (const char32_t character :
       {0x41u, 0x7Fu, 0x80u, 0xEBu, 0x7FFu, 0x800u, 0x20ACu, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
    const std::string bytes = EncodeUtf8(character);
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(bytes, pos), character) << static_cast<unsigned>(character);
    EXPECT_EQ(pos, bytes.size());
  }
  EXPECT_EQ(EncodeUtf8(0xEB), "\xC3\xAB");
}

}  // namespace
}  // namespace kelvane
