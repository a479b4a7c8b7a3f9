#pragma once

#include <functional>

class QObject;

namespace vcl {

// An event handler; the sender is the component that raised the event.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Runs a handler. Whatever it throws goes to the application's default error box and never
// crosses Qt's event loop.
void Dispatch(const TNotifyEvent& handler, QObject* sender);

// The system's default beep. Tests count beeps through the hook instead of hearing them.
void MessageBeep();
void SetBeepHook(std::function<void()> hook);

}  // namespace vcl
