// What kelvane-cli, run as a process, says of files that begin as age files but are none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/posix/cli_process.h"
#include "support/test_support.h"

namespace kelvane::cli {
namespace {

// No byte of the file reaches the terminal raw; an age file that a conversion changed is named so,
// and never decrypted as a legacy file (the password would open one, to noise).
TEST(AgeConsole, DecryptShowsNoByteOfTheFileRawAndNamesConvertedAgeFiles) {
  testing::TempDir dir;
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("-----BEGIN AGE ENCRYPTED FILE-----\r\nYWdl\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  const std::string converted =
      "kelvane-cli: broken: the age file was changed by a CRLF or UTF-16 conversion.\n";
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
    testing::WriteBytes("broken", std::vector<std::uint8_t>(c.file.begin(), c.file.end()));
    const testing::CliResult result =
        testing::RunCli({"decrypt", "--password-stdin", "broken", "out"}, "pw\n");
    EXPECT_EQ(result.exitCode, 1) << testing::Describe(result);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"broken"});
  }
}

}  // namespace
}  // namespace kelvane::cli
