/*
 * Runs component handlers behind a catch-all, and sounds the beep or calls its hook.
 */
#include "ui/vcl/events.h"

#include <QApplication>
#include <exception>
#include <utility>

#include "ui/vcl/forms.h"

namespace vcl {
namespace {
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

// An unset handler is passed over. A std::exception is reported by its what(), anything else by a
// fixed text; both need the TApplication to exist.
void Dispatch(const TNotifyEvent& handler, QObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& error) {
    Application()->HandleException(error.what());
  } catch (...) {
    Application()->HandleException("Unknown error");
  }
}

void MessageBeep() {
  if (BeepHook()) {
    BeepHook()();
  } else {
    QApplication::beep();
  }
}

void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

}  // namespace vcl
