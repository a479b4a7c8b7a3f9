/*
 * Runs the application object, the timers and the main-thread wake-up on Qt. The constructor finds
 * or makes the QApplication, then sets the title and icon and registers the object with the shared
 * code; Run shows the main form and stays in Qt's loop until Terminate.
 */
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "forms/backend.h"
#include "forms/qt/native.h"
#include "forms/qt/qt_text.h"

// The macro declares an outside function, so it must be used outside any namespace.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace forms {
namespace {

// The program file's own path, as the kernel keeps it; the first argument is whatever the
// program's starter chose to put there.
String ProgramPath() {
  // With an error code a failed read does not throw; the fallback asks Qt, which needs its
  // application object to exist already.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return path.string();
  return FromQString(QCoreApplication::applicationFilePath());
}

}  // namespace

struct TApplication::Native {
  // Qt allows one application object per process, so one made earlier is reused, and ownsQt keeps
  // the destructor from deleting it.
  QApplication* qt = nullptr;
  bool ownsQt = false;
};

TApplication::TApplication(int& argc, char** argv) : native_(std::make_unique<Native>()) {
  native_->qt = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (native_->qt == nullptr) {
    native_->qt = new QApplication(argc, argv);
    native_->ownsQt = true;
  }
  title_ = backend::TitleFromProgramPath(ProgramPath());
  QApplication::setQuitOnLastWindowClosed(false);  // the main window's close decides
  InitResources();
  QApplication::setWindowIcon(QIcon(":/kelvane-32.png"));
  // Lets desktops match the windows to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName("org.example.Kelvane");
  backend::SetApplication(this);
}

TApplication::~TApplication() {
  backend::SetApplication(nullptr);
  if (native_->ownsQt) delete native_->qt;
}

int TApplication::Run() {
  if (mainForm_ == nullptr) return 0;
  mainForm_->Show();
  return QApplication::exec();
}

void TApplication::Terminate() { QApplication::quit(); }

void TApplication::ProcessMessages() { QApplication::processEvents(); }

bool TApplication::HasDisplay() {
  // Any one non-empty variable is enough; no connection to a screen is tried here.
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

namespace backend {

void Beep() { QApplication::beep(); }

// The queued call runs CheckSynchronize from the event loop of the application object's thread,
// whichever thread asks for it.
void WakeMainThread() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

}  // namespace backend

TTimer::TTimer(TComponent* owner, const char* name)
    : TComponent(owner, name), native_(std::make_unique<Native>()) {
  native_->timer.setInterval(interval_);
  // OnTimer is read at each tick, so a handler may be set or changed after construction.
  QObject::connect(&native_->timer, &QTimer::timeout, &native_->timer,
                   [this] { Dispatch(OnTimer, this); });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  native_->timer.setInterval(milliseconds);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) {
    // Starting a timer that is already running begins its interval afresh.
    native_->timer.start();
  } else {
    native_->timer.stop();
  }
}

}  // namespace forms
