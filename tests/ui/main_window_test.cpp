#include <cstdlib>
#include <filesystem>

#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

using Names = std::vector<std::string>;

const Names kCipherView = {"Button4", "Button5", "Button7", "Edit1",  "Edit2",  "Edit4",
                           "Edit5",   "Label1",  "Label2",  "Label3", "Label4", "Label5"};

Names With(Names names, const std::string& name) {
  names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WindowsTest, StartsWithOnlyTheLeftColumnShowing) {
  EXPECT_EQ(Form1->Caption(), "Kelvane");
  EXPECT_EQ(Form1->ClientWidth(), 551);
  EXPECT_EQ(Form1->ClientHeight(), 253);
  EXPECT_TRUE(VisibleWorkArea().empty());
  for (vcl::TButton* button : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button8}) {
    EXPECT_TRUE(button->Visible());
  }
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button9->Enabled());
  EXPECT_FALSE(Form1->Button7->Enabled());
  EXPECT_FALSE(Form2->Showing());
  EXPECT_FALSE(Form3->Showing());
  EXPECT_EQ(Bounds(Form1->Panel1), (Rect{0, 0, 169, 234}));
  EXPECT_EQ(Bounds(Form1->StatusBar1), (Rect{0, 234, 551, 19}));
}

TEST_F(WindowsTest, EachViewByButtonOrMenuShowsItsControlsAndEmptiesTheBoxes) {
  const struct {
    vcl::TButton* button;
    vcl::TMenuItem* menuItem;
    Names visible;
    String heading;
    String firstLabel;
    String title1;
    String title2;
    bool emptied;
  } views[] = {
      {Form1->Button1, Form1->Encrypt1, With(kCipherView, "Button6"), "Kelvane: EnCrypt",
       "File To Encrypt:", "File to Encrypt", "Output File..", true},
      {Form1->Button2, Form1->Decrypt1, With(kCipherView, "Button9"), "Kelvane: DeCrypt",
       "File to Decrypt:", "File To Decrypt", "Output File...", true},
      {Form1->Button3,
       Form1->BurnaFile1,
       {"Button10", "Button11", "Edit3", "Edit6", "Label3", "Label6", "Label7", "UpDown1"},
       "   Burn A File",
       "",
       "",
       "",
       false},
  };
  for (const bool byMenu : {false, true}) {
    for (const auto& view : views) {
      SCOPED_TRACE(view.heading + (byMenu ? " by menu" : " by button"));
      // Boxes of every view hold text; the burn boxes keep theirs across every switch.
      Form1->Button1Click(nullptr);
      for (vcl::TEdit* box : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5}) {
        box->SetText("typed");
      }
      Form1->Edit3->SetText("burn me");
      Form1->Edit6->SetText("7");
      Form1->StatusBar1->SetSimpleText("as left");
      Form1->Button6->SetEnabled(false);
      Form1->Button7->SetEnabled(true);

      if (byMenu) {
        view.menuItem->Click();
      } else {
        Click(view.button);
      }
      EXPECT_EQ(VisibleWorkArea(), view.visible);
      EXPECT_EQ(Form1->Label3->Caption(), view.heading);
      if (view.emptied) {
        EXPECT_EQ(Form1->Label1->Caption(), view.firstLabel);
        EXPECT_EQ(Form1->OpenDialog1->Title, view.title1);
        EXPECT_EQ(Form1->OpenDialog2->Title, view.title2);
      }
      for (vcl::TEdit* box : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5}) {
        EXPECT_EQ(box->Text(), view.emptied ? "" : "typed") << box->Name();
      }
      EXPECT_EQ(Form1->Edit3->Text(), "burn me");
      EXPECT_EQ(Form1->Edit6->Text(), "7");
      EXPECT_EQ(Form1->StatusBar1->SimpleText(), "as left");
      EXPECT_FALSE(Form1->Button6->Enabled());
      EXPECT_TRUE(Form1->Button7->Enabled());
      EXPECT_EQ(Form1->Button6->Caption(), "Encrypt");
      EXPECT_EQ(Form1->OpenDialog3->Title, "File to Burn...");
      EXPECT_EQ(beeps, 0);
    }
  }
}

