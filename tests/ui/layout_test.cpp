// The windows' layout tables, pinned: a moved label, a changed caption or a menu item renamed
// shows here.

#include <QAction>
#include <QMenuBar>

#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

struct Row {
  const char* name;
  const char* kind;
  const char* caption;  // nullptr: none to compare
  QRect bounds;         // a label's size follows its text: width and height 0 leave it out
  bool visibleAtStart;
};

std::string KindOf(QWidget* widget) {
  if (dynamic_cast<vcl::TButton*>(widget)) return "TButton";
  if (dynamic_cast<vcl::TEdit*>(widget)) return "TEdit";
  if (dynamic_cast<vcl::TImage*>(widget)) return "TImage";
  if (dynamic_cast<vcl::TLabel*>(widget)) return "TLabel";
  if (dynamic_cast<vcl::TPanel*>(widget)) return "TPanel";
  if (dynamic_cast<vcl::TStatusBar*>(widget)) return "TStatusBar";
  if (dynamic_cast<vcl::TUpDown*>(widget)) return "TUpDown";
  if (dynamic_cast<vcl::TMemo*>(widget)) return "TMemo";
  return widget->metaObject()->className();
}

QString CaptionOf(QWidget* widget) {
  if (auto* button = dynamic_cast<vcl::TButton*>(widget)) return button->Caption();
  if (auto* edit = dynamic_cast<vcl::TEdit*>(widget)) return edit->Text();
  if (auto* label = dynamic_cast<vcl::TLabel*>(widget)) return label->Caption();
  return {};
}

void ExpectLayout(QWidget* form, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* widget = form->findChild<QWidget*>(row.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(KindOf(widget), row.kind);
    if (row.caption != nullptr) {
      EXPECT_EQ(CaptionOf(widget), QString::fromUtf8(row.caption));
    }
    EXPECT_EQ(widget->pos(), row.bounds.topLeft());
    if (row.bounds.width() > 0) {
      EXPECT_EQ(widget->size(), row.bounds.size());
    }
    EXPECT_EQ(widget->isVisibleTo(widget->parentWidget()), row.visibleAtStart);
  }
}

TEST_F(WindowsTest, TheMainWindowsLayoutTable) {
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
  EXPECT_FALSE(Form1->Button7->isEnabled());
  EXPECT_EQ(Form1->UpDown1->Min, 1);
  EXPECT_EQ(Form1->UpDown1->Max, 999);
  EXPECT_EQ(Form1->UpDown1->Position, 50);
  EXPECT_EQ(Form1->Edit4->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form1->Edit5->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form1->OpenDialog1->Title, "File to Encrypt");
  EXPECT_EQ(Form1->OpenDialog2->Title, "Output File..");
  EXPECT_EQ(Form1->OpenDialog3->Title, "File to Burn...");

  // The menu bar, its File menu and their items, in order.
  std::vector<std::pair<std::string, std::string>> bar;
  for (QAction* action : Form1->MainMenu1->actions()) {
    const QObject* named = action->menu() ? static_cast<QObject*>(action->menu()) : action;
    bar.emplace_back(named->objectName().toStdString(), action->text().toStdString());
  }
  EXPECT_EQ(bar, (std::vector<std::pair<std::string, std::string>>{
                     {"File1", "&File"}, {"Help1", "&Help"}, {"About2", "About"}}));
  std::vector<std::pair<std::string, std::string>> file;
  for (QAction* action : Form1->File1->actions()) {
    file.emplace_back(action->objectName().toStdString(),
                      action->isSeparator() ? "-" : action->text().toStdString());
  }
  EXPECT_EQ(file, (std::vector<std::pair<std::string, std::string>>{{"Encrypt1", "Encrypt"},
                                                                    {"Decrypt1", "Decrypt"},
                                                                    {"BurnaFile1", "Burn a File"},
                                                                    {"N1", "-"},
                                                                    {"About1", "Exit"}}));
}

TEST_F(WindowsTest, TheHelpAndAboutWindowsLayoutTables) {
  EXPECT_EQ(Form2->windowTitle(), "Help");
  EXPECT_EQ(Form2->pos(), QPoint(284, 123));
  ExpectLayout(Form2, {
                          {"Memo1", "TMemo", nullptr, {0, 0, 313, 313}, true},
                          {"Button1", "TButton", "O.K.", {128, 320, 75, 41}, true},
                      });
  EXPECT_EQ(Form3->windowTitle(), "About");
  EXPECT_EQ(Form3->pos(), QPoint(262, 184));
  ExpectLayout(Form3, {
                          {"Label1", "TLabel", "Kelvane", {80, 8, 0, 0}, true},
                          {"Label2", "TLabel", "by", {160, 56, 0, 0}, true},
                          {"Label3", "TLabel", "Robin Example", {168, 72, 0, 0}, true},
                          {"Label4", "TLabel", "of", {208, 88, 0, 0}, true},
                          {"Image1", "TImage", nullptr, {8, 64, 353, 145}, true},
                      });
}

}  // namespace
}  // namespace kelvane::testing
