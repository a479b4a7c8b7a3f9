#include "text/shown_content.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane {
namespace {

TEST(ShownContent, EscapesWhatCouldActOnATerminalAndKeepsTheRest) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"v2", "v2"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91"},
      // A terminal's title and a cleared screen, a bell, a line end, a tab, DEL.
      {"\x1b]0;pwned\x07\x1b[2J", "\\x1b]0;pwned\\x07\\x1b[2J"},
      {"a\nb\r\tc\x7f", "a\\nb\\r\\tc\\x7f"},
      {std::string("\0x", 2), "\\x00x"},
      // A backslash is doubled, so no text can pass for an escape.
      {"\\x1b", "\\\\x1b"},
      // Bytes that are no UTF-8, one by one; a C1 control (the 8-bit CSI) and characters that
      // reverse or hide text.
      {"\xff\xC3(\xE2\x82", "\\xff\\xc3(\\xe2\\x82"},
      {"\xC2\x9B"
       "2J",
       "\\u009b2J"},
      {"a\xE2\x80\xAE"
       "b\xE2\x80\x8B"
       "c\xEF\xBB\xBF",
       "a\\u202eb\\u200bc\\ufeff"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownContent(c.bytes), c.shown) << c.shown;
}

TEST(ShownContent, CutsAfterTheLimitInCharactersNotBytes) {
  EXPECT_EQ(ShownContent(std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(ShownContent(std::string(65, 'a')), std::string(64, 'a') + "\xE2\x80\xA6");
  // Each escape and each multibyte character counts once.
  std::string euros;
  for (int i = 0; i < 5; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(ShownContent(euros, 3), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x80\xA6");
  EXPECT_EQ(ShownContent("\x1b\x1b\x1b", 2), "\\x1b\\x1b\xE2\x80\xA6");
  EXPECT_EQ(ShownContent(std::string(100000, '\x1b')).size(), 64 * 4 + 3);
}

}  // namespace
}  // namespace kelvane
