#include <gtest/gtest.h>

#include <QApplication>

#include "ui/vcl/forms.h"
#include "ui_fixture.h"

// The real widgets on Qt's offscreen platform; the application is named as the installed program,
// whose name gives the default error box its caption.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LC_ALL", kelvane::testing::kTestLocale);
  ::testing::InitGoogleTest(&argc, argv);
  char program[] = "/usr/bin/kelvane";
  char* qtArgv[] = {program, nullptr};
  int qtArgc = 1;
  vcl::TApplication application(qtArgc, qtArgv);
  return RUN_ALL_TESTS();
}
