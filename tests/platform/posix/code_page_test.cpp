// The code pages against Python's codecs (tests/support/reference_cipher.py), run as a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page_bytes.h"
#include "platform/code_page_encoder.h"
#include "support/reference_cipher.h"

namespace kelvane {
namespace {

using testing::EncodeCharacter;
using testing::Hex;

// Characters that neighbouring code pages write differently or not at all, against Python's
// codecs. Each of these Python writes as Windows does (compared with Windows' own conversion).
TEST(CodePage, CharactersAgreeWithPythonsCodecs) {
  const struct {
    int codePage;
    std::vector<std::string> characters;
  } cases[] = {
      {874, {"a", "ก", "฿", "€", "é"}},
      {1250, {"Š", "ą", "ő", "ł", "ä", "Ÿ", "€", "é", "я"}},
      {1251, {"я", "Ё", "ў", "€", "é", "Ѓ", "ą"}},
      {1252, {"Š", "é", "ő", "€", "¥", "Ÿ", "я"}},
      {1253, {"Ω", "Ά", "ς", "é", "ΐ", "€", "я"}},
      {1254, {"ğ", "İ", "ş", "Ÿ", "Ð", "€", "é"}},
      {1255, {"א", "₪", "\u05B0", "é", "€", "\u05F0", "ą"}},
      {1256, {"ا", "پ", "é", "ک", "€", "ڈ", "я"}},
      {1257, {"ą", "ē", "Ø", "Š", "ő", "Ä", "я"}},
      // A tone mark is a character of its own; a letter that carries one is not in the code page.
      {1258, {"ư", "đ", "₫", "\u0300", "ế", "Ã", "Ă", "я"}},
      {932, {"漢", "ｱ", "～", "¥", "①", "ア", "é", "한"}},
      {936, {"汉", "漢", "ｱ", "한", "¥", "é"}},
      {949, {"한", "漢", "똠", "€", "ア", "é"}},
      {950, {"漢", "汉", "€", "碁", "é"}},
  };
  for (const auto& c : cases) {
    CodePageEncoder encoder(c.codePage);
    const auto expected = testing::ReferenceEncode(c.codePage, c.characters);
    for (std::size_t i = 0; i < c.characters.size(); ++i) {
      EXPECT_EQ(Hex(EncodeCharacter(encoder, c.characters[i])), Hex(expected[i]))
          << c.codePage << " " << c.characters[i];
    }
  }
}

}  // namespace
}  // namespace kelvane