TEST_F(WindowsTest, PasswordBoxesHoldNineCharactersOfTheWindowsSet) {
  Click(Form1->Button1);
  for (vcl::TEdit* box : {Form1->Edit4, Form1->Edit5}) {
    SCOPED_TRACE(box->Name());
    beeps = 0;
    Type(box, "abcdefghij");
    EXPECT_EQ(box->Text(), "abcdefghi");
    EXPECT_EQ(beeps, 1);

    box->SetText("");
    beeps = 0;
    box->SetText("123456789012345");  // a paste
    EXPECT_EQ(box->Text(), "123456789");
    EXPECT_EQ(beeps, 6);

    box->SetText("abcdefghi");
    box->SetSelStart(0);
    beeps = 0;
    Type(box, "X");
    EXPECT_EQ(box->Text(), "Xabcdefgh");
    EXPECT_EQ(beeps, 1);

    box->SetText("");
    beeps = 0;
    Type(box, "\xC3\xA9\xE4\xB8\xAD\xE2\x82\xAC");  // é, a CJK character, €
    EXPECT_EQ(box->Text(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(beeps, 1);

    // A very long paste is cut in one go, past any length limit of the box itself.
    box->SetText("");
    beeps = 0;
    box->SetText(String(40000, 'x'));
    EXPECT_EQ(box->Text(), "xxxxxxxxx");
    EXPECT_EQ(beeps, 40000 - 9);
  }
}

TEST_F(WindowsTest, BrowseButtonsFillTheirBoxAndMoveTheCurrentDirectory) {
  std::filesystem::create_directory(dir.Path() / "sub");
  const String chosen = (dir.Path() / "sub" / "file.txt").string();
  Click(Form1->Button2);
  Type(Form1->Edit1, "typed");

  AnswerFileDialog(std::nullopt);
  Click(Form1->Button4);
  EXPECT_EQ(Form1->Edit1->Text(), "typed");

  AnswerFileDialog(chosen);
  Click(Form1->Button4);
  EXPECT_EQ(Form1->Edit1->Text(), chosen);
  EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "sub");

  AnswerFileDialog(std::nullopt);
  Click(Form1->Button4);
  AnswerFileDialog(dir / "out.bin");
  Click(Form1->Button5);
  Click(Form1->Button3);
  AnswerFileDialog(dir / "burn.bin");
  Click(Form1->Button10);
  EXPECT_EQ(Form1->Edit2->Text(), dir / "out.bin");
  EXPECT_EQ(Form1->Edit3->Text(), dir / "burn.bin");
  EXPECT_EQ(dialogTitles,
            (std::vector<String>{"File To Decrypt", "File To Decrypt", "File To Decrypt",
                                 "Output File...", "File to Burn..."}));
  // A dialog opened again starts at the file chosen last in it.
  EXPECT_EQ(dialogStartFiles[2], chosen);
}

TEST_F(WindowsTest, TheArrowsStepTheRoundsWithinTheirRange) {
  Click(Form1->Button3);
  Form1->UpDown1->Click(vcl::TUpDown::btNext);
  EXPECT_EQ(Form1->Edit6->Text(), "51");
  Form1->Edit6->SetText("999");
  Form1->UpDown1->Click(vcl::TUpDown::btNext);
  EXPECT_EQ(Form1->Edit6->Text(), "999");
  Form1->Edit6->SetText("2");
  Form1->UpDown1->Click(vcl::TUpDown::btPrev);
  Form1->UpDown1->Click(vcl::TUpDown::btPrev);
  EXPECT_EQ(Form1->Edit6->Text(), "1");
  Form1->Edit6->SetText("any text");  // the box itself takes anything
  EXPECT_EQ(Form1->Edit6->Text(), "any text");
}

TEST_F(WindowsTest, EncryptDecryptAndBurnByClickingAndTyping) {
  const std::vector<std::uint8_t> plain = PatternBytes(70000);
  WriteBytes(dir / "plain.bin", plain);

  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "s\xC3\xA9same");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully Encrypted"}}));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Done");
  EXPECT_NE(ReadBytes(dir / "sealed.bin"), plain);

  messages.clear();
  ChooseFilesAndPassword(Form1->Button2, "sealed.bin", "opened.bin", "s\xC3\xA9same");
  Click(Form1->Button9);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully decrypted"}}));
  EXPECT_EQ(ReadBytes(dir / "opened.bin"), plain);
  EXPECT_FALSE(std::filesystem::exists(dir / WorkingFileName));

  messages.clear();
  Click(Form1->Button3);
  AnswerFileDialog(dir / "sealed.bin");
  Click(Form1->Button10);
  Form1->Edit6->SetText("");
  Type(Form1->Edit6, "2");
  Click(Form1->Button11);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully burned."}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "sealed.bin"));
  EXPECT_TRUE(Form1->Edit3->Enabled());
  EXPECT_TRUE(Form1->Button10->Enabled());
}

