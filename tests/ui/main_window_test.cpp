#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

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
  EXPECT_EQ(Form1->windowTitle(), "Kelvane");
  EXPECT_EQ(Form1->Client()->size(), QSize(551, 253));
  EXPECT_TRUE(VisibleWorkArea().empty());
  for (QWidget* button : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button8}) {
    EXPECT_TRUE(button->isVisible());
  }
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->isEnabled());
  EXPECT_TRUE(Form1->Button9->isEnabled());
  EXPECT_FALSE(Form1->Button7->isEnabled());
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_EQ(Form1->Panel1->geometry(), QRect(0, 0, 169, 234));
  EXPECT_EQ(Form1->StatusBar1->geometry(), QRect(0, 234, 551, 19));
}

TEST_F(WindowsTest, EachViewByButtonOrMenuShowsItsControlsAndEmptiesTheBoxes) {
  const struct {
    QWidget* button;
    QAction* menuItem;
    Names visible;
    QString heading;
    QString firstLabel;
    QString title1;
    QString title2;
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
      SCOPED_TRACE(view.heading.toStdString() + (byMenu ? " by menu" : " by button"));
      // Boxes of every view hold text; the burn boxes keep theirs across every switch.
      Form1->Button1Click(nullptr);
      for (vcl::TEdit* box : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5}) {
        box->SetText("typed");
      }
      Form1->Edit3->SetText("burn me");
      Form1->Edit6->SetText("7");
      Form1->StatusBar1->SetSimpleText("as left");
      Form1->Button6->setEnabled(false);
      Form1->Button7->setEnabled(true);

      if (byMenu) {
        view.menuItem->trigger();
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
        EXPECT_EQ(box->Text(), view.emptied ? "" : "typed") << box->objectName().toStdString();
      }
      EXPECT_EQ(Form1->Edit3->Text(), "burn me");
      EXPECT_EQ(Form1->Edit6->Text(), "7");
      EXPECT_EQ(Form1->StatusBar1->SimpleText(), "as left");
      EXPECT_FALSE(Form1->Button6->isEnabled());
      EXPECT_TRUE(Form1->Button7->isEnabled());
      EXPECT_EQ(Form1->Button6->Caption(), "Encrypt");
      EXPECT_EQ(Form1->OpenDialog3->Title, "File to Burn...");
      EXPECT_EQ(beeps, 0);
    }
  }
}

