// What the console program shows on Windows: names quoted as at the command prompt, and the warning
// after a decrypt told by file signatures, there being no libmagic.

#include <gtest/gtest.h>

#include "cli/quote_name.h"
#include "cli/random_data_hint.h"
#include "support/test_support.h"

namespace kelvane::cli {
namespace {

// A space or an ampersand brings quotes, while backslashes and a drive's colon alone do not. A
// line break or a byte that is not valid UTF-8 is shown as a question mark, also within quotes.
TEST(QuoteNameOnWindows, QuotesWhereThePromptWouldTakeTheNameApart) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"C:\\Users\\ann\\report.txt", "C:\\Users\\ann\\report.txt"},
      {"my report.txt", "\"my report.txt\""},
      {"a&b", "\"a&b\""},
      {"notes: old", "\"notes: old\""},
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"},
      {"new\nline", "\"new?line\""},
      {"bad\xFF", "\"bad?\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteName(c.name), c.shown) << c.name;
}

TEST(RandomDataOnWindows, NoiseWarnsAndAKnownFormatDoesNot) {
  // Makes its own folder the current one, so the bare names below land there; it must come before
  // the first write.
  testing::TempDir dir;
  const std::vector<std::uint8_t> noise = testing::PatternBytes(64 << 10);
  testing::WriteBytes("noise", noise);
  EXPECT_TRUE(LooksLikeRandomData("noise"));
  for (const std::string& signature : {std::string("PK\x03\x04"), std::string("\x1F\x8B"),
                                       std::string("%PDF"), std::string("7z\xBC\xAF\x27\x1C")}) {
    // Only the first two to six bytes differ from the noise that warned, so the signature alone
    // turns the answer.
    std::vector<std::uint8_t> known = noise;
    std::copy(signature.begin(), signature.end(), known.begin());
    testing::WriteBytes("known", known);
    EXPECT_FALSE(LooksLikeRandomData("known")) << signature;
  }
  // No signature here: the repeated byte itself must keep the warning away.
  testing::WriteBytes("text", std::vector<std::uint8_t>(64 << 10, 'a'));
  EXPECT_FALSE(LooksLikeRandomData("text"));
}

}  // namespace
}  // namespace kelvane::cli
