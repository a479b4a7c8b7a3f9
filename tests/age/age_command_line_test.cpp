// The console's strong-format options: which command takes which, and what they imply; and what
// kelvane-cli, run as a process, says of files that begin as age files but are none.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "support/cli_process.h"
#include "support/test_support.h"

namespace kelvane::cli {
namespace {

using Args = std::vector<std::string>;

// Each accepted line is parsed and its fields compared, so the test fixes both what an option sets
// and what it implies for the rest of the invocation.
TEST(AgeCommandLine, TakesTheOptionsOfEachCommand) {
  const auto parsed = [](const Args& args) {
    const auto result = ParseCommandLine(args);
    // The streamed part runs only when the check fails; on a success std::get<UsageError> would
    // throw, since the variant then holds an Invocation.
    EXPECT_TRUE(std::holds_alternative<Invocation>(result))
        << args[0] << ": " << std::get<UsageError>(result).message;
    // EXPECT_TRUE doesn't stop the test, so a refused line yields a default Invocation and the
    // comparisons that follow fail one by one instead of throwing.
    return std::holds_alternative<Invocation>(result) ? std::get<Invocation>(result) : Invocation{};
  };
  // --age is left out on purpose, as the options themselves must switch the format. -r with a
  // separate value and --recipient= with an attached one fill the same list, in command-line
  // order.
  const Invocation sealed =
      parsed({"encrypt", "-a", "-r", "age1x", "--recipient=age1y", "-R", "f", "in", "out"});
  EXPECT_TRUE(sealed.age);  // recipients and the armor are age's alone
  EXPECT_TRUE(sealed.armor);
  EXPECT_EQ(sealed.recipients, (Args{"age1x", "age1y"}));
  EXPECT_EQ(sealed.recipientFiles, Args{"f"});
  EXPECT_EQ(parsed({"decrypt", "-i", "k1", "--identity", "k2", "in", "out"}).identityFiles,
            (Args{"k1", "k2"}));
  // --rounds is taken here only because --burn stands beside it; the next test has the same option
  // refused without it.
  const Invocation moved = parsed({"migrate", "--burn", "--rounds", "3", "--force", "old.enc"});
  EXPECT_EQ(moved.action, Action::Migrate);
  // With no OUTPUT given, migrate adds its own second operand, the input's name plus ".age":
  // "old.enc" gives "old.enc.age".
  EXPECT_EQ(moved.operands, (Args{"old.enc", "old.enc.age"}));
  EXPECT_TRUE(moved.burn && moved.force);
  // The rounds stay the text that was typed, so the comparison is with "3" and not a number.
  EXPECT_EQ(moved.rounds, "3");
  // With -t both operands are inputs, so no output name is added after them and "b" is not taken
  // for the output.
  EXPECT_EQ(parsed({"migrate", "-t", "dir", "a", "b"}).operands, (Args{"a", "b"}));
  // '-' is standard input or output wherever it stands; "./-" names a file.
  for (const Args& streams : {Args{"encrypt", "--age", "-", "-"}, Args{"decrypt", "--", "-", "-"},
                              Args{"migrate", "-", "moved.age"}}) {
    EXPECT_EQ(parsed(streams).operands.front(), "-");
  }
  // The operand keeps its "./" as typed. That prefix is what tells a file named - from the stream,
  // which burn refuses.
  EXPECT_EQ(parsed({"burn", "./-"}).operands, Args{"./-"});
  EXPECT_EQ(parsed({"keygen", "-o", "me.key"}).outputFile, "me.key");
  // Without -o the field is an empty optional, which callers can tell from a path that was given.
  EXPECT_FALSE(parsed({"keygen"}).outputFile.has_value());
}

// Each row is a line that must be refused, with the whole message expected, so a change of wording
// in the parser has to be made here too.
TEST(AgeCommandLine, RefusesOptionsOutsideTheirCommands) {
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"decrypt", "--age", "a", "b"}, "option '--age' is only for encrypt"},
      {{"decrypt", "-r", "age1x", "a", "b"},
       "options '-a', '-r' and '-R' are only for encrypt and migrate"},
      {{"encrypt", "-i", "k", "a", "b"}, "option '-i' is only for decrypt"},
      {{"encrypt", "--force", "a", "b"}, "option '--force' is only for migrate"},
      {{"burn", "--burn", "a"}, "option '--burn' is only for migrate"},
      {{"migrate", "--rounds", "3", "a"},
       "option '--rounds' is only for burn, and migrate with --burn"},
      {{"encrypt", "--age", "--code-page", "1252", "a", "b"},
       "option '--code-page' is only for the legacy format's encrypt, decrypt, migrate and "
       "recover"},
      {{"encrypt", "-o", "k", "a", "b"}, "option '-o' is only for keygen"},
      {{"keygen", "k"}, "extra operand 'k'"},
      {{"keygen", "--armor"}, "keygen takes no option but -o"},
      {{"migrate"}, "migrate needs LEGACY"},
      {{"migrate", "a", "b", "c"}, "extra operand 'c'"},
      {{"encrypt", "-r"}, "option '-r' needs a value"},
      // Standard input and output ('-'), where they cannot be.
      {{"encrypt", "-", "out"},
       "the legacy format's encrypt works on a copy of a named file: '-' is only for encrypt "
       "--age, decrypt of age files and migrate"},
      {{"encrypt", "in", "-"},
       "the legacy format's encrypt works on a copy of a named file: '-' is only for encrypt "
       "--age, decrypt of age files and migrate"},
      {{"encrypt", "--age", "-t", "dir", "a", "-"},
       "standard input ('-') has no name to take into a target directory; give it as INPUT with "
       "an OUTPUT"},
      {{"migrate", "-t", "dir", "-"},
       "standard input ('-') has no name to take into a target directory; give it as INPUT with "
       "an OUTPUT"},
      {{"decrypt", "--password-stdin", "-", "out"},
       "option '--password-stdin' cannot be used when standard input is the INPUT ('-')"},
      {{"migrate", "--password-stdin", "-", "-"},
       "option '--password-stdin' cannot be used when standard input is the INPUT ('-')"},
      {{"migrate", "--burn", "-", "out.age"}, "option '--burn' cannot burn standard input ('-')"},
      {{"migrate", "-"}, "migrate of standard input ('-') needs an OUTPUT"},
      {{"burn", "a", "-"},
       "burn needs named files, not standard input ('-'); a file named - is ./-"},
      {{"recover", "-"},
       "recover needs named files, not standard input ('-'); a file named - is ./-"},
  };
  for (const auto& c : cases) {
    const auto result = ParseCommandLine(c.args);
    // ASSERT, because std::get would throw on a line that was wrongly accepted. It ends the test
    // at that row, and the streamed message tells which row it was.
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
}