TEST_F(WindowsTest, PasswordBoxesHoldNineCharactersOfTheWindowsSet) {
  Click(Form1->Button1);
  for (vcl::TEdit* box : {Form1->Edit4, Form1->Edit5}) {
    SCOPED_TRACE(box->objectName().toStdString());
    beeps = 0;
    Type(box, "abcdefghij");
    EXPECT_EQ(box->Text(), "abcdefghi");
    EXPECT_EQ(beeps, 1);

    box->SetText("");
    beeps = 0;
    box->insert("123456789012345");  // a paste
    EXPECT_EQ(box->Text(), "123456789");
    EXPECT_EQ(beeps, 6);

    box->SetText("abcdefghi");
    box->setCursorPosition(0);
    beeps = 0;
    QTest::keyClicks(box, "X");
    EXPECT_EQ(box->Text(), "Xabcdefgh");
    EXPECT_EQ(box->cursorPosition(), 1);
    EXPECT_EQ(beeps, 1);

    box->SetText("");
    beeps = 0;
    Type(box, QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\xE2\x82\xAC"));  // é, a CJK character, €
    EXPECT_EQ(box->Text(), QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);

    // A very long paste is cut in one go, past any length limit of the box itself.
    box->SetText("");
    beeps = 0;
    box->insert(QString(40000, 'x'));
    EXPECT_EQ(box->Text(), "xxxxxxxxx");
    EXPECT_EQ(beeps, 40000 - 9);
  }
}

TEST_F(WindowsTest, BrowseButtonsFillTheirBoxAndMoveTheCurrentDirectory) {
  QDir(dir.Path()).mkdir("sub");
  const QString chosen = QString::fromStdString(dir / "sub/file.txt");
  Click(Form1->Button2);
  Type(Form1->Edit1, "typed");

  AnswerFileDialog(std::nullopt);
  Click(Form1->Button4);
  EXPECT_EQ(Form1->Edit1->Text(), "typed");

  AnswerFileDialog(chosen);
  Click(Form1->Button4);
  EXPECT_EQ(Form1->Edit1->Text(), chosen);
  EXPECT_EQ(QDir::currentPath(), QString::fromStdString(dir / "sub"));

  AnswerFileDialog(std::nullopt);
  Click(Form1->Button4);
  AnswerFileDialog(QString::fromStdString(dir / "out.bin"));
  Click(Form1->Button5);
  Click(Form1->Button3);
  AnswerFileDialog(QString::fromStdString(dir / "burn.bin"));
  Click(Form1->Button10);
  EXPECT_EQ(Form1->Edit2->Text(), QString::fromStdString(dir / "out.bin"));
  EXPECT_EQ(Form1->Edit3->Text(), QString::fromStdString(dir / "burn.bin"));
  EXPECT_EQ(dialogTitles,
            (std::vector<QString>{"File To Decrypt", "File To Decrypt", "File To Decrypt",
                                  "Output File...", "File to Burn..."}));
  // A dialog opened again starts at the file chosen last in it.
  EXPECT_EQ(dialogStartFiles[2], chosen);
}

TEST_F(WindowsTest, AFileDroppedOnAPathBoxGivesItsPath) {
  Click(Form1->Button1);
  EXPECT_TRUE(DropFile(Form1->Edit1, "/tmp/some file.txt"));
  EXPECT_EQ(Form1->Edit1->Text(), "/tmp/some file.txt");
}

TEST_F(WindowsTest, TheArrowsStepTheRoundsWithinTheirRange) {
  Click(Form1->Button3);
  QWidget* up = Form1->UpDown1->findChild<QWidget*>("UpDown1Up");
  QWidget* down = Form1->UpDown1->findChild<QWidget*>("UpDown1Down");
  Click(up);
  EXPECT_EQ(Form1->Edit6->Text(), "51");
  Form1->Edit6->SetText("999");
  Click(up);
  EXPECT_EQ(Form1->Edit6->Text(), "999");
  Form1->Edit6->SetText("2");
  Click(down);
  Click(down);
  EXPECT_EQ(Form1->Edit6->Text(), "1");
  Form1->Edit6->setFocus();
  QTest::keyClick(Form1->Edit6, Qt::Key_Up);
  EXPECT_EQ(Form1->Edit6->Text(), "2");
  Form1->Edit6->SetText("any text");  // the box itself takes anything
  EXPECT_EQ(Form1->Edit6->Text(), "any text");
}

TEST_F(WindowsTest, EncryptDecryptAndBurnByClickingAndTyping) {
  const std::vector<std::uint8_t> plain = PatternBytes(70000);
  WriteBytes(dir / "plain.bin", plain);

  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin",
                         QString::fromUtf8("s\xC3\xA9same"));
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully Encrypted"}}));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Done");
  EXPECT_NE(ReadBytes(dir / "sealed.bin"), plain);

  messages.clear();
  ChooseFilesAndPassword(Form1->Button2, "sealed.bin", "opened.bin",
                         QString::fromUtf8("s\xC3\xA9same"));
  Click(Form1->Button9);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully decrypted"}}));
  EXPECT_EQ(ReadBytes(dir / "opened.bin"), plain);
  EXPECT_FALSE(std::filesystem::exists(dir / WorkingFileName));

  messages.clear();
  Click(Form1->Button3);
  AnswerFileDialog(QString::fromStdString(dir / "sealed.bin"));
  Click(Form1->Button10);
  Form1->Edit6->selectAll();
  Type(Form1->Edit6, "2");
  Click(Form1->Button11);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully burned."}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "sealed.bin"));
  EXPECT_TRUE(Form1->Edit3->isEnabled());
  EXPECT_TRUE(Form1->Button10->isEnabled());
}

