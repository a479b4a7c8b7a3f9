#include <cstdio>

#include "forms/forms.h"
#include "platform/secrets.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  kelvane::ForbidCoreDumps();
  if (!forms::TApplication::HasDisplay()) {
    std::fputs("Kelvane is a desktop program and found no display to open its window on.\n",
               stderr);
    return 1;
  }
  forms::TApplication application(argc, argv);
  CreateForms(application);
  const int result = application.Run();
  DestroyForms();
  return result;
}
