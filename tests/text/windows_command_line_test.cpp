#include "text/windows_command_line.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

using Words = std::vector<CommandLineWord>;

// The examples of the C runtime's documentation of how arguments are parsed, as
// CommandLineToArgvW takes them, and where the wildcards of a pattern stand in quotes.
TEST(WindowsCommandLine, TakesArgumentsApartAsTheSystemDoes) {
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {R"(k.exe "abc" d e)", {{"k.exe"}, {"abc", true}, {"d"}, {"e"}}},
      {R"(k.exe a\\\b d"e f"g h)", {{"k.exe"}, {R"(a\\\b)"}, {"de fg", true}, {"h"}}},
      {R"(k.exe a\\\"b c d)", {{"k.exe"}, {R"(a\"b)"}, {"c"}, {"d"}}},
      {R"(k.exe a\\\\"b c" d e)", {{"k.exe"}, {R"(a\\b c)", true}, {"d"}, {"e"}}},
      // The system's own rule, which the C runtime's since 2008 no longer follows.
      {R"(k.exe a"b"" c d)", {{"k.exe"}, {R"(ab")", true}, {"c"}, {"d"}}},
      {R"("C:\Program Files\k.exe" *.txt "*.enc" sub\?.txt  )",
       {{R"(C:\Program Files\k.exe)", true}, {"*.txt"}, {"*.enc", true}, {R"(sub\?.txt)"}}},
      {"k.exe \"\" \t x", {{"k.exe"}, {"", true}, {"x"}}},
      {R"(C:\k\"x y)", {{R"(C:\k\"x)"}, {"y"}}},  // no escapes in the program's name
      {"k.exe", {{"k.exe"}}},
  };
  for (const auto& c : cases) {
    const Words words = SplitWindowsCommandLine(c.line);
    ASSERT_EQ(words.size(), c.words.size()) << c.line;
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i].text, c.words[i].text) << c.line << " #" << i;
      EXPECT_EQ(words[i].quoted, c.words[i].quoted) << c.line << " #" << i;
    }
  }
}

// A name with a wildcard left after the expansion stood in quotes: no Windows file has it.
TEST(WindowsCommandLine, AQuotedPatternIsNoFileNameOnWindowsOnly) {
  using Names = std::vector<std::string>;
  const struct {
    Names operands;
    PathStyle style;
    std::optional<std::string> pattern;
  } cases[] = {
      {{"a.txt", "*.txt", "b?.txt"}, PathStyle::Windows, "*.txt"},
      {{R"(sub\t?.txt)", "out"}, PathStyle::Windows, R"(sub\t?.txt)"},
      {{"a.txt", R"(s*b\a.txt)", R"(\\?\C:\x\a.txt)", "-"}, PathStyle::Windows, std::nullopt},
      {{"*.txt", "a?"}, PathStyle::Posix, std::nullopt},
      {{}, PathStyle::Windows, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnexpandedPattern(c.operands, c.style), c.pattern) << c.operands.size();
  }
}

TEST(WindowsCommandLine, WildcardsCountInTheLastNameOnly) {
  EXPECT_EQ(WildcardNameStart("*.txt"), 0u);
  EXPECT_EQ(WildcardNameStart("a?c"), 0u);
  EXPECT_EQ(WildcardNameStart(R"(sub\*.txt)"), 4u);
  EXPECT_EQ(WildcardNameStart("C:/x/a*"), 5u);
  EXPECT_EQ(WildcardNameStart("C:*"), 2u);
  EXPECT_EQ(WildcardNameStart(R"(s*b\a.txt)"), std::nullopt);
  EXPECT_EQ(WildcardNameStart("a.txt"), std::nullopt);
}

// A mask or a known byte after its option is no file pattern, nor is an option itself; "--"
// makes every later word an operand again.
TEST(WindowsCommandLine, ExpandsOperandsOnly) {
  const auto valueFollows = [](std::string_view word) { return word == "--mask" || word == "-1"; };
  const struct {
    Words words;
    std::vector<bool> patterns;
  } cases[] = {
      {{{"recover"}, {"--mask"}, {"Anna?d?d"}, {"*.enc"}}, {false, false, false, true}},
      {{{"recover"}, {"--mask=Anna?d"}, {"-1"}, {"?l?d"}, {"a?.enc"}},
       {false, false, false, false, true}},
      {{{"burn"}, {"*.txt", true}, {"--"}, {"-a*"}, {"--mask"}},
       {false, false, false, true, false}},
      {{{"burn"}, {"--rounds"}, {"3"}, {"b*"}}, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PatternWords(c.words, valueFollows), c.patterns) << c.words[1].text;
  }
  EXPECT_EQ(PatternWords({{"--mask"}, {"a?"}}, {}), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace kelvane
