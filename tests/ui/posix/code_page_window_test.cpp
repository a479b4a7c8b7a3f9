// The window under another language setting: its passwords in that language's Windows code page.

#include <cstdlib>

#include "support/reference_cipher.h"
#include "ui/startup.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

// The windows made again as at a start-up in the language of `locale`.
class LanguageWindowsTest : public WindowsTest {
 protected:
  void StartIn(const char* locale) {
    ::setenv("LC_ALL", locale, 1);
    DestroyForms();
    CreateForms(*forms::Application());
    Form1->Show();
    forms::Application()->ProcessMessages();
  }
  ~LanguageWindowsTest() override { ::setenv("LC_ALL", kTestLocale, 1); }
};

TEST_F(LanguageWindowsTest, TypedPasswordIsTakenInTheLanguagesCodePage) {
  StartIn("ru_RU.UTF-8");
  WriteBytes(dir / "plain.txt", PatternBytes(5000));
  // "é" is not in Windows-1251: removed with a beep as it is typed.
  ChooseFilesAndPassword(Form1->Button1, "plain.txt", "sealed.bin", "парéоль");
  EXPECT_EQ(Form1->Edit4->Text(), "пароль");
  EXPECT_EQ(beeps, 2);
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully Encrypted"}}));
  ReferenceEncrypt(1251, "пароль", dir / "plain.txt", dir / "expected.bin");
  EXPECT_EQ(ReadBytes(dir / "sealed.bin"), ReadBytes(dir / "expected.bin"));
}

// Nine bytes, not nine characters: a kanji takes two.
TEST_F(LanguageWindowsTest, PasswordBoxesHoldNineBytesOfTheCodePage) {
  StartIn("ja_JP.UTF-8");
  Click(Form1->Button1);
  for (forms::TEdit* box : {Form1->Edit4, Form1->Edit5}) {
    SCOPED_TRACE(box->Name());
    beeps = 0;
    Type(box, "漢字漢字漢");
    EXPECT_EQ(box->Text(), "漢字漢字");
    EXPECT_EQ(beeps, 1);
    Type(box, "ab");
    EXPECT_EQ(box->Text(), "漢字漢字a");
    EXPECT_EQ(beeps, 2);

    box->SetText("");
    beeps = 0;
    box->SetText("ｱｲｳｴｵｶｷｸｹｺ");  // a paste of half-width katakana: one byte each
    EXPECT_EQ(box->Text(), "ｱｲｳｴｵｶｷｸｹ");
    EXPECT_EQ(beeps, 1);
  }
}

TEST_F(LanguageWindowsTest, HelpNamesThePasswordsCodePage) {
  const auto answer = [] {
    const std::vector<String> lines = Form2->Memo1->Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].starts_with("Passwords use")) return lines[i] + "\n" + lines[i + 1];
    }
    return String();
  };
  EXPECT_EQ(answer(),
            "Passwords use the characters of Windows code\npage 1252, as no language is set.");
  StartIn("ru_RU.UTF-8");
  EXPECT_EQ(answer(),
            "Passwords use the characters of Windows code\n"
            "page 1251, chosen from your language setting.");
  StartIn("pt_BR.UTF-8");
  EXPECT_EQ(answer(),
            "Passwords use the characters of Windows code\n"
            "page 1252, chosen from your language setting.");
}

}  // namespace
}  // namespace kelvane::testing
