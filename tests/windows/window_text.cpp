// Tells what a window of another program shows, as a person reads it: one line a visible control,
// "CLASS|TEXT|FLAGS", FLAGS holding "focus" for the one with the keyboard focus and "password" for
// a box that shows stars. The installer's test reads which view a start opened this way. Usage:
// window_text TITLE

#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  std::string bytes(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), length,
                                                                   nullptr, 0, nullptr, nullptr)),
                    '\0');
  if (!bytes.empty()) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
  }
  return bytes;
}

HWND focused = nullptr;

BOOL CALLBACK Show(HWND control, LPARAM) {
  if (!::IsWindowVisible(control)) return TRUE;
  wchar_t name[64] = {};
  ::GetClassNameW(control, name, 64);
  // Another process's text comes through the message, which the system carries across.
  std::wstring text(1024, L'\0');
  text.resize(static_cast<std::size_t>(
      ::SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  std::string flags = control == focused ? "focus" : "";
  if ((::GetWindowLongW(control, GWL_STYLE) & ES_PASSWORD) != 0 && std::wstring(name) == L"Edit") {
    flags += flags.empty() ? "password" : " password";
  }
  std::printf("%s|%s|%s\n", Utf8(name).c_str(), Utf8(text).c_str(), flags.c_str());
  return TRUE;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 2) {
    std::fputs("usage: window_text TITLE\n", stderr);
    return 2;
  }
  HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr || !::IsWindowVisible(window)) return 1;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread)) {
    focused = thread.hwndFocus;
  }
  ::EnumChildWindows(window, Show, 0);
  return 0;
}