TEST_F(WindowsTest, AnEscapedErrorReachesTheDefaultErrorBoxAndStopRestoresTheButtons) {
  WriteBytes(dir / "plain.bin", PatternBytes(100));
  Click(Form1->Button1);
  Form1->Edit1->SetText(QString::fromStdString(dir / "plain.bin"));
  Form1->Edit2->SetText(QString::fromStdString(dir / "no-such-folder/out"));
  Type(Form1->Edit4, "pw");
  Type(Form1->Edit5, "pw");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(
      messages,
      (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtStop, "Kelvane", "Invalid filename."}}));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Encrypting file...");
  EXPECT_FALSE(Form1->Button6->isEnabled());
  EXPECT_TRUE(Form1->Button7->isEnabled());

  // The state survives view switches until Stop.
  Click(Form1->Button3);
  Click(Form1->Button2);
  EXPECT_FALSE(Form1->Button6->isEnabled());
  EXPECT_TRUE(Form1->Button7->isEnabled());
  Click(Form1->Button7);
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->isEnabled());
  EXPECT_TRUE(Form1->Button9->isEnabled());
  EXPECT_FALSE(Form1->Button7->isEnabled());

  // A round count that is no number: the conversion error, with its full stop.
  messages.clear();
  Click(Form1->Button3);
  Form1->Edit3->SetText(QString::fromStdString(dir / "plain.bin"));
  Form1->Edit6->SetText("ten");
  Click(Form1->Button11);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{vcl::TMsgDlgType::mtStop, "Kelvane",
                                                  "'ten' is not a valid integer value."}}));
  EXPECT_TRUE(std::filesystem::exists(dir / "plain.bin"));
}

TEST_F(WindowsTest, TabVisitsTheControlsInTheirOrder) {
  const std::vector<std::string> expected = {"Edit1",   "Button4", "Edit2",   "Button5", "Edit4",
                                             "Edit5",   "Button6", "Button7", "Button1", "Button2",
                                             "Button3", "Button8", "Button9", "Edit3",   "Button10",
                                             "Edit6",   "UpDown1", "Button11"};
  std::vector<std::string> chain;
  QWidget* widget = Form1->Edit1;
  do {
    const std::string name = widget->objectName().toStdString();
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) chain.push_back(name);
    widget = widget->nextInFocusChain();
  } while (widget != Form1->Edit1 && chain.size() < expected.size());
  EXPECT_EQ(chain, expected);
}

TEST_F(WindowsTest, EveryControlHasAnAccessibleNameAndLabelsLeadToTheirBoxes) {
  for (QWidget* widget : Form1->findChildren<QWidget*>()) {
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPushButton*>(widget)) {
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
  }
  EXPECT_EQ(Form1->Label1->buddy(), Form1->Edit1);
  EXPECT_EQ(Form1->Label5->buddy(), Form1->Edit5);
  EXPECT_EQ(Form1->Label7->buddy(), Form1->Edit6);
}

TEST_F(WindowsTest, ExitEndsTheProgramWhileTheOtherWindowsShow) {
  Form1->Help1->trigger();
  Form1->About2->trigger();
  EXPECT_TRUE(RunUntilQuit([] { Form1->Button8->click(); }));
  EXPECT_FALSE(Form1->isVisible());
}

TEST_F(WindowsTest, MenuExitAndTheCloseBoxEndTheProgramToo) {
  EXPECT_TRUE(RunUntilQuit([] { Form1->About1->trigger(); }));
  EXPECT_TRUE(RunUntilQuit([] { Form1->close(); }));
}

TEST_F(WindowsTest, ScreenshotsOfEachView) {
  QDir().mkpath(KELVANE_SCREENSHOT_DIR);
  const auto save = [](QWidget* window, const QString& name) {
    const QString path = QString(KELVANE_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
  };
  save(Form1, "start");
  Click(Form1->Button1);
  Type(Form1->Edit4, "secret");
  save(Form1, "encrypt");
  Click(Form1->Button2);
  save(Form1, "decrypt");
  Click(Form1->Button3);
  save(Form1, "burn");
  Form1->Help1->trigger();
  save(Form2, "help");
  Form1->About2->trigger();
  save(Form3, "about");
}

}  // namespace
}  // namespace kelvane::testing
