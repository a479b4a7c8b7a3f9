// The console's command line as the parser reads it: every spelling of an option that takes a
// value, and which refusal a line gets, by the name it gives the option.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace kelvane::cli {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, TakesEverySpellingOfAValue) {
  const struct {
    Args args;
    std::optional<std::string> targetDirectory;
    Args recipients;
    std::string rounds;
  } cases[] = {
      {{"encrypt", "-t", "d", "a"}, "d", {}, "50"},
      {{"encrypt", "-td", "a"}, "d", {}, "50"},
      // Joined to "-t", the value is all that follows, "=" and all, as cp takes it.
      {{"encrypt", "-t=d", "a"}, "=d", {}, "50"},
      {{"encrypt", "--target-directory", "d", "a"}, "d", {}, "50"},
      {{"encrypt", "--target-directory=d=e", "a"}, "d=e", {}, "50"},
      // The next word is the value, whatever it looks like.
      {{"encrypt", "-t", "--", "a"}, "--", {}, "50"},
      {{"encrypt", "-r", "-x", "--recipient=age1y", "-r=", "a", "b"},
       std::nullopt,
       {"-x", "age1y", ""},
       "50"},
      {{"burn", "--rounds", "-5", "a"}, std::nullopt, {}, "-5"},
      {{"burn", "--rounds=", "a"}, std::nullopt, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = ParseCommandLine(c.args);
    ASSERT_TRUE(std::holds_alternative<Invocation>(result)) << std::get<UsageError>(result).message;
    const Invocation& invocation = std::get<Invocation>(result);
    EXPECT_EQ(invocation.targetDirectory, c.targetDirectory);
    EXPECT_EQ(invocation.recipients, c.recipients);
    EXPECT_EQ(invocation.rounds, c.rounds);
  }
  const auto recover = ParseCommandLine({"recover", "--code-page=1251", "--max-length", "3",
                                         "--known=00@1", "--known", "ff@2", "--threads=2", "f"});
  ASSERT_TRUE(std::holds_alternative<Invocation>(recover));
  EXPECT_EQ(std::get<Invocation>(recover).codePage, 1251);
  EXPECT_EQ(std::get<Invocation>(recover).maxLength, 3);
  EXPECT_EQ(std::get<Invocation>(recover).known, (Args{"00@1", "ff@2"}));
  EXPECT_EQ(std::get<Invocation>(recover).threads, 2u);
}

TEST(CommandLine, RefusesWithTheFirstRuleBroken) {
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      // A second target directory is refused before its value is looked for; a second output
      // file, once it is read.
      {{"encrypt", "-t", "a", "-t"}, "multiple target directories given"},
      {{"keygen", "-o", "a", "-o"}, "option '-o' needs a value"},
      {{"keygen", "-o", "a", "--output=b"}, "multiple output files given"},
      {{"encrypt", "--code-page"}, "option '--code-page' needs a value"},
      {{"encrypt", "--target-directory"}, "option '--target-directory' needs a value"},
      // An option only one command takes is named by its short name, however it was spelled;
      // of several, the last given.
      {{"encrypt", "--identity", "k", "a", "b"}, "option '-i' is only for decrypt"},
      {{"encrypt", "--output=k", "a", "b"}, "option '-o' is only for keygen"},
      {{"decrypt", "--type", "pdf", "--alphabet", "x", "a", "b"},
       "option '--alphabet' is only for recover"},
      // The target directory, as it was spelled.
      {{"burn", "--target-directory=d", "a"},
       "option '--target-directory' is only for encrypt, decrypt and migrate"},
      {{"burn", "-td", "a"}, "option '-t' is only for encrypt, decrypt and migrate"},
      // What a command refuses as a whole comes before an option's own refusal.
      {{"recover", "-o", "x", "--password-stdin", "f"},
       "recover takes no password, target directory or rounds"},
      {{"keygen", "-i", "k"},
       "keygen takes no option but -o, --passphrase, -y and --password-stdin"},
      {{"keygen", "--type", "pdf"}, "option '--type' is only for recover"},
      {{"burn", "--age", "-i", "k", "a"}, "option '--age' is only for encrypt"},
      {{"burn", "-t", "d", "--password-stdin", "a"},
       "option '--password-stdin' is only for encrypt, decrypt and migrate"},
      // Spellings that are no option.
      {{"--help=x"}, "option '--help' takes no value"},
      {{"encrypt", "-a=1"}, "option '-a' takes no value"},
      {{"-h=x"}, "unknown option '-h=x'"},
      {{"encrypt", "-rx", "a", "b"}, "unknown option '-rx'"},
      {{"--=x"}, "unknown option '--=x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = ParseCommandLine(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result));
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
}

}  // namespace
}  // namespace kelvane::cli
