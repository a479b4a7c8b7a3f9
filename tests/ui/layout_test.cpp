// The windows' layout tables, pinned: a moved label, a changed caption or a menu item renamed
// shows here.

#include "ui/strong_format_window.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

// One expected control. The name is the key by which it is looked up in its form, and the
// remaining fields are compared with what the control reports.
struct Row {
  const char* name;
  const char* kind;
  const char* caption;  // nullptr: none to compare
  Rect bounds;          // a label's size follows its text: width and height 0 leave it out
  bool visibleAtStart;
};

// The first cast that succeeds decides, so a class derived from another in this list would have to
// be asked before its base. A control of a class not listed becomes "unknown", which no table
// expects, so a new kind of control needs a line here before it can have a row.
std::string KindOf(forms::TComponent* widget) {
  if (dynamic_cast<forms::TButton*>(widget)) return "TButton";
  if (dynamic_cast<forms::TCheckBox*>(widget)) return "TCheckBox";
  if (dynamic_cast<forms::TEdit*>(widget)) return "TEdit";
  if (dynamic_cast<forms::TImage*>(widget)) return "TImage";
  if (dynamic_cast<forms::TLabel*>(widget)) return "TLabel";
  if (dynamic_cast<forms::TPanel*>(widget)) return "TPanel";
  if (dynamic_cast<forms::TStatusBar*>(widget)) return "TStatusBar";
  if (dynamic_cast<forms::TUpDown*>(widget)) return "TUpDown";
  if (dynamic_cast<forms::TMemo*>(widget)) return "TMemo";
  return "unknown";
}

// For an edit box the text stands in for a caption. Every other kind gives an empty string, check
// boxes, panels and memos among them, so their rows carry nullptr and not a caption that could
// never match.
String CaptionOf(forms::TComponent* widget) {
  if (auto* button = dynamic_cast<forms::TButton*>(widget)) return button->Caption();
  if (auto* edit = dynamic_cast<forms::TEdit*>(widget)) return edit->Text();
  if (auto* label = dynamic_cast<forms::TLabel*>(widget)) return label->Caption();
  return {};
}

