/*
 * Drives the main window the way a person would, through clicks, typed text, menu items and file
 * dialogs answered in advance, and checks what shows, what the boxes hold and what lies on disk.
 * WindowsTest supplies the folder `dir` and records message boxes, beeps and dialogs; these
 * records pile up during a test, so they are cleared between steps that are judged separately.
 * Dialog answers are set before the click that opens the dialog, and a click on a run button is
 * followed by RunEnds before its results are read.
 */
#include <cstdlib>
#include <filesystem>

#include "age/age_runs.h"
#include "cipher/cipher_runs.h"
#include "platform/quoted_name.h"
#include "ui/recover_window.h"
#include "ui/strong_format_window.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

using Names = std::vector<std::string>;

// The controls that the encrypt and decrypt views share, in sorted order because the lists are
// compared element by element. Button6 or Button9 is added for the view it belongs to.
const Names kCipherView = {"Button4", "Button5", "Button7", "Edit1",  "Edit2",  "Edit4",
                           "Edit5",   "Label1",  "Label2",  "Label3", "Label4", "Label5"};

// Works on a copy, so kCipherView stays as it is, and sorts again after adding: "Button6" moves
// from the end to its place between "Button5" and "Button7", where the comparison expects it.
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
  for (forms::TButton* button : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button8}) {
    EXPECT_TRUE(button->Visible());
  }
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button9->Enabled());
  EXPECT_FALSE(Form1->Button7->Enabled());
  EXPECT_FALSE(Form2->Showing());
  EXPECT_FALSE(Form3->Showing());
  // The column and the status bar share the height: 234 + 19 = 253, the client height above.
  EXPECT_EQ(Bounds(Form1->Panel1), (Rect{0, 0, 169, 234}));
  EXPECT_EQ(Bounds(Form1->StatusBar1), (Rect{0, 234, 551, 19}));
}

