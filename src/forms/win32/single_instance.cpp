// native.h first: the system headers below need <windows.h> before them.
#include "forms/win32/native.h"
//
#include <string>

#include "forms/single_instance.h"

namespace forms {
namespace {

using win32::Wide;

// How long a later start waits for the running one to make its window and to answer.
constexpr DWORD kHandOverMilliseconds = 5000;
// Marks a WM_COPYDATA as one of ours: a message of UTF-8 parts, each ended by a zero.
constexpr ULONG_PTR kMessageMark = 0x4B454C56;  // "KELV"
constexpr wchar_t kInstanceClass[] = L"KelvaneInstance";

std::wstring MutexName(const std::wstring& name) { return L"Local\\" + name; }

// Whether a running process holds the name's mutex.
bool Held(const std::wstring& name) {
  HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, MutexName(name).c_str());
  if (mutex == nullptr) return ::GetLastError() != ERROR_FILE_NOT_FOUND;
  ::CloseHandle(mutex);
  return true;
}

LRESULT CALLBACK InstanceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    auto* instance = reinterpret_cast<TSingleInstance*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (instance == nullptr || data == nullptr || data->dwData != kMessageMark) return FALSE;
    const std::string bytes(static_cast<const char*>(data->lpData), data->cbData);
    std::vector<String> parts;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = bytes.find('\0', start);
      if (end == std::string::npos) return FALSE;
      parts.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    // The sender waits for the answer: the files are handled once it has gone on.
    ::ReplyMessage(TRUE);
    if (instance->OnMessage) Dispatch([&](TObject*) { instance->OnMessage(parts); }, nullptr);
    return TRUE;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

struct TSingleInstance::Native {
  std::wstring name;
  HANDLE mutex = nullptr;
  HWND window = nullptr;
};

TSingleInstance::TSingleInstance(const String& name) : native_(std::make_unique<Native>()) {
  native_->name = Wide(name);
}

TSingleInstance::~TSingleInstance() {
  if (native_->window != nullptr) ::DestroyWindow(native_->window);
  if (native_->mutex != nullptr) ::CloseHandle(native_->mutex);
}

bool TSingleInstance::Claim() {
  if (native_->window != nullptr) return true;
  // The session's own namespace: another user's, or another session's, program is not this one.
  // The system lets go of the mutex of a program that crashed.
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, MutexName(native_->name).c_str());
  if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return false;
  }
  native_->mutex = mutex;  // without one, this start runs alone
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = InstanceProc;
  windowClass.hInstance = win32::Instance();
  windowClass.lpszClassName = kInstanceClass;
  ::RegisterClassExW(&windowClass);  // fails harmlessly once registered
  // A hidden top-level window, which the later starts find by its class and the name.
  native_->window =
      ::CreateWindowExW(WS_EX_TOOLWINDOW, kInstanceClass, native_->name.c_str(), WS_POPUP, 0, 0, 0,
                        0, nullptr, nullptr, win32::Instance(), nullptr);
  if (native_->window != nullptr) {
    ::SetWindowLongPtrW(native_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  return true;
}

bool TSingleInstance::Send(const std::vector<String>& message) {
  std::string bytes;
  for (const String& part : message) {
    bytes += part;
    bytes += '\0';
  }
  const ULONGLONG deadline = ::GetTickCount64() + kHandOverMilliseconds;
  HWND running = nullptr;
  while ((running = ::FindWindowW(kInstanceClass, native_->name.c_str())) == nullptr) {
    // The running one may not have made its window yet; or none may run any more.
    if (::GetTickCount64() >= deadline || !Held(native_->name)) return false;
    ::Sleep(20);
  }
  // The running one may bring its window to the front, as this start would have.
  DWORD process = 0;
  ::GetWindowThreadProcessId(running, &process);
  ::AllowSetForegroundWindow(process);
  COPYDATASTRUCT data{};
  data.dwData = kMessageMark;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.data();
  DWORD_PTR taken = FALSE;
  return ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, kHandOverMilliseconds, &taken) != 0 &&
         taken == TRUE;
}

}  // namespace forms