// Goes from the table to the form and not back: a control without a row isn't noticed, so each new
// control needs its row added by hand. A name that isn't found ends this function at the
// assertion, leaving the later rows unchecked, but the calling test goes on with its next
// statement.
void ExpectLayout(forms::TForm* form, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Adds the row's name to each failure below, which would otherwise point to the same few lines
    // for every control.
    SCOPED_TRACE(row.name);
    // Casting a null pointer gives null again, so the one assertion below covers both a missing
    // component and one that is no TControl.
    auto* control = dynamic_cast<forms::TControl*>(form->FindComponent(row.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(KindOf(control), row.kind);
    // nullptr skips the comparison, while "" demands an empty text, as for the file boxes at the
    // start.
    if (row.caption != nullptr) {
      EXPECT_EQ(CaptionOf(control), row.caption);
    }
    Rect bounds = Bounds(control);
    // Only the local copy is cleared, so position still counts. Label1's row {179, 44, 0, 0} is
    // compared with the label's left and top and two zeros. A row with width 0 must have height 0
    // as well, or it could never match.
    if (row.bounds.width == 0) bounds.width = bounds.height = 0;
    EXPECT_EQ(bounds, row.bounds);
    EXPECT_EQ(control->Visible(), row.visibleAtStart);
  }
}

using Items = std::vector<std::pair<std::string, std::string>>;

// Lists one level of a menu in its order, as pairs of name and caption. It doesn't go down into
// submenus, so the menu bar and each menu on it take a call of their own.
Items ItemsOf(const forms::TMenuItem* menu) {
  Items items;
  for (const forms::TMenuItem* item : menu->Items())
    items.emplace_back(item->Name(), item->Caption());
  return items;
}

// At the start only the panel, its four buttons and the status bar are visible. The hidden
// controls share the space beside the panel: Button6 and Button9 have the very same bounds, and
// Edit3, from 64 down to 88, overlaps Edit2, which begins at 80. A control moved in one group
// therefore can't be judged by the whole table, only beside those shown with it.
TEST_F(WindowsTest, TheMainWindowsLayoutTable) {
  // Captions are compared character by character: "Encrypt " on Button6 ends in a space, and the &
  // in "E&xit" marks the access key. UpDown1 stands flush against its box, as Edit6 begins at 369
  // and is 40 wide, which makes 409.
  ExpectLayout(Form1, {
                          {"Panel1", "TPanel", nullptr, {0, 0, 169, 234}, true},
                          {"Button1", "TButton", "Encrypt a File", {16, 8, 137, 49}, true},
                          {"Button2", "TButton", "Decrypt a File", {16, 64, 137, 49}, true},
                          {"Button3", "TButton", "Burn a File", {16, 120, 137, 49}, true},
                          {"Button8", "TButton", "E&xit", {16, 176, 137, 49}, true},
                          {"Label3", "TLabel", "Kelvane: EnCrypt", {272, 0, 0, 0}, false},
                          {"Label1", "TLabel", "File To Encrypt:", {179, 44, 0, 0}, false},
                          {"Edit1", "TEdit", "", {280, 40, 177, 24}, false},
                          {"Button4", "TButton", "Browse", {471, 40, 65, 25}, false},
                          {"Label2", "TLabel", "Output File:", {203, 84, 0, 0}, false},
                          {"Edit2", "TEdit", "", {280, 80, 177, 24}, false},
                          {"Button5", "TButton", "Browse", {472, 80, 65, 25}, false},
                          {"Label4", "TLabel", "Password:", {215, 124, 0, 0}, false},
                          {"Edit4", "TEdit", "", {280, 120, 145, 24}, false},
                          {"Label5", "TLabel", "Verify Password:", {178, 164, 0, 0}, false},
                          {"Edit5", "TEdit", "", {280, 160, 145, 24}, false},
                          {"Button6", "TButton", "Encrypt ", {224, 200, 113, 33}, false},
                          {"Button9", "TButton", "Decrypt", {224, 200, 113, 33}, false},
                          {"Button7", "TButton", "Stop", {376, 200, 113, 33}, false},
                          {"Label6", "TLabel", "File to Burn:", {194, 68, 0, 0}, false},
                          {"Edit3", "TEdit", "", {272, 64, 177, 24}, false},
                          {"Button10", "TButton", "Browse", {463, 64, 64, 25}, false},
                          {"Label7", "TLabel", "Number of Rounds:", {246, 127, 0, 0}, false},
                          {"Edit6", "TEdit", "50", {369, 124, 40, 24}, false},
                          {"UpDown1", "TUpDown", nullptr, {409, 124, 17, 24}, false},
                          {"Button11", "TButton", "Burn It", {303, 174, 110, 35}, false},
                          {"StatusBar1", "TStatusBar", nullptr, {0, 234, 551, 19}, true},
                      });
  EXPECT_FALSE(Form1->Button7->Enabled());
  EXPECT_EQ(Form1->UpDown1->Min, 1);
  EXPECT_EQ(Form1->UpDown1->Max, 999);
  // The same start value as the "50" in Edit6's row. The two are checked apart, so a new default
  // has to be changed in both places.
  EXPECT_EQ(Form1->UpDown1->Position, 50);
  // Title and filter of each dialog; the burn dialog has no filter at all.
  const std::pair<forms::TOpenDialog*, std::pair<String, String>> dialogs[] = {
      {Form1->OpenDialog1.get(), {"File to Encrypt", "*.*"}},
      {Form1->OpenDialog2.get(), {"Output File..", "*.*"}},
      {Form1->OpenDialog3.get(), {"File to Burn...", ""}},
  };
  for (const auto& [dialog, titleAndFilter] : dialogs) {
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as the
    // end of a macro argument; the Items lists below need them for the same reason.
    EXPECT_EQ((std::pair{dialog->Title, dialog->Filter}), titleAndFilter) << dialog->Name();
  }

  // The menu bar, its File and Tools menus and their items, in order.
  EXPECT_EQ(
      ItemsOf(Form1->MainMenu1->Items()),
      (Items{{"File1", "&File"}, {"Tools1", "&Tools"}, {"Help1", "&Help"}, {"About2", "About"}}));
  // Names and captions part ways here: the item named About1 is the one that reads "Exit", while
  // the About command is About2 on the menu bar. A caption of "-" is how a Windows menu of this
  // kind draws a separator line.
  EXPECT_EQ(ItemsOf(Form1->File1), (Items{{"Encrypt1", "Encrypt"},
                                          {"Decrypt1", "Decrypt"},
                                          {"BurnaFile1", "Burn a File"},
                                          {"N1", "-"},
                                          {"About1", "Exit"}}));
  EXPECT_EQ(ItemsOf(Form1->Tools1), (Items{{"StrongFormat1", "&Strong Format..."},
                                           {"RecoveraPassword1", "&Recover a Password..."}}));
  // These two act as soon as they are clicked on the bar, which is why neither may have items of
  // its own.
  for (forms::TMenuItem* command : {Form1->Help1, Form1->About2}) {
    EXPECT_TRUE(command->Items().empty()) << command->Name();
  }
}

// Neither window is opened first: their position, size and controls are read while only the
// fixture has run, so these are the values they start with.
TEST_F(WindowsTest, TheHelpAndAboutWindowsLayoutTables) {
  EXPECT_EQ(Form2->Caption(), "Help");
  EXPECT_EQ(Form2->Left(), 284);
  EXPECT_EQ(Form2->Top(), 123);
  ExpectLayout(Form2, {
                          {"Memo1", "TMemo", nullptr, {0, 0, 313, 313}, true},
                          {"Button1", "TButton", "O.K.", {128, 320, 75, 41}, true},
                      });
  EXPECT_EQ(Form3->Caption(), "About");
  EXPECT_EQ(Form3->Left(), 262);
  EXPECT_EQ(Form3->Top(), 184);
  EXPECT_EQ(Form3->ClientWidth(), 360);
  EXPECT_EQ(Form3->ClientHeight(), 213);
  // Label3 and Label4, with tops at 72 and 88, lie inside the rectangle of Image1, which reaches
  // from 64 to 209. Moving the image or these labels changes how they overlap.
  ExpectLayout(Form3, {
                          {"Label1", "TLabel", "Kelvane", {80, 8, 0, 0}, true},
                          {"Label2", "TLabel", "by", {160, 56, 0, 0}, true},
                          {"Label3", "TLabel", "Robin Example", {168, 72, 0, 0}, true},
                          {"Label4", "TLabel", "of", {208, 88, 0, 0}, true},
                          {"Image1", "TImage", nullptr, {8, 64, 353, 145}, true},
                      });
}

// Each group of boxes under a heading that names the button reading them; a Browse beside each
// file box; the Code Page box beside the legacy password alone.
TEST_F(WindowsTest, TheStrongFormatWindowsLayoutTable) {
  // The window is opened through its menu item before StrongFormatForm is used, so the table
  // describes it as it first appears to the user.
  Form1->StrongFormat1->Click();
  EXPECT_EQ(StrongFormatForm->ClientWidth(), 612);
  EXPECT_EQ(StrongFormatForm->ClientHeight(), 595);
  // The rows keep a margin of 16 on both sides: the Browse buttons end at 531 + 65, the wide memos
  // at 136 + 460 and the Stop button at 467 + 129, each 596 of the 612 wide window. The status
  // bar's top, 576, plus its height of 19 gives the client height of 595, so a row added above it
  // moves both. The buttons' access keys, N, C, M, E, D and S, are all different, and a new button
  // needs a letter of its own.
  ExpectLayout(StrongFormatForm,
               {
                   {"InputLabel", "TLabel", "Input Files:", {16, 20, 0, 0}, true},
                   {"InputEdit", "TEdit", "", {136, 16, 388, 24}, true},
                   {"InputBrowseButton", "TButton", "Browse", {531, 16, 65, 25}, true},
                   {"OutputLabel", "TLabel", "Output File:", {16, 52, 0, 0}, true},
                   {"OutputEdit", "TEdit", "", {136, 48, 388, 24}, true},
                   {"OutputBrowseButton", "TButton", "Browse", {531, 48, 65, 25}, true},
                   {"MoveUsesLabel",
                    "TLabel",
                    "Move to Strong Format reads the legacy file with:",
                    {16, 84, 0, 0},
                    true},
                   {"LegacyPasswordLabel", "TLabel", "Legacy Password:", {16, 108, 0, 0}, true},
                   {"LegacyPasswordEdit", "TEdit", "", {136, 104, 145, 24}, true},
                   {"CodePageLabel", "TLabel", "Code Page:", {296, 108, 0, 0}, true},
                   {"CodePageEdit", "TEdit", "1252", {368, 104, 49, 24}, true},
                   {"PassphraseUsesLabel",
                    "TLabel",
                    "Move and Encrypt seal with the passphrase; Decrypt opens with it:",
                    {16, 140, 0, 0},
                    true},
                   {"PassphraseLabel", "TLabel", "Passphrase:", {16, 164, 0, 0}, true},
                   {"PassphraseEdit", "TEdit", "", {136, 160, 257, 24}, true},
                   {"VerifyPassphraseLabel", "TLabel", "Verify Passphrase:", {16, 196, 0, 0}, true},
                   {"VerifyPassphraseEdit", "TEdit", "", {136, 192, 257, 24}, true},
                   {"RecipientsUsesLabel",
                    "TLabel",
                    "Encrypt seals to public keys instead, when given:",
                    {16, 228, 0, 0},
                    true},
                   {"RecipientsLabel", "TLabel", "Public Keys:", {16, 252, 0, 0}, true},
                   {"RecipientsMemo", "TMemo", nullptr, {136, 248, 460, 65}, true},
                   {"RecipientsFileLabel", "TLabel", "Recipients File:", {16, 324, 0, 0}, true},
                   {"RecipientsFileEdit", "TEdit", "", {136, 320, 388, 24}, true},
                   {"RecipientsFileBrowseButton", "TButton", "Browse", {531, 320, 65, 25}, true},
                   {"IdentityUsesLabel",
                    "TLabel",
                    "Decrypt opens with identity files instead, when given:",
                    {16, 356, 0, 0},
                    true},
                   {"IdentityLabel", "TLabel", "Identity Files:", {16, 384, 0, 0}, true},
                   {"IdentityEdit", "TEdit", "", {136, 380, 388, 24}, true},
                   {"IdentityBrowseButton", "TButton", "Browse", {531, 380, 65, 25}, true},
                   {"PublicKeyLabel", "TLabel", "Public Key:", {16, 416, 0, 0}, true},
                   {"PublicKeyMemo", "TMemo", nullptr, {136, 412, 460, 41}, true},
                   {"NewKeyPairButton", "TButton", "&New Key Pair...", {136, 460, 113, 25}, true},
                   {"CopyButton", "TButton", "&Copy", {256, 460, 65, 25}, true},
                   {"BurnCheckBox", "TCheckBox", nullptr, {136, 496, 225, 21}, true},
                   {"ArmorCheckBox", "TCheckBox", nullptr, {368, 496, 161, 21}, true},
                   {"MoveButton", "TButton", "&Move to Strong Format", {16, 528, 169, 33}, true},
                   {"EncryptButton", "TButton", "&Encrypt", {193, 528, 129, 33}, true},
                   {"DecryptButton", "TButton", "&Decrypt", {330, 528, 129, 33}, true},
                   {"StopButton", "TButton", "&Stop", {467, 528, 129, 33}, true},
                   {"StatusBar", "TStatusBar", nullptr, {0, 576, 612, 19}, true},
               });
  EXPECT_FALSE(StrongFormatForm->StopButton->Enabled());
  // The table calls both memos TMemo and can't tell them apart: the public key is there to be
  // shown and copied, while the recipients are typed in.
  EXPECT_TRUE(StrongFormatForm->PublicKeyMemo->ReadOnly());
  EXPECT_FALSE(StrongFormatForm->RecipientsMemo->ReadOnly());
}

}  // namespace
}  // namespace kelvane::testing
