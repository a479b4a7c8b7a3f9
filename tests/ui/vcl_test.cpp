#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/vcl/dialogs.h"
#include "ui/vcl/forms.h"

namespace {

TEST(DefaultErrorBox, TakesItsCaptionFromTheProgramFile) {
  EXPECT_EQ(vcl::Application()->Title(), "Kelvane");
}

// The real box, closed by its "OK" as a person would.
TEST(MessageBox, ShowsOneOkAndWrapsAtHalfTheScreen) {
  const QString longText = QString("word ").repeated(400).trimmed();
  QString title;
  QStringList buttons;
  int labelWidth = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    for (auto* button : box->findChildren<QPushButton*>()) buttons << button->text();
    for (auto* label : box->findChildren<QLabel*>()) {
      if (label->text() == longText) labelWidth = label->width();
    }
    box->findChild<QPushButton*>()->click();
  });
  vcl::MessageDlg(longText, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(buttons, QStringList{"OK"});
  EXPECT_GT(labelWidth, 0);
  EXPECT_LE(labelWidth, QGuiApplication::primaryScreen()->geometry().width() / 2);
}

}  // namespace
