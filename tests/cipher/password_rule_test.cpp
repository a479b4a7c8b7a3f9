#include "cipher/password_rule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "cipher/cipher_runs.h"
#include "platform/code_page_encoder.h"

namespace kelvane {
namespace {

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (const char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// Nine bytes in the code page, not nine characters and not nine bytes of UTF-8.
TEST(PasswordRule, LengthIsCountedInTheCodePagesBytes) {
  const struct {
    int codePage;
    const char* password;
    std::optional<std::size_t> bytes;  // nothing: too long
  } cases[] = {
      {1252, "abcdefghi", 9},
      {1252, "abcdefghij", std::nullopt},
      {1252, "ééééééééé", 9},  // eighteen bytes of UTF-8
      {1252, "éééééééééé", std::nullopt},
      {1251, "пароль", 6},
      {1251, "парольпар", 9},
      {1251, "парольпаро", std::nullopt},
      {1253, "κωδικόςαβ", 9},
      {932, "漢字漢字a", 9},
      {932, "漢字漢字漢", std::nullopt},  // ten bytes
      {932, "ｱｲｳｴｵｶｷｸｹ", 9},              // half-width katakana take one byte each
      {936, "汉字汉字a", 9},
      {936, "汉字汉字汉", std::nullopt},
      {949, "한국어한a", 9},
      {949, "한국어한국", std::nullopt},
      {950, "漢字漢字a", 9},
      {950, "漢字漢字漢", std::nullopt},
      {1258, "e\xCC\x81", 2},  // a letter and a tone mark
  };
  for (const auto& c : cases) {
    const auto checked = CheckPassword(c.password, c.codePage);
    if (c.bytes) {
      ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.codePage << " " << c.password;
      EXPECT_EQ(std::get<std::string>(checked).size(), *c.bytes) << c.password;
    } else {
      ASSERT_TRUE(std::holds_alternative<PasswordFault>(checked))
          << c.codePage << " " << c.password;
      EXPECT_EQ(std::get<PasswordFault>(checked), PasswordFault::TooLong) << c.password;
    }
  }
}

TEST(PasswordRule, CharactersOutsideTheCodePageAndEmptyPasswordsAreRefused) {
  const struct {
    int codePage;
    const char* password;
    PasswordFault fault;
  } cases[] = {
      {1252, "", PasswordFault::Empty},
      {932, "", PasswordFault::Empty},
      {1252, "пароль", PasswordFault::NotInCodePage},
      {1251, "passé", PasswordFault::NotInCodePage},
      {1251, "pass\xFF", PasswordFault::NotInCodePage},  // not UTF-8
      {936, "비밀", PasswordFault::NotInCodePage},       // Hangul
      // A character it cannot take is told before the length.
      {1251, "abcdefghijé", PasswordFault::NotInCodePage},
  };
  for (const auto& c : cases) {
    const auto checked = CheckPassword(c.password, c.codePage);
    ASSERT_TRUE(std::holds_alternative<PasswordFault>(checked)) << c.codePage << " " << c.password;
    EXPECT_EQ(std::get<PasswordFault>(checked), c.fault) << c.codePage << " " << c.password;
  }
}

// Every character in turn, where it stands in the text and its bytes; a byte that is no UTF-8 is
// one character without codes, so the scan goes on past it.
TEST(PasswordRule, ScanReadsEachCharacterInTheCodePage) {
  CodePageEncoder japanese(932);
  std::vector<std::string> seen;
  ScanPassword("a\xE6\xBC\xA2\xFF\xC3\xA9\xEF\xBD\xB1", japanese, [&](const PasswordCharacter& c) {
    char line[64];
    std::snprintf(line, sizeof line, "%zu-%zu U+%04X %zu", c.start, c.end,
                  static_cast<unsigned>(c.character.value_or(0)), c.codes.size());
    seen.push_back(line + (c.codes.empty() ? "" : " " + Hex(c.codes)));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0-1 U+0061 1 61", "1-4 U+6F22 2 8ABF", "4-5 U+0000 0",
                                            "5-7 U+00E9 0", "7-10 U+FF71 1 B1"}));
}

// The nine bytes, counted one way for every front end.
TEST(PasswordRule, ACharacterFitsWhileTheNineBytesHoldIt) {
  EXPECT_TRUE(FitsInPassword(0, 1));
  EXPECT_TRUE(FitsInPassword(8, 1));
  EXPECT_TRUE(FitsInPassword(7, 2));
  EXPECT_FALSE(FitsInPassword(8, 2));
  EXPECT_FALSE(FitsInPassword(9, 1));
  EXPECT_FALSE(FitsInPassword(0, 0));  // a character the code page lacks never fits
}

TEST(PasswordRule, RefusalNamesTheCodePage) {
  EXPECT_STREQ(PasswordCharactersText(1252), text::PasswordCharacters);
  EXPECT_STREQ(PasswordCharactersText(1251),
               "Error: The password can hold only characters of the Windows-1251 character set");
  EXPECT_EQ(PasswordRefusal("\xE4\xB8\xAD", "\xE4\xB8\xAD", 1251),
            std::optional<const char*>(PasswordCharactersText(1251)));
  std::string codes;
  EXPECT_EQ(PasswordRefusal("\xE4\xB8\xAD", "\xE4\xB8\xAD", 950, &codes), std::nullopt);
  EXPECT_EQ(codes, "\xA4\xA4");  // 中 in Big5
}

}  // namespace
}  // namespace kelvane
