/*
 * Drives the help and about windows through the main window's menu, as a user would, and checks
 * what they show. Both windows are opened, closed and opened again through the same global
 * pointers, so closing has to hide a window and leave its object alive. The help text is checked
 * by whole lines, by phrases and by the order of its sections.
 */
#include <algorithm>

#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

bool Contains(const std::vector<String>& lines, const String& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Ends every line with a newline, the last one too, so a search can span a line break, as "no
// output file is\nwritten" does, or ask for the end of a line.
String Joined(const std::vector<String>& lines) {
  String text;
  for (const String& line : lines) text += line + "\n";
  return text;
}

TEST_F(WindowsTest, HelpShownAgainIsTheSameWindow) {
  Form1->Help1->Click();
  EXPECT_TRUE(Form2->Showing());
  Click(Form2->Button1);
  EXPECT_FALSE(Form2->Showing());
  Form1->Help1->Click();
  // This second click comes while the window is already showing, and must leave it so.
  Form1->Help1->Click();
  EXPECT_TRUE(Form2->Showing());
  EXPECT_TRUE(Form1->Enabled());  // modeless: the main window stays usable
}

TEST_F(WindowsTest, TheHelpTextIsReadOnlyAndAgreesWithTheWindow) {
  Form1->Help1->Click();
  EXPECT_TRUE(Form2->Memo1->ReadOnly());
  // What it tells agrees with the window: nine characters, what Stop does, and what burning can't
  // do.
  const std::vector<String> lines = Form2->Memo1->Lines();
  const String text = Joined(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "The Kelvane encryption program");
  EXPECT_TRUE(Contains(lines, "* You are limited to a nine character long "));
  EXPECT_TRUE(Contains(lines, "password*"));
  EXPECT_TRUE(Contains(lines, "Q. Can I stop the encryption process"));
  EXPECT_NE(text.find("no output file is\nwritten"), String::npos);
  EXPECT_NE(text.find("It is not strong encryption"), String::npos);
  EXPECT_NE(text.find("solid-state drives"), String::npos);
  EXPECT_EQ(text.find('@'), String::npos);
  // The Tools menu's windows come after the sections on the main window, before the sign-off.
  const auto at = [&text](const char* line) { return text.find(String(line) + "\n"); };
  // A text that isn't found gives npos, the largest value, so a missing line on the left side
  // fails the comparison.
  EXPECT_LT(at("page."), at("The Tools menu-"));
  EXPECT_LT(at("The Tools menu-"), at("Strong Format... opens a window for the strong"));
  EXPECT_LT(at("Strong Format... opens a window for the strong"),
            at("Recover a Password... searches the password of"));
  EXPECT_LT(at("Recover a Password... searches the password of"),
            at("Comments, suggestions and questions are welcome:"));
}

TEST_F(WindowsTest, AboutsCloseBoxHidesItUntilItIsChosenAgain) {
  Form1->About2->Click();
  EXPECT_TRUE(Form3->Showing());
  EXPECT_EQ(Form3->Label1->Caption(), "Kelvane");
  EXPECT_EQ(Form3->Label2->Caption(), "by");
  EXPECT_EQ(Form3->Label4->Caption(), "of");
  // The picture's own size, not the control's: the layout table gives Image1 353 by 145, which
  // leaves room around it.
  EXPECT_EQ(Form3->Image1->PictureWidth(), 348);
  EXPECT_EQ(Form3->Image1->PictureHeight(), 139);

  Form3->Close();
  EXPECT_FALSE(Form3->Showing());
  EXPECT_TRUE(Form1->Showing());
  Form1->About2->Click();
  EXPECT_TRUE(Form3->Showing());
}

}  // namespace
}  // namespace kelvane::testing
