#include "text/quoted_name.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

// What coreutils shows for the same names before ": " in its messages (LC_ALL=C.UTF-8).
TEST(ShellQuotedName, QuotesAsCoreutilsDoesBeforeAColon) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      // Plain names stay as they are.
      {"report.txt", "report.txt"},
      {"dir/sub-1/a,b+c%d_e]", "dir/sub-1/a,b+c%d_e]"},
      {"-x", "-x"},
      {"a@b", "a@b"},
      {"a#", "a#"},
      {"a{", "a{"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      // What a shell would take apart goes in single quotes.
      {"", "''"},
      {"a b", "'a b'"},
      {"a:b", "'a:b'"},
      {"#a", "'#a'"},
      {"~a", "'~a'"},
      {"{", "'{'"},
      {"a=b", "'a=b'"},
      {"a\\b", "'a\\b'"},
      {"a?b", "'a?b'"},
      {"a$b", "'a$b'"},
      {"a[b", "'a[b'"},
      {"a\"b", "'a\"b'"},
      {"a`b", "'a`b'"},
      {"a!", "'a!'"},
      {"a|b", "'a|b'"},
      // A single quote alone asks for double quotes; with others special, for '\''.
      {"a'b", "\"a'b\""},
      {"'", "\"'\""},
      {"a:b'c", "\"a:b'c\""},
      {"\xC3\xA9'b", "\"\xC3\xA9'b\""},
      {"a'b$c", "'a'\\''b$c'"},
      {"a#'b", "'a#'\\''b'"},
      // Control characters, stray bytes and C1 controls as $'...', runs of them in one.
      {"new\nline", "'new'$'\\n''line'"},
      {"\nx", "''$'\\n''x'"},
      {"x\n", "'x'$'\\n'"},
      {"a\n\nb", "'a'$'\\n\\n''b'"},
      {"a\tb", "'a'$'\\t''b'"},
      {"a\x1b[2Jb", "'a'$'\\033''[2Jb'"},
      {"a\x7f"
       "b",
       "'a'$'\\177''b'"},
      {"caf\xE9", "'caf'$'\\351'"},
      {"\xC2\x85", "''$'\\302\\205'"},
      {"\xE2\x82", "''$'\\342\\202'"},
      {"\xC0\xAF", "''$'\\300\\257'"},  // an overlong "/"
      {"a'\nb", "'a'\\'''$'\\n''b'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuotedName(c.name), c.shown) << c.name;
}

TEST(CommandPromptQuotedName, QuotesWhereThePromptWouldTakeTheNameApart) {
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
  for (const auto& c : cases) EXPECT_EQ(CommandPromptQuotedName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace kelvane