TEST_F(WindowsTest, EachViewByButtonOrMenuShowsItsControlsAndEmptiesTheBoxes) {
  const struct {
    forms::TButton* button;
    forms::TMenuItem* menuItem;
    Names visible;
    String heading;
    String firstLabel;
    String title1;
    String title2;
    // False for the burn view, which leaves the four cipher boxes alone; the label and dialog
    // titles are then not compared, so its row leaves them empty.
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
      // Filled only after the switch to the encrypt view, since that switch empties these four
      // boxes.
      for (forms::TEdit* box : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5}) {
        box->SetText("typed");
      }
      Form1->Edit3->SetText("burn me");
      Form1->Edit6->SetText("7");
      Form1->StatusBar1->SetSimpleText("as left");
      // The reverse of the state at the start, as in a run, so that a view switch that reset the
      // buttons would be noticed below.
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
      for (forms::TEdit* box : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5}) {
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

// Both boxes cut their text to nine characters, whether typed or set at once, and beep once for
// each character taken out: fifteen pasted characters give six beeps.
TEST_F(WindowsTest, PasswordBoxesHoldNineCharactersOfTheWindowsSet) {
  Click(Form1->Button1);
  for (forms::TEdit* box : {Form1->Edit4, Form1->Edit5}) {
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
    // With the box full, a letter put in front is kept and the last one, "i", is pushed out: the
    // cut is at the end, not at the caret.
    Type(box, "X");
    EXPECT_EQ(box->Text(), "Xabcdefgh");
    EXPECT_EQ(beeps, 1);

    box->SetText("");
    beeps = 0;
    // The middle character has no place in the Windows code page, while é and € do. It goes with
    // one beep although it is three bytes here: beeps count characters.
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

  // Opened a third time and cancelled, only to record the file it starts at; that is entry 2 of
  // dialogStartFiles, read at the end.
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

// The Strong Format and Recover windows browse without moving the current directory: it stays
// the folder of the file chosen last in one of the main window's views, where its runs work.
TEST_F(WindowsTest, OnlyTheMainWindowsDialogsMoveTheCurrentDirectory) {
  for (const char* folder : {"views", "other"})
    std::filesystem::create_directory(dir.Path() / folder);
  const String elsewhere = (dir.Path() / "other" / "file.bin").string();
  Click(Form1->Button2);
  AnswerFileDialog((dir.Path() / "views" / "in.bin").string());
  Click(Form1->Button4);
  ASSERT_EQ(std::filesystem::current_path(), dir.Path() / "views");

  const std::pair<forms::TButton*, forms::TEdit*> browsers[] = {
      {StrongFormatForm->InputBrowseButton, StrongFormatForm->InputEdit},
      {StrongFormatForm->OutputBrowseButton, StrongFormatForm->OutputEdit},
      {StrongFormatForm->IdentityBrowseButton, StrongFormatForm->IdentityEdit},
      {RecoverForm->BrowseButton, RecoverForm->FileEdit},
  };
  for (const auto& [button, box] : browsers) {
    SCOPED_TRACE(button->Owner()->Name() + " " + button->Name());
    AnswerFileDialog(elsewhere);
    Click(button);
    EXPECT_EQ(box->Text(), elsewhere);
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "views");
  }

  // The same file chosen in the main window does move the directory, which shows that the loop
  // above passed because of the windows and not the file.
  AnswerFileDialog(elsewhere);
  Click(Form1->Button5);
  EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "other");
}

// Each arrow steps from the number in the box when it holds one within 1 to 999, ends included,
// else from where the arrows stood; in turn, as a person would click them.
TEST_F(WindowsTest, TheArrowsStepTheRoundsWithinTheirRange) {
  struct Step {
    const char* typed;  // nullptr: the box as the step before left it
    forms::TUpDown::TUDBtnType arrow;
    const char* shown;
  };
  // The order of the rows matters, as some start from what the row before left. The first shows
  // that the count begins at 50. "1000" is out of range, so the step up starts from the 998 of the
  // row before and gives 999; "0" then steps down from that 999 to 998. At the ends, 999 up and 1
  // down stay put.
  const Step steps[] = {
      {nullptr, forms::TUpDown::btNext, "51"}, {"999", forms::TUpDown::btNext, "999"},
      {"1", forms::TUpDown::btNext, "2"},      {"2", forms::TUpDown::btPrev, "1"},
      {nullptr, forms::TUpDown::btPrev, "1"},  {"999", forms::TUpDown::btPrev, "998"},
      {"1000", forms::TUpDown::btNext, "999"}, {"0", forms::TUpDown::btPrev, "998"},
      {"1", forms::TUpDown::btPrev, "1"},
  };
  Click(Form1->Button3);
  for (const Step& step : steps) {
    if (step.typed != nullptr) Form1->Edit6->SetText(step.typed);
    Form1->UpDown1->Click(step.arrow);
    EXPECT_EQ(Form1->Edit6->Text(), step.shown)
        << (step.typed ? step.typed : "as left")
        << (step.arrow == forms::TUpDown::btNext ? " up" : " down");
  }
  Form1->Edit6->SetText("any text");  // the box itself takes anything
  EXPECT_EQ(Form1->Edit6->Text(), "any text");
}

// Three runs in a chain: the file sealed by the first is opened by the second and burned by the
// third.
TEST_F(WindowsTest, EncryptDecryptAndBurnByClickingAndTyping) {
  const std::vector<std::uint8_t> plain = PatternBytes(70000);
  WriteBytes(dir / "plain.bin", plain);

  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "s\xC3\xA9same");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully Encrypted"}}));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Done");
  EXPECT_NE(ReadBytes(dir / "sealed.bin"), plain);

  messages.clear();
  ChooseFilesAndPassword(Form1->Button2, "sealed.bin", "opened.bin", "s\xC3\xA9same");
  Click(Form1->Button9);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully decrypted"}}));
  EXPECT_EQ(ReadBytes(dir / "opened.bin"), plain);
  EXPECT_FALSE(std::filesystem::exists(dir / WorkingFileName));

  messages.clear();
  Click(Form1->Button3);
  AnswerFileDialog(dir / "sealed.bin");
  Click(Form1->Button10);
  // Emptied first because typing adds to the text in the box, and "2" would join the count already
  // there.
  Form1->Edit6->SetText("");
  Type(Form1->Edit6, "2");
  Click(Form1->Button11);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully burned."}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "sealed.bin"));
  EXPECT_TRUE(Form1->Edit3->Enabled());
  EXPECT_TRUE(Form1->Button10->Enabled());
}

