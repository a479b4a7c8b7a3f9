#include <cstdio>
#include <cstdlib>

#include "platform/secrets.h"
#include "ui/startup.h"
#include "ui/vcl/forms.h"

namespace {

bool HasDisplay() {
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  kelvane::ForbidCoreDumps();
  if (!HasDisplay()) {
    std::fputs("Kelvane is a desktop program and found no display to open its window on.\n",
               stderr);
    return 1;
  }
  vcl::TApplication application(argc, argv);
  CreateForms(application);
  const int result = application.Run();
  DestroyForms();
  return result;
}
