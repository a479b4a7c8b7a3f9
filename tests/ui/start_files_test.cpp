// The windows opened with files, as a start, a later start handed over, or a drop make them: the
// view the command line or the content asks for, the file in its box, the output proposed, the
// focus on the password box, and nothing started; a file that is none is named in a box.

#include <filesystem>

#include "platform/quoted_name.h"
#include "ui/startup.h"
#include "ui/strong_format_window.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

const std::string kAgeStart = "age-encryption.org/v1\n-> scrypt c2FsdA 18\nbm90aGluZw\n";
const std::string kArmorStart = "-----BEGIN AGE ENCRYPTED FILE-----\nYWdlLWVuY3J5cHRpb24\n";

class StartFilesTest : public WindowsTest {
 protected:
  StartFilesTest() {
    WriteText(dir / "a.enc", "legacy bytes");
    WriteText(dir / "c.txt", "plain text\n");
    WriteText(dir / "b.age", kAgeStart);
    WriteText(dir / "armored.txt", kArmorStart);
  }
  // As a start in the test's folder with these arguments.
  void Start(const std::vector<std::string>& arguments) {
    OpenStart(StartMessage(dir.Path().string(), arguments));
    forms::Application()->ProcessMessages();
  }
};

TEST_F(StartFilesTest, AVerbOpensItsViewWithTheFileAndTheOutputAndThePasswordToType) {
  const struct {
    std::vector<std::string> arguments;
    forms::TButton* runButton;
    std::string input;
    std::string output;
  } cases[] = {
      {{"--encrypt", "c.txt"}, Form1->Button6, "c.txt", "c.txt.enc"},
      {{"--decrypt", "a.enc"}, Form1->Button9, "a.enc", "a"},
      {{"--decrypt", "c.txt"}, Form1->Button9, "c.txt", ""},
      // No verb: a name in ".enc" or ".kel" that is no age file is a legacy file to decrypt.
      {{"a.enc"}, Form1->Button9, "a.enc", "a"},
  };
  for (const auto& test : cases) {
    Start(test.arguments);
    EXPECT_TRUE(test.runButton->Visible()) << test.input;
    EXPECT_EQ(Form1->Edit1->Text(), dir / test.input);
    EXPECT_EQ(Form1->Edit2->Text(), test.output.empty() ? "" : dir / test.output);
    EXPECT_EQ(Form1->Edit4->Text(), "");
    EXPECT_EQ(Form1->ActiveControl(), Form1->Edit4) << test.input;
    EXPECT_FALSE(Form1->RunInProgress());
    EXPECT_FALSE(StrongFormatForm->Showing());
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(StartFilesTest, BurnOpensTheBurnViewWithTheFileAndBurnsNothing) {
  Start({"--burn", "c.txt"});
  EXPECT_TRUE(Form1->Button11->Visible());
  EXPECT_FALSE(Form1->Edit1->Visible());
  EXPECT_EQ(Form1->Edit3->Text(), dir / "c.txt");
  EXPECT_EQ(Form1->ActiveControl(), Form1->Edit6);
  EXPECT_TRUE(std::filesystem::exists(dir / "c.txt"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(StartFilesTest, TheStrongFormatWindowTakesAgeFilesToDecryptAndOthersToEncrypt) {
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
  } cases[] = {
      {{"b.age"}, "b.age", "b"},
      {{"armored.txt"}, "armored.txt", ""},  // the content tells, not the name
      {{"c.txt"}, "c.txt", "c.txt.age"},
      {{"--strong", "b.age"}, "b.age", "b"},
      {{"--strong", "a.enc"}, "a.enc", "a.enc.age"},  // to move, or to encrypt
  };
  for (const auto& test : cases) {
    // Each a start of its own: files handed on for the same job would join those there.
    StrongFormatForm->InputEdit->SetText("");
    Start(test.arguments);
    EXPECT_TRUE(StrongFormatForm->Showing()) << test.input;
    EXPECT_EQ(StrongFormatForm->InputEdit->Text(), dir / test.input);
    EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), test.output.empty() ? "" : dir / test.output);
    EXPECT_EQ(StrongFormatForm->ActiveControl(), StrongFormatForm->PassphraseEdit) << test.input;
    EXPECT_FALSE(StrongFormatForm->RunInProgress());
  }
  EXPECT_TRUE(VisibleWorkArea().empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(StartFilesTest, AFileThatIsNoneIsNamedInABoxAndNothingElseHappens) {
  std::filesystem::create_directory(dir / "folder");
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{"--decrypt", "gone.enc"}, "Error: " + QuoteName(dir / "gone.enc") + " does not exist"},
      {{"folder"}, "Error: " + QuoteName(dir / "folder") + " is a folder, not a file"},
      // One file that is none holds back the others too.
      {{"--strong", "b.age", "gone.age"},
       "Error: " + QuoteName(dir / "gone.age") + " does not exist"},
  };
  for (const auto& test : cases) {
    messages.clear();
    Start(test.arguments);
    EXPECT_EQ(messages,
              (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error", test.text}}));
    EXPECT_TRUE(VisibleWorkArea().empty());
    EXPECT_FALSE(StrongFormatForm->Showing());
  }
}

TEST_F(StartFilesTest, AViewOfOneFileTakesTheFirstAndNamesTheOthersLeftOut) {
  Start({"--encrypt", "c.txt", "a.enc", "b.age"});
  EXPECT_EQ(Form1->Edit1->Text(), dir / "c.txt");
  EXPECT_EQ(messages, (std::vector<ShownMessage>{
                          {forms::TMsgDlgType::mtInformation, "Information",
                           "This view takes one file: " + QuoteName(dir / "c.txt") +
                               " is in it, and these are left out: " + QuoteName(dir / "a.enc") +
                               ", " + QuoteName(dir / "b.age")}}));
}

TEST_F(StartFilesTest, AWrongCommandLineIsToldAndAStartWithoutFilesShowsTheWindow) {
  Start({"--frobnicate", "c.txt"});
  EXPECT_EQ(
      messages,
      (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error",
                                  "Kelvane does not know the option \"--frobnicate\": it takes "
                                  "--encrypt, --decrypt, --burn or --strong before its files"}}));
  EXPECT_TRUE(VisibleWorkArea().empty());
  Start({"--decrypt"});
  EXPECT_TRUE(Form1->Button9->Visible());
  EXPECT_EQ(Form1->Edit1->Text(), "");
  Start({"--strong"});
  EXPECT_TRUE(StrongFormatForm->Showing());
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(StartFilesTest, FilesComeToAWindowThatIsBusyOnlyAsABox) {
  // A run that waits on its first box holds the window busy while the files come.
  bool opened = false;
  whileBoxShows = [&](const ShownMessage&) {
    if (opened) return;
    opened = true;
    Start({"--decrypt", "a.enc"});
  };
  Click(Form1->Button1);
  Form1->Edit1->SetText(dir / "c.txt");
  Form1->Edit2->SetText(dir / "d.enc");
  Click(Form1->Button6);  // no password: the run refuses in a box
  ASSERT_TRUE(RunEnds());
  ASSERT_TRUE(opened);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].text, "Kelvane is working on a run: open the files once it has ended");
  EXPECT_EQ(Form1->Edit1->Text(), dir / "c.txt");
  EXPECT_TRUE(Form1->Button6->Visible());
}

}  // namespace
}  // namespace kelvane::testing
