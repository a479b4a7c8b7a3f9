// native.h first: the system headers below need <windows.h> before them.
#include "forms/win32/native.h"
// clang-format off
#include <commctrl.h>
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "forms/backend.h"

namespace forms::backend {

using win32::Narrow;
using win32::Wide;

void Beep() { ::MessageBeep(0); }

namespace {

struct Box {
  std::wstring text;
  TMsgDlgType type;
  // The program's windows disabled while the box shows, as a modal dialog's owner is.
  std::vector<HWND> disabled;
};

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

BOOL CALLBACK DisableForm(HWND hwnd, LPARAM boxPointer) {
  auto* box = reinterpret_cast<Box*>(boxPointer);
  const TControl* control = win32::ControlOf(hwnd);
  if (control != nullptr && control->Handle().kind == ControlKind::Form &&
      ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
    ::EnableWindow(hwnd, FALSE);
    box->disabled.push_back(hwnd);
  }
  return TRUE;
}

RECT ScreenOf(HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = owner != nullptr ? ::MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                     : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (::GetMonitorInfoW(handle, &monitor)) return monitor.rcWork;
  return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

void LayOut(HWND dialog, const Box& box) {
  HFONT font = win32::FontFor(TFont{});
  const RECT screen = ScreenOf(::GetWindow(dialog, GW_OWNER));
  const int iconSize = ::GetSystemMetrics(SM_CXICON);

  // The text wrapped at word boundaries to at most half the screen's width; a word longer than
  // that is broken, as a multi-line box breaks it.
  constexpr UINT kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;
  const int widest = std::max(100, static_cast<int>(screen.right - screen.left) / 2);
  HDC dc = ::GetDC(dialog);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT text{0, 0, widest, 0};
  ::DrawTextW(dc, box.text.empty() ? L" " : box.text.c_str(), -1, &text, DT_CALCRECT | kTextFormat);
  ::SelectObject(dc, old);
  ::ReleaseDC(dialog, dc);
  const int textWidth = std::min<int>(widest, text.right) + 1;
  const int textHeight = text.bottom;

  const int textLeft = kMargin + iconSize + kMargin;
  const int textTop = kMargin + std::max(0, (iconSize - textHeight) / 2);
  const int contentBottom = std::max(kMargin + iconSize, textTop + textHeight);
  const int clientWidth = std::max(textLeft + textWidth + kMargin, kButtonWidth + 2 * kMargin);
  const int buttonTop = contentBottom + kMargin;
  const int clientHeight = buttonTop + kButtonHeight + kMargin;

  HWND icon =
      ::CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin,
                        iconSize, iconSize, dialog, nullptr, win32::Instance(), nullptr);
  const bool information = box.type == TMsgDlgType::mtInformation;
  ::SendMessageW(
      icon, STM_SETICON,
      reinterpret_cast<WPARAM>(::LoadIconW(nullptr, information ? IDI_INFORMATION : IDI_ERROR)), 0);
  HWND label = ::CreateWindowExW(0, WC_STATICW, box.text.c_str(),
                                 WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
                                 textLeft, textTop, textWidth, textHeight, dialog, nullptr,
                                 win32::Instance(), nullptr);
  ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND ok = ::CreateWindowExW(
      0, WC_BUTTONW, L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
      (clientWidth - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), win32::Instance(), nullptr);
  ::SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  RECT outer{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  ::SetWindowPos(dialog, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetFocus(ok);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      LayOut(dialog, *reinterpret_cast<const Box*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // OK, Enter and Escape (IDCANCEL), and the close box (IDCANCEL too).
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        auto* box = reinterpret_cast<Box*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        // Before the box goes, so that the window under it is activated again.
        for (HWND hwnd : box->disabled) ::EnableWindow(hwnd, TRUE);
        box->disabled.clear();
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// A dialog template with no controls: the box makes and places them itself, in pixels.
std::vector<WORD> BoxTemplate(const std::wstring& caption) {
  std::vector<WORD> words;
  const auto dword = [&words](DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
  };
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  dword(WS_EX_DLGMODALFRAME);
  words.push_back(0);                              // no controls
  for (int i = 0; i < 4; ++i) words.push_back(0);  // x, y, cx, cy: set once laid out
  words.push_back(0);                              // no menu
  words.push_back(0);                              // the system's dialog class
  words.insert(words.end(), caption.begin(), caption.end());
  words.push_back(0);
  return words;
}

}  // namespace

void ShowMessageBox(const String& text, TMsgDlgType type, const String& caption) {
  Box box{Wide(text), type, {}};
  HWND owner = win32::ActiveOwner();
  const std::wstring title = Wide(caption);
  ::EnumThreadWindows(::GetCurrentThreadId(), DisableForm, reinterpret_cast<LPARAM>(&box));
  const std::vector<WORD> dialog = BoxTemplate(title);
  const INT_PTR result = ::DialogBoxIndirectParamW(
      win32::Instance(), reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), owner, BoxProc,
      reinterpret_cast<LPARAM>(&box));
  for (HWND hwnd : box.disabled) ::EnableWindow(hwnd, TRUE);
  // Should the box not be made, the message still reaches the person.
  if (result == -1) {
    ::MessageBoxW(owner, box.text.c_str(), title.c_str(),
                  MB_OK | (type == TMsgDlgType::mtInformation ? MB_ICONINFORMATION : MB_ICONERROR));
  }
}

std::optional<String> ShowOpenDialog(const TOpenDialog& dialog) {
  // The filter is a description only: every file is listed under it. A dialog without one shows
  // no filter box at all.
  std::wstring filter;
  if (!dialog.Filter.empty()) {
    filter = Wide(dialog.Filter);
    filter.push_back(L'\0');
    filter += L"*.*";
    filter.push_back(L'\0');
    filter.push_back(L'\0');
  }

  std::wstring file(32768, L'\0');
  std::wstring folder;
  if (!dialog.FileName.empty()) {
    const std::wstring wide = Wide(dialog.FileName);
    const std::size_t slash = wide.find_last_of(L"\\/");
    std::wstring name = wide;
    if (slash != std::wstring::npos) {
      folder = wide.substr(0, slash);
      if (folder.size() == 2 && folder[1] == L':')
        folder += L'\\';  // "C:" alone is a drive's
                          // current folder
      name = wide.substr(slash + 1);
    }
    std::copy_n(name.begin(), std::min(name.size(), file.size() - 1), file.begin());
  } else {
    folder.resize(32768);
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  }
  const std::wstring title = Wide(dialog.Title);

  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = dialog.Owner() != nullptr ? dialog.Owner()->Handle().hwnd : win32::ActiveOwner();
  open.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  open.nFilterIndex = filter.empty() ? 0 : 1;
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  open.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  open.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // A file that does not exist yet may be named, so that a new output file can be chosen. The
  // current directory is the shared code's to move, as the dialog's options say.
  open.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&open)) return std::nullopt;
  return Narrow(file.c_str());
}

}  // namespace forms::backend
