// The window's command line and where its files go: parsed and decided without a window.

#include "ui/window_start.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

using Parsed = std::variant<StartRequest, std::string>;

// Comparing with a Parsed that holds a StartRequest also checks that no error text came back. The
// verb may stand between files, which keep their order: "a", "--encrypt", "b" gives Encrypt with a
// and b. Repeating the same verb is accepted.
TEST(WindowStart, TheCommandLineGivesAVerbAndFiles) {
  struct Case {
    std::vector<std::string> arguments;
    StartRequest expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{"a.txt"}, {StartVerb::None, {"a.txt"}}},
      {{"--decrypt", "a.enc"}, {StartVerb::Decrypt, {"a.enc"}}},
      {{"a", "--encrypt", "b"}, {StartVerb::Encrypt, {"a", "b"}}},
      {{"--burn", "--burn", "x"}, {StartVerb::Burn, {"x"}}},
      {{"--strong"}, {StartVerb::Strong, {}}},
      // After "--", and a lone "-", names are files whatever they look like.
      {{"--strong", "--", "--encrypt", "-x"}, {StartVerb::Strong, {"--encrypt", "-x"}}},
      {{"-"}, {StartVerb::None, {"-"}}},
  };
  for (const Case& test : cases) {
    // The arguments are printed because every row fails at this same line.
    EXPECT_EQ(ParseStartArguments(test.arguments), Parsed(test.expected))
        << ::testing::PrintToString(test.arguments);
  }
}

// Errors come back as the string alternative and are compared in full, so a change of wording has
// to be made here too. Short forms such as "-e" count as unknown options.
TEST(WindowStart, AnUnknownOptionOrTwoVerbsAreToldInABox) {
  EXPECT_EQ(ParseStartArguments({"--open", "a"}),
            Parsed("Kelvane does not know the option \"--open\": it takes --encrypt, --decrypt, "
                   "--burn or --strong before its files"));
  EXPECT_EQ(ParseStartArguments({"-e", "a"}),
            Parsed("Kelvane does not know the option \"-e\": it takes --encrypt, --decrypt, "
                   "--burn or --strong before its files"));
  // Two different verbs conflict, unlike the repeated "--burn" in the test above.
  EXPECT_EQ(ParseStartArguments({"--encrypt", "--decrypt", "a"}),
            Parsed("Kelvane takes only one of --encrypt, --decrypt, --burn and --strong"));
}

// Encrypt, Decrypt and Burn settle the view whatever the file is, while Strong takes its direction
// from ageFile. Without a verb, a true ageFile outranks the name: "report.enc" then goes to
// StrongDecrypt, but with false to DecryptView.
TEST(WindowStart, TheVerbOrElseTheContentOrTheNameChoosesTheView) {
  struct Case {
    StartVerb verb;
    const char* file;
    // In the rows without a verb, false and nullopt both leave the choice to the extension, which
    // is matched in either case and needs a name before it, so "/files/.enc" does not count.
    std::optional<bool> ageFile;
    StartTarget expected;
  };
  const Case cases[] = {
      {StartVerb::Encrypt, "a.age", true, StartTarget::EncryptView},
      {StartVerb::Decrypt, "a.txt", false, StartTarget::DecryptView},
      {StartVerb::Burn, "a.enc", std::nullopt, StartTarget::BurnView},
      {StartVerb::Strong, "a.age", true, StartTarget::StrongDecrypt},
      {StartVerb::Strong, "a.enc", false, StartTarget::StrongEncrypt},
      {StartVerb::None, "report", true, StartTarget::StrongDecrypt},
      {StartVerb::None, "report.enc", true, StartTarget::StrongDecrypt},
      {StartVerb::None, "report.enc", false, StartTarget::DecryptView},
      {StartVerb::None, "REPORT.KEL", std::nullopt, StartTarget::DecryptView},
      {StartVerb::None, "report.age", false, StartTarget::StrongEncrypt},
      {StartVerb::None, "report.txt", std::nullopt, StartTarget::StrongEncrypt},
      {StartVerb::None, "/files/.enc", false, StartTarget::StrongEncrypt},
      {StartVerb::None, "report.encx", false, StartTarget::StrongEncrypt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(TargetFor(test.verb, test.file, test.ageFile), test.expected) << test.file;
  }
}

// Encrypting adds an extension and never replaces one, so "report.enc" becomes "report.enc.age".
// Decrypting takes off only an extension that belongs to its view, and proposes nothing if no file
// name would be left, as with "/d/.enc" or "C:.age". BurnView has no output to propose.
TEST(WindowStart, TheOutputIsTheInputWithTheExtensionAddedOrTakenOff) {
  struct Case {
    StartTarget target;
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {StartTarget::EncryptView, "/d/report.pdf", "/d/report.pdf.enc"},
      {StartTarget::DecryptView, "/d/report.pdf.enc", "/d/report.pdf"},
      {StartTarget::DecryptView, "C:\\d\\Report.KEL", "C:\\d\\Report"},
      {StartTarget::DecryptView, "/d/report.bin", ""},
      {StartTarget::DecryptView, "/d/.enc", ""},
      {StartTarget::StrongEncrypt, "/d/report.enc", "/d/report.enc.age"},
      {StartTarget::StrongDecrypt, "/d/b.age", "/d/b"},
      {StartTarget::StrongDecrypt, "/d/b.txt", ""},
      {StartTarget::StrongDecrypt, "C:.age", ""},
      {StartTarget::BurnView, "/d/b.age", ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(ProposedOutput(test.target, test.input), test.expected) << test.input;
  }
}

TEST(WindowStart, ARelativeFileIsTakenInTheFolderOfItsStart) {
  struct Case {
    // The style is passed in, so the rules of both systems are tested on either one. "C:\\c.txt"
    // is an ordinary relative name under Posix but stays as it is under Windows.
    PathStyle style;
    const char* folder;
    const char* file;
    const char* expected;
  };
  // A folder that ends in a slash gets no second one. Under Windows, names that begin with a
  // drive, a share or a slash are left alone, even "d:c.txt", which has no slash after its drive.
  const Case cases[] = {
      {PathStyle::Posix, "/home/u", "c.txt", "/home/u/c.txt"},
      {PathStyle::Posix, "/home/u/", "sub/c.txt", "/home/u/sub/c.txt"},
      {PathStyle::Posix, "/home/u", "/tmp/c.txt", "/tmp/c.txt"},
      {PathStyle::Posix, "/home/u", "C:\\c.txt", "/home/u/C:\\c.txt"},
      {PathStyle::Windows, "C:\\Users\\u", "c.txt", "C:\\Users\\u\\c.txt"},
      {PathStyle::Windows, "C:\\Users\\u", "D:\\c.txt", "D:\\c.txt"},
      {PathStyle::Windows, "C:\\Users\\u", "\\\\server\\share\\c.txt", "\\\\server\\share\\c.txt"},
      {PathStyle::Windows, "C:\\Users\\u", "/c.txt", "/c.txt"},
      {PathStyle::Windows, "C:\\Users\\u", "d:c.txt", "d:c.txt"},
      {PathStyle::Windows, "", "c.txt", "c.txt"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(FullPath(test.folder, test.file, test.style), test.expected) << test.file;
  }
}

}  // namespace
}  // namespace kelvane