// No byte of the file reaches the terminal raw; an age file that a conversion changed is named so,
// and never decrypted as a legacy file (the password would open one, to noise).
TEST(AgeConsole, DecryptShowsNoByteOfTheFileRawAndNamesConvertedAgeFiles) {
  // The names used below are relative, yet the listing of this folder is expected to show them, so
  // the object has to live until the loop is done.
  testing::TempDir dir;
  // Little-endian UTF-16 made by hand: the byte order mark FF FE, then each ASCII character
  // followed by a zero byte, so '-' becomes 2D 00.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("-----BEGIN AGE ENCRYPTED FILE-----\r\nYWdl\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  const std::string converted =
      "kelvane-cli: broken: the age file was changed by a CRLF or UTF-16 conversion.\n";
  // The file's content is a std::string because the UTF-16 case holds zero bytes, at the first of
  // which a plain C string would end.
  const struct {
    const char* name;
    std::string file;
    std::string err;
  } cases[] = {
      {"terminal escapes", "age-encryption.org/\x1b]0;pwned\x07\x1b[2J\n-> scrypt a 10\nAAAA\n",
       "kelvane-cli: broken: unsupported age version \\x1b]0;pwned\\x07\\x1b[2J.\n"},
      {"CRLF", "age-encryption.org/v1\r\n-> scrypt a 10\r\nAAAA\r\n", converted},
      {"UTF-16", utf16, converted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, which lets the folder's listing below expect a single
    // name.
    testing::WriteBytes("broken", std::vector<std::uint8_t>(c.file.begin(), c.file.end()));
    // A password is supplied, so the refusal can't come from a missing one. It may come from
    // standard input because the INPUT is a named file.
    const testing::CliResult result =
        testing::RunCli({"decrypt", "--password-stdin", "broken", "out"}, "pw\n");
    EXPECT_EQ(result.exitCode, 1) << testing::Describe(result);
    // The whole error text is compared, so a single raw byte of the file in it fails the test: the
    // byte 0x1b must appear as the four characters \x1b.
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    // The exact listing rules out a leftover temporary file as well as "out".
    EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"broken"});
  }
}

}  // namespace
}  // namespace kelvane::cli
