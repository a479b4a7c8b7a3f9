#include <QScrollBar>
#include <QTest>

#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

int CountWindows(const char* name) {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) count += window->objectName() == name;
  return count;
}

TEST_F(WindowsTest, HelpShownAgainIsTheSameWindowAtItsOldScrollPosition) {
  Form1->Help1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  QScrollBar* scroll = Form2->Memo1->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 10);
  scroll->setValue(10);

  Click(Form2->Button1);
  EXPECT_FALSE(Form2->isVisible());
  Form1->Help1->trigger();
  Form1->Help1->trigger();
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_EQ(scroll->value(), 10);
  EXPECT_EQ(CountWindows("Form2"), 1);
  EXPECT_TRUE(Form1->isEnabled());  // modeless: the main window stays usable
}

TEST_F(WindowsTest, EnterClosesAFreshlyOpenedHelpWindow) {
  Form1->Help1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  Form2->activateWindow();
  QTest::qWait(0);
  EXPECT_EQ(Form2->focusWidget(), Form2->Button1);
  QTest::keyClick(Form2->focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(Form2->isVisible());
}

TEST_F(WindowsTest, TheHelpTextCanBeSelectedButNotChanged) {
  Form1->Help1->trigger();
  const QString text = Form2->Memo1->toPlainText();
  Form2->Memo1->setFocus();
  QTest::keyClicks(Form2->Memo1, "typed");
  QTest::keyClick(Form2->Memo1, Qt::Key_Delete);
  EXPECT_EQ(Form2->Memo1->toPlainText(), text);
  EXPECT_TRUE(Form2->Memo1->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_TRUE(Form2->Memo1->textInteractionFlags() & Qt::TextSelectableByKeyboard);

  // What it tells agrees with the window: nine characters, what Stop does, and what burning can't
  // do.
  const QStringList lines = text.split('\n');
  EXPECT_EQ(lines.first(), "The Kelvane encryption program");
  EXPECT_TRUE(lines.contains("* You are limited to a nine character long "));
  EXPECT_TRUE(lines.contains("password*"));
  EXPECT_TRUE(lines.contains("Q. Can I stop the encryption process"));
  EXPECT_TRUE(text.contains("no output file is\nwritten"));
  EXPECT_TRUE(text.contains("It is not strong encryption"));
  EXPECT_TRUE(text.contains("solid-state drives"));
  EXPECT_FALSE(text.contains('@'));
}

TEST_F(WindowsTest, AboutsCloseBoxHidesItUntilItIsChosenAgain) {
  Form1->About2->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form3));
  EXPECT_EQ(Form3->size(), QSize(360, 213));
  EXPECT_EQ(Form3->Label1->Caption(), "Kelvane");
  EXPECT_EQ(Form3->Label2->Caption(), "by");
  EXPECT_EQ(Form3->Label4->Caption(), "of");
  EXPECT_EQ(Form3->Image1->pixmap().size(), QSize(348, 139));
  EXPECT_TRUE(Form3->Image1->toolTip().startsWith("https://example.org"));

  Form3->close();
  EXPECT_FALSE(Form3->isVisible());
  Form1->About2->trigger();
  EXPECT_TRUE(Form3->isVisible());
  EXPECT_EQ(CountWindows("Form3"), 1);
}

}  // namespace
}  // namespace kelvane::testing
