// Starts the program as its main does, and reports the time from the start of the process to
// the main window on the screen; then ends.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "forms/forms.h"
#include "forms/qt/native.h"
#include "ui/Unit1.h"
#include "ui/startup.h"

namespace {

// Milliseconds since this process was started, from the kernel's record of its start.
double MillisecondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time in clock ticks
  const double startedSeconds = std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return (static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - startedSeconds) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  forms::TApplication application(argc, argv);
  CreateForms(application);
  Form1->Show();
  const QWidget* window = forms::WindowOf(*Form1);
  while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QApplication::processEvents();
  std::printf("%.0f\n", MillisecondsSinceProcessStart());
  DestroyForms();
  return 0;
}