// A file in the strong format, binary or armored, decrypted the legacy way would give noise: the
// Decrypt view refuses it, names it, and writes nothing. The checks of the boxes come first.
TEST_F(WindowsTest, TheDecryptViewRefusesAFileInTheStrongFormat) {
  WriteBytes(dir / "plain.txt", PatternBytes(5000));
  std::string identity;
  const std::string recipient = GenerateIdentity("", &identity);
  for (const bool armor : {false, true}) {
    AgeEncryptRequest request;
    request.input = dir / "plain.txt";
    request.output = dir / (armor ? "armored.age" : "binary.age");
    request.sealing.recipients = {recipient};
    request.sealing.armor = armor;
    RecordingWindow window;
    RunState state;
    ASSERT_EQ(AgeRuns(window, state).Encrypt(request), RunOutcome::Completed);
  }
  // Taken once the files are made and before any click, so that a refused run that changed or
  // added a file would show up below.
  const std::vector<std::uint8_t> binary = ReadBytes(dir / "binary.age");
  const std::vector<std::uint8_t> armored = ReadBytes(dir / "armored.age");
  const std::vector<std::string> files = FilesIn(dir.Path());

  const String binaryPath = dir / "binary.age";
  struct Case {
    String input, output, password, again;
    String shown;
  };
  // The first two rows fill the boxes properly and differ in how the file is named, by full path
  // or relative to the current directory. The other three also name a file in the strong format,
  // yet lack the output, lack the password or repeat it wrongly, and get that complaint instead,
  // which shows that the boxes are checked first.
  const Case cases[] = {
      {binaryPath, "out.bin", "pw", "pw",
       "Error: " + QuoteName(binaryPath) +
           " is in the strong format: open it with Tools > Strong Format"},
      {"armored.age", "out.bin", "pw", "pw",
       "Error: armored.age is in the strong format: open it with Tools > Strong Format"},
      {"armored.age", "", "pw", "pw", kelvane::text::NoFiles},
      {"binary.age", "out.bin", "", "", kelvane::text::NoPassword},
      {"binary.age", "out.bin", "pw", "pv", kelvane::text::PasswordsDiffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " > " + c.output + " " + c.password + "/" + c.again);
    messages.clear();
    // Entering the view empties the boxes, so the passwords typed below do not add to those of the
    // case before.
    Click(Form1->Button2);
    Form1->Edit1->SetText(c.input);
    Form1->Edit2->SetText(c.output);
    Type(Form1->Edit4, c.password);
    Type(Form1->Edit5, c.again);
    Click(Form1->Button9);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(messages,
              (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error", c.shown}}));
    EXPECT_EQ(FilesIn(dir.Path()), files);
    EXPECT_TRUE(Form1->Button9->Enabled());
  }
  EXPECT_EQ(ReadBytes(dir / "binary.age"), binary);
  EXPECT_EQ(ReadBytes(dir / "armored.age"), armored);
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
  EXPECT_EQ(messages, (std::vector<ShownMessage>{
                          {forms::TMsgDlgType::mtStop, kProgramTitle, "Invalid filename."}}));
  // The error leaves the form as the run had set it: the status text stays, Button6 is off and
  // Button7 on.
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Encrypting file...");
  EXPECT_FALSE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button7->Enabled());

  // The state survives view switches until Stop.
  Click(Form1->Button3);
  Click(Form1->Button2);
  EXPECT_FALSE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button7->Enabled());
  // Button7 is the way back from that state even though no run is left to stop.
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
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtStop, kProgramTitle,
                                                  "'ten' is not a valid integer value."}}));
  // The bad count stops the burn before the file is removed.
  EXPECT_TRUE(std::filesystem::exists(dir / "plain.bin"));
}

TEST_F(WindowsTest, TabVisitsTheControlsInTheirOrder) {
  // Every view's controls at once, so that Tab can reach them all. The arrows take no focus: the
  // arrow keys in their box step them.
  for (forms::TControl* control : Form1->Controls()) control->SetVisible(true);
  // It is disabled at the start, and Tab passes over a disabled control.
  Form1->Button7->SetEnabled(true);
  const std::vector<std::string> expected = {"Edit1",   "Button4", "Edit2",   "Button5", "Edit4",
                                             "Edit5",   "Button6", "Button7", "Button1", "Button2",
                                             "Button3", "Button8", "Button9", "Edit3",   "Button10",
                                             "Edit6",   "Button11"};
  Form1->Show();
  Form1->Edit1->SetFocus();
  ASSERT_TRUE(WaitFor([] { return Form1->ActiveControl() == Form1->Edit1; }, 10000));
  std::vector<std::string> chain;
  // Ends when all 17 names are collected or when focus comes round to Edit1 again. The second way
  // out matters when a control is skipped: the chain is then short and the comparison fails,
  // instead of the loop going round and taking names twice.
  while (chain.size() < expected.size()) {
    const forms::TWinControl* active = Form1->ActiveControl();
    ASSERT_NE(active, nullptr);
    // Focus on a control outside the list is stepped over, so only the order of the listed ones is
    // judged.
    if (std::find(expected.begin(), expected.end(), active->Name()) != expected.end()) {
      chain.push_back(active->Name());
    }
    Form1->SelectNext();
    forms::Application()->ProcessMessages();
    if (Form1->ActiveControl() == Form1->Edit1) break;
  }
  EXPECT_EQ(chain, expected);
}

TEST_F(WindowsTest, ExitEndsTheProgramWhileTheOtherWindowsShow) {
  // Two more windows are opened first, so that the program has to end on the button itself and not
  // on the last window closing.
  Form1->Help1->Click();
  Form1->About2->Click();
  EXPECT_TRUE(RunUntilQuit([] { Form1->Button8->Click(); }));
  EXPECT_FALSE(Form1->Showing());
}

TEST_F(WindowsTest, MenuExitAndTheCloseBoxEndTheProgramToo) {
  // Despite its name, About1 is the exit item. The form is still there after the first quit, to be
  // closed in the second.
  EXPECT_TRUE(RunUntilQuit([] { Form1->About1->Click(); }));
  EXPECT_TRUE(RunUntilQuit([] { Form1->Close(); }));
}

}  // namespace
}  // namespace kelvane::testing
