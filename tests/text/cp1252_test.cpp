#include "text/cp1252.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(Cp1252, EncodesEveryCharacterOfTheSet) {
  EXPECT_EQ(Utf8ToCp1252("abc"), "abc");
  EXPECT_EQ(Utf8ToCp1252("\xC3\xA9"), "\xE9");      // é
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80");  // €
  EXPECT_EQ(Utf8ToCp1252("\xC5\xB8"), "\x9F");      // Ÿ
  EXPECT_EQ(Utf8ToCp1252("\xC3\xBF"), "\xFF");      // ÿ
  EXPECT_EQ(Utf8ToCp1252("\xC2\xA0"), "\xA0");      // no-break space
  EXPECT_EQ(Utf8ToCp1252("\xC2\x81"), "\x81");      // undefined in the set: kept as itself
  for (char32_t c = 1; c < 0x100; ++c) {
    if (c >= 0x80 && c < 0xA0 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) {
      EXPECT_FALSE(Cp1252Code(c)) << std::hex << static_cast<unsigned>(c);
    } else {
      EXPECT_EQ(Cp1252Code(c), static_cast<unsigned char>(c));
    }
  }
}

TEST(Cp1252, RefusesWhatItCannotEncode) {
  const char* cases[] = {
      "\xE4\xB8\xAD",      // a CJK character
      "\xF0\x9F\x98\x80",  // an emoji
      "a\xC3",             // cut short
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xFF",
  };
  for (const char* text : cases) EXPECT_FALSE(Utf8ToCp1252(text)) << text;
  EXPECT_FALSE(Utf8ToCp1252(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace kelvane
