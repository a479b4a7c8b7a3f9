// The console's command line where Windows has its own ways.

#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

// Names that differ in letter case only name one file here: the second result would replace the
// first.
TEST(WindowsArguments, InputsWhoseBaseNamesDifferInCaseOnlyAreRefused) {
  EXPECT_EQ(SharedBaseName({"a.txt", R"(sub\A.TXT)"}, "out"),
            R"(a.txt and sub\A.TXT would both be written to out\A.TXT)");
  EXPECT_EQ(
      SharedBaseName({"\xC3\xA9t\xC3\xA9", "sub/\xC3\x89T\xC3\x89"}, "out"),
      "\xC3\xA9t\xC3\xA9 and sub/\xC3\x89T\xC3\x89 would both be written to out/\xC3\x89T\xC3\x89");
  EXPECT_EQ(SharedBaseName({"a.txt", R"(sub\b.txt)", "C:B.txt"}, "out"),
            R"(sub\b.txt and C:B.txt would both be written to out\B.txt)");
  EXPECT_EQ(SharedBaseName({"a.txt", R"(sub\b.txt)"}, "out"), std::nullopt);
}

}  // namespace
}  // namespace kelvane::cli
