#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/forms.h"
#include "ui_fixture.h"

// The real windows on the system's own back end (Qt's offscreen platform on Linux); the
// application is named as the installed program, whose name gives the default error box its
// caption.
int main(int argc, char** argv) {
#ifndef _WIN32
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LC_ALL", kelvane::testing::kTestLocale, 1);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  char program[] = "kelvane";
  char* programArgv[] = {program, nullptr};
  int programArgc = 1;
  vcl::TApplication application(programArgc, programArgv);
  return RUN_ALL_TESTS();
}
