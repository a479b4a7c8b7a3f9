// The console program's arguments on Windows: taken apart and their wildcards expanded by the
// program, there being no shell that does it.

#include "platform/console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/io_error.h"
#include "platform/win32/system_call.h"
#include "platform/win32/wildcards.h"
#include "support/test_support.h"
#include "text/windows_command_line.h"

namespace kelvane::cli {
namespace {

// The program takes its command line apart itself, to know what stood in quotes: it must get the
// very arguments the system's own parser gives.
TEST(WindowsArguments, SplitAsTheSystemSplitsThem) {
  for (const char* line :
       {R"(k.exe "abc" d e)", R"(k.exe a\\\b d"e f"g h)", R"(k.exe a\\\"b c d)",
        R"(k.exe a\\\\"b c" d e)", R"(k.exe a"b"" c d)",
        R"("C:\Program Files\k.exe" *.txt "*.enc" sub\?.txt  )", "k.exe \"\" \t x",
        R"(k.exe """a""" "b""c" d"""e)", "k.exe \xC3\xA9t\xC3\xA9 \"\xE2\x82\xAC x\""}) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(Wide(line).c_str(), &count);
    ASSERT_NE(wide, nullptr);
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) expected.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    std::vector<std::string> split;
    for (const CommandLineWord& word : SplitWindowsCommandLine(line)) split.push_back(word.text);
    EXPECT_EQ(split, expected) << line;
  }
}

// As a console program expands them: by the system's matching, in the last name only, each match
// named by the folder as typed; a pattern that matches nothing is an error that names it.
TEST(WindowsArguments, WildcardsStandForTheFilesTheSystemMatches) {
  testing::TempDir dir;
  std::filesystem::create_directories("sub/deeper");
  for (const char* name :
       {"b.txt", "A.txt", "c.enc", "sub/x.txt", "sub/y.txt", "sub/deeper/z.txt"}) {
    testing::WriteBytes(name, testing::PatternBytes(10));
  }
  testing::WriteBytes(Utf8(L"\u00e9\u20ac\u6f22.txt"), testing::PatternBytes(10));
  const struct {
    std::string pattern;
    std::vector<std::string> files;
  } cases[] = {
      {"*.txt", {"A.txt", "b.txt", "\xC3\xA9\xE2\x82\xAC\xE6\xBC\xA2.txt"}},
      {"?.enc", {"c.enc"}},
      {R"(sub\*.txt)", {R"(sub\x.txt)", R"(sub\y.txt)"}},
      {"sub/?.txt", {"sub/x.txt", "sub/y.txt"}},
      {"sub/*", {"sub/deeper", "sub/x.txt", "sub/y.txt"}},  // no "." nor ".."
      {(dir.Path() / "sub" / "x.*").string(), {(dir.Path() / "sub" / "x.txt").string()}},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchingFiles(c.pattern), c.files) << c.pattern;

  for (const std::string pattern : {"*.none", R"(missing\*.txt)"}) {
    try {
      MatchingFiles(pattern);
      ADD_FAILURE() << pattern << " matched";
    } catch (const UnmatchedPattern& error) {
      EXPECT_EQ(error.Pattern(), pattern);
    }
  }
}

}  // namespace
}  // namespace kelvane::cli
