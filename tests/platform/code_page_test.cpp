#include "text/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/code_page_bytes.h"
#include "platform/code_page_encoder.h"
#include "platform/machine_code_page.h"

namespace kelvane {
namespace {

using testing::EncodeCharacter;
using testing::Hex;

// Where Windows' own conversion without best fit (WideCharToMultiByte with WC_NO_BEST_FIT_CHARS)
// differs from glibc's iconv, Python's codecs or both.
TEST(CodePage, CharactersAsWindowsWritesThem) {
  const struct {
    int codePage;
    char32_t character;
    std::optional<std::string> bytes;
  } cases[] = {
      // Bytes the code page leaves undefined stand for the C1 controls of the same number.
      {874, 0x0081, "\x81"},
      {1250, 0x0098, "\x98"},
      {1251, 0x0098, "\x98"},
      {1251, 0x0081, std::nullopt},  // 0x81 is "Ѓ" there
      {1253, 0x009F, "\x9F"},
      {1255, 0x0081, "\x81"},
      {1257, 0x008A, "\x8A"},
      {1258, 0x009E, "\x9E"},
      {932, 0x0080, "\x80"},
      {949, 0x0080, "\x80"},
      {936, 0x0081, std::nullopt},  // a lead byte there
      // Characters glibc lacks or writes elsewhere.
      {1255, 0x05BA, "\xCA"},
      {950, 0x2550, "\xF9\xF9"},
      {950, 0x256A, "\xF9\xEA"},
      // Python lacks it or writes another of the duplicates.
      {936, 0x20AC, "\x80"},
      {932, 0x2170, "\xFA\x40"},  // small roman numeral one
      // glibc writes these, Windows refuses them: a letter and a combining mark in place of one
      // character, or bytes that read back as another character.
      {1258, 0x1EBF, std::nullopt},  // ế
      {1258, 0x00C3, std::nullopt},  // Ã
      {1255, 0xFB2A, std::nullopt},  // shin with shin dot
      {932, 0x00A5, std::nullopt},   // ¥, which glibc writes as "\"
      {932, 0x301C, std::nullopt},   // wave dash, which glibc writes as "～"
      {950, 0x30A2, std::nullopt},   // ア, which Python writes
      // Private use is refused everywhere, though Windows maps it to user-defined characters.
      {932, 0xE000, std::nullopt},
      {874, 0xF8C1, std::nullopt},
      {1252, 0xE000, std::nullopt},
      {1252, 0x0000, std::nullopt},
      {1251, 0x0000, std::nullopt},
  };
  for (const auto& c : cases) {
    CodePageEncoder encoder(c.codePage);
    EXPECT_EQ(Hex(encoder.Encode(c.character)), Hex(c.bytes))
        << c.codePage << " U+" << std::hex << static_cast<unsigned>(c.character);
  }
}

TEST(CodePage, OnlyWindowsAnsiCodePagesAreTaken) {
  for (const int codePage : AnsiCodePages) {
    EXPECT_TRUE(IsAnsiCodePage(codePage));
    EXPECT_NO_THROW(CodePageEncoder{codePage});
  }
  for (const int codePage : {0, 437, 850, 866, 1200, 1259, 65001}) {
    EXPECT_FALSE(IsAnsiCodePage(codePage)) << codePage;
    EXPECT_THROW(CodePageEncoder{codePage}, std::invalid_argument) << codePage;
  }
  // Double-byte just where the conversion writes some character in two bytes.
  for (const int codePage : AnsiCodePages) {
    CodePageEncoder encoder(codePage);
    bool twoBytes = false;
    for (const char* character : {"漢", "汉", "한"}) {
      twoBytes = twoBytes || EncodeCharacter(encoder, character).value_or("").size() == 2;
    }
    EXPECT_EQ(IsDoubleByteCodePage(codePage), twoBytes) << codePage;
  }
  EXPECT_EQ(AnsiCodePageList(),
            "874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 932, "
            "936, 949, 950");
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// The working copy's name, as the original program gave it in code page 1252.
TEST(AnsiFileName, ReadsTheBytesAsCodePage1252) {
  EXPECT_EQ(AnsiFileName("encrypt.\xEBnc"), "encrypt.\xC3\xABnc");
  EXPECT_EQ(AnsiFileName("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");  // € and Ÿ
}

}  // namespace
}  // namespace kelvane