TEST_F(WindowsTest, AnEscapedErrorReachesTheDefaultErrorBoxAndStopRestoresTheButtons) {
  WriteBytes(dir / "plain.bin", PatternBytes(100));
  Click(Form1->Button1);
  Form1->Edit1->SetText(dir / "plain.bin");
  Form1->Edit2->SetText((dir.Path() / "no-such-folder" / "out").string());
  Type(Form1->Edit4, "pw");
  Type(Form1->Edit5, "pw");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(
      messages,
      (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtStop, "Kelvane", "Invalid filename."}}));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Encrypting file...");
  EXPECT_FALSE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button7->Enabled());

  // The state survives view switches until Stop.
  Click(Form1->Button3);
  Click(Form1->Button2);
  EXPECT_FALSE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button7->Enabled());
  Click(Form1->Button7);
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button9->Enabled());
  EXPECT_FALSE(Form1->Button7->Enabled());

  // A round count that is no number: the conversion error, with its full stop.
  messages.clear();
  Click(Form1->Button3);
  Form1->Edit3->SetText(dir / "plain.bin");
  Form1->Edit6->SetText("ten");
  Click(Form1->Button11);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtStop, "Kelvane",
                                                  "'ten' is not a valid integer value."}}));
  EXPECT_TRUE(std::filesystem::exists(dir / "plain.bin"));
}

TEST_F(WindowsTest, TabVisitsTheControlsInTheirOrder) {
  // Every view's controls at once, so that Tab can reach them all. The arrows take no focus: the
  // arrow keys in their box step them.
  for (vcl::TControl* control : Form1->Controls()) control->SetVisible(true);
  Form1->Button7->SetEnabled(true);
  const std::vector<std::string> expected = {"Edit1",   "Button4", "Edit2",   "Button5", "Edit4",
                                             "Edit5",   "Button6", "Button7", "Button1", "Button2",
                                             "Button3", "Button8", "Button9", "Edit3",   "Button10",
                                             "Edit6",   "Button11"};
  Form1->Show();
  Form1->Edit1->SetFocus();
  ASSERT_TRUE(WaitFor([] { return Form1->ActiveControl() == Form1->Edit1; }, 10000));
  std::vector<std::string> chain;
  while (chain.size() < expected.size()) {
    const vcl::TWinControl* active = Form1->ActiveControl();
    ASSERT_NE(active, nullptr);
    if (std::find(expected.begin(), expected.end(), active->Name()) != expected.end()) {
      chain.push_back(active->Name());
    }
    Form1->SelectNext();
    vcl::Application()->ProcessMessages();
    if (Form1->ActiveControl() == Form1->Edit1) break;
  }
  EXPECT_EQ(chain, expected);
}

TEST_F(WindowsTest, ExitEndsTheProgramWhileTheOtherWindowsShow) {
  Form1->Help1->Click();
  Form1->About2->Click();
  EXPECT_TRUE(RunUntilQuit([] { Form1->Button8->Click(); }));
  EXPECT_FALSE(Form1->Showing());
}

TEST_F(WindowsTest, MenuExitAndTheCloseBoxEndTheProgramToo) {
  EXPECT_TRUE(RunUntilQuit([] { Form1->About1->Click(); }));
  EXPECT_TRUE(RunUntilQuit([] { Form1->Close(); }));
}

}  // namespace
}  // namespace kelvane::testing
