#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/forms.h"
#include "ui_fixture.h"

// The real windows on the system's own back end (Qt's offscreen platform on Linux). The
// application is given a first argument of another name, as a launcher may: the default error
// box's caption still comes from the program file.
int main(int argc, char** argv) {
#ifndef _WIN32
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LC_ALL", kelvane::testing::kTestLocale, 1);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  char program[] = "Other.v2.exe";
  char* programArgv[] = {program, nullptr};
  int programArgc = 1;
  forms::TApplication application(programArgc, programArgv);
  return RUN_ALL_TESTS();
}
