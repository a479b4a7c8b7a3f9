// What the Strong Format window leaves on a POSIX disk: key pairs only their owner may read, and a
// settings file in QSettings' native format that holds no passphrase.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/strong_format_window.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

class StrongFormatFilesTest : public WindowsTest {
 protected:
  // Opens the Strong Format window from the main window's menu; the base class is built first, so
  // Form1 exists by then.
  StrongFormatFilesTest() { Form1->StrongFormat1->Click(); }
};

TEST_F(StrongFormatFilesTest, NewKeyPairsAreTheOwnersAloneProtectedOrNot) {
  for (const char* passphrase : {"", "key words"}) {
    SCOPED_TRACE(passphrase);
    const String key = dir / (std::string(passphrase).empty() ? "plain.key" : "guarded.key");
    // The answers are laid ready before the click that asks for them. A passphrase that is not
    // empty needs a second, equal answer.
    AnswerFileDialog(key);
    AnswerSecret(passphrase);
    if (*passphrase != '\0') AnswerSecret(passphrase);
    Click(StrongFormatForm->NewKeyPairButton);
    ASSERT_TRUE(WaitFor([] { return !StrongFormatForm->RunInProgress(); }));
    ASSERT_EQ(messages, std::vector<ShownMessage>{});
    // An exact match, 0600: a read bit for the group or for others would fail it.
    EXPECT_EQ(std::filesystem::status(key).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

TEST_F(StrongFormatFilesTest, TheSettingsFileHoldsTheFilesButNoPassphrase) {
  StrongFormatForm->ArmorCheckBox->Click();
  StrongFormatForm->IdentityEdit->SetText(dir / "me.key");
  StrongFormatForm->PassphraseEdit->SetText("a long passphrase");
  StrongFormatForm->LegacyPasswordEdit->SetText("legacy");
  StrongFormatForm->Close();
  std::ifstream file(dir.Path() / "settings" / "Kelvane.conf");
  ASSERT_TRUE(file.is_open());
  std::stringstream text;
  text << file.rdbuf();
  // Finding the key file's name shows that the settings were really written; without it the two
  // searches below would also pass on an empty file.
  EXPECT_NE(text.str().find("me.key"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("passphrase"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("legacy"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace kelvane::testing
