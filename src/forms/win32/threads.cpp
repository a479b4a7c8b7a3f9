#include <atomic>
#include <unordered_map>

#include "forms/backend.h"
#include "forms/win32/native.h"

namespace forms {
namespace {

// Posted to the application's message window to run the calls threads have queued.
constexpr UINT kWakeMessage = WM_APP + 1;

// One wake message waits at a time: a run queues many calls, and a thread's message queue holds
// only so many.
std::atomic<bool> wakePending{false};
std::atomic<HWND> messageWindow{nullptr};

std::unordered_map<UINT_PTR, TTimer*>& Timers() {
  static std::unordered_map<UINT_PTR, TTimer*> timers;
  return timers;
}

HWND MessageWindow() {
  return Application() != nullptr ? Application()->Handle().messageWindow : nullptr;
}

}  // namespace

namespace backend {

void WakeMainThread() {
  HWND window = messageWindow.load();
  if (window == nullptr) return;
  if (!wakePending.exchange(true)) ::PostMessageW(window, kWakeMessage, 0, 0);
}

}  // namespace backend

namespace win32 {

LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      messageWindow = hwnd;
      return 0;
    case WM_DESTROY:
      messageWindow = nullptr;
      return 0;
    case kWakeMessage:
      // Cleared first: a call queued while these run wakes the thread again.
      wakePending = false;
      CheckSynchronize();
      return 0;
    case WM_TIMER: {
      const auto found = Timers().find(wParam);
      if (found != Timers().end()) Dispatch(found->second->OnTimer, found->second);
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace win32

// ---------------------------------------------------------------------------------------------
// TTimer

namespace {

void Stop(TTimer::Native& native) {
  if (!native.running) return;
  if (HWND window = MessageWindow()) ::KillTimer(window, native.id);
  Timers().erase(native.id);
  native.running = false;
}

void Start(TTimer* timer, TTimer::Native& native, int interval) {
  Stop(native);
  HWND window = MessageWindow();
  if (window == nullptr || interval < 0) return;
  // 0 is as soon as the loop is free: the system's shortest interval.
  ::SetTimer(window, native.id, static_cast<UINT>(interval), nullptr);
  Timers()[native.id] = timer;
  native.running = true;
}

}  // namespace

TTimer::TTimer(TComponent* owner, const char* name)
    : TComponent(owner, name), native_(std::make_unique<Native>()) {
  static UINT_PTR next = 0;
  native_->id = ++next;
}

TTimer::~TTimer() { Stop(*native_); }

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  if (enabled_) Start(this, *native_, interval_);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_) {
    Start(this, *native_, interval_);
  } else {
    Stop(*native_);
  }
}

}  // namespace forms
