// The console's strong-format options: which command takes which, and what they imply.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"

namespace kelvane::cli {
namespace {

using Args = std::vector<std::string>;

// Each command line goes through ParseCommandLine, and the checks look at the Invocation it
// yields, including what was never typed, such as a default output name.
TEST(AgeCommandLine, TakesTheOptionsOfEachCommand) {
  // A refused command line fails the test with the parser's message and yields an empty
  // Invocation, so the checks after it still run instead of std::get throwing. The message is read
  // only when the expectation fails. args must not be empty.
  const auto parsed = [](const Args& args) {
    const auto result = ParseCommandLine(args);
    EXPECT_TRUE(std::holds_alternative<Invocation>(result))
        << args[0] << ": " << std::get<UsageError>(result).message;
    return std::holds_alternative<Invocation>(result) ? std::get<Invocation>(result) : Invocation{};
  };
  // A value may follow its option as the next word or be joined to the long name with '='; both
  // forms add to one list, in the order typed.
  const Invocation sealed =
      parsed({"encrypt", "-a", "-r", "age1x", "--recipient=age1y", "-R", "f", "in", "out"});
  EXPECT_TRUE(sealed.age);  // recipients and the armor are age's alone
  EXPECT_TRUE(sealed.armor);
  EXPECT_EQ(sealed.recipients, (Args{"age1x", "age1y"}));
  EXPECT_EQ(sealed.recipientFiles, Args{"f"});
  EXPECT_EQ(parsed({"decrypt", "-i", "k1", "--identity", "k2", "in", "out"}).identityFiles,
            (Args{"k1", "k2"}));
  // With a single operand migrate names the output itself by adding .age, so old.enc gives
  // old.enc.age. --rounds passes only because --burn is there too, and its value is kept as text.
  const Invocation moved = parsed({"migrate", "--burn", "--rounds", "3", "--force", "old.enc"});
  EXPECT_EQ(moved.action, Action::Migrate);
  EXPECT_EQ(moved.operands, (Args{"old.enc", "old.enc.age"}));
  EXPECT_TRUE(moved.burn && moved.force);
  EXPECT_EQ(moved.rounds, "3");
  // The directory after -t is the option's value and does not join the operands.
  EXPECT_EQ(parsed({"migrate", "-t", "dir", "a", "b"}).operands, (Args{"a", "b"}));
  // '-' is standard input or output wherever it stands; "./-" names a file.
  for (const Args& streams : {Args{"encrypt", "--age", "-", "-"}, Args{"decrypt", "--", "-", "-"},
                              Args{"migrate", "-", "moved.age"}}) {
    // Only the first operand is compared. In the second case '--' has ended the options, and the
    // '-' after it still comes through as an operand.
    EXPECT_EQ(parsed(streams).operands.front(), "-");
  }
  // The './' must survive parsing, since a name shortened to '-' would mean standard input.
  EXPECT_EQ(parsed({"burn", "./-"}).operands, Args{"./-"});
  EXPECT_EQ(parsed({"keygen", "-o", "me.key"}).outputFile, "me.key");
  EXPECT_FALSE(parsed({"keygen"}).outputFile.has_value());
  const Invocation protectedKey = parsed({"keygen", "--passphrase", "--password-stdin", "-o", "k"});
  EXPECT_TRUE(protectedKey.keyPassphrase && protectedKey.passwordStdin);
  // -y makes keygen take a file operand; without it an operand is refused as extra.
  const Invocation shown = parsed({"keygen", "-y", "me.key"});
  EXPECT_TRUE(shown.publicKeys);
  EXPECT_EQ(shown.operands, Args{"me.key"});
  // The recipients from standard input, the data from a file.
  EXPECT_EQ(parsed({"encrypt", "-R", "-", "in", "out"}).recipientFiles, Args{"-"});
}

TEST(AgeCommandLine, RefusesOptionsOutsideTheirCommands) {
  // Standard input can serve one reader: password, recipients file and INPUT are refused in each
  // pairing. In 'encrypt -R - - out' the first '-' is the value of -R and the second is INPUT; -R
  // implies age, so the message is about the shared stream and not about the legacy format.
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
      {{"keygen", "--armor"},
       "keygen takes no option but -o, --passphrase, -y and --password-stdin"},
      {{"keygen", "-y"}, "keygen -y needs FILE"},
      {{"keygen", "-y", "a", "b"}, "extra operand 'b'"},
      {{"keygen", "-y", "-o", "out", "a"},
       "keygen -y writes to standard output, and takes no -o or --passphrase"},
      {{"keygen", "--password-stdin"},
       "option '--password-stdin' is only for keygen with --passphrase or -y"},
      {{"encrypt", "--passphrase", "a", "b"}, "option '--passphrase' is only for keygen"},
      {{"decrypt", "-y", "a", "b"}, "option '-y' is only for keygen"},
      {{"encrypt", "-R", "-", "-", "out"},
       "standard input cannot be both the recipients file ('-R -') and the INPUT ('-')"},
      {{"migrate", "--password-stdin", "-R", "-", "a"},
       "option '--password-stdin' cannot be used when standard input is the recipients file "
       "('-R -')"},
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
    // ASSERT ends the test at the first command line that is accepted, because std::get below
    // would throw; the cases after it are then not tried.
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
    // The whole text is compared, so a reworded parser message needs the same change in the table.
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
}

}  // namespace
}  // namespace kelvane::cli
