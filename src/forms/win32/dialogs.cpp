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
  Box(std::wstring shown, TMsgDlgType kind) : text(std::move(shown)), type(kind) {}
  std::wstring text;
  TMsgDlgType type;
  // The program's windows disabled while the box shows, as a modal dialog's owner is.
  std::vector<HWND> disabled;
  // The buttons along the foot by command, the default one first; a box that asks for a secret
  // has its masked edit box under the text and no icon.
  std::vector<std::pair<int, const wchar_t*>> buttons = {{IDOK, L"OK"}};
  LPCWSTR icon = nullptr;
  bool asksSecret = false;
  std::wstring secret;
};

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kSecretEdit = 100;
constexpr int kSecretWidth = 260;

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
  const int iconSize = box.asksSecret ? 0 : ::GetSystemMetrics(SM_CXICON);
  const auto made = [&](const wchar_t* type, const wchar_t* text, DWORD style, int left, int top,
                        int width, int height, int id, DWORD extended = 0) {
    HWND child = ::CreateWindowExW(
        extended, type, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win32::Instance(), nullptr);
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
  };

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
  const int textWidth =
      std::max(std::min<int>(widest, text.right) + 1, box.asksSecret ? kSecretWidth : 0);
  const int textHeight = text.bottom;

  const int textLeft = box.asksSecret ? kMargin : kMargin + iconSize + kMargin;
  const int textTop = kMargin + std::max(0, (iconSize - textHeight) / 2);
  int contentBottom = std::max(kMargin + iconSize, textTop + textHeight);
  const int buttons = static_cast<int>(box.buttons.size());
  const int buttonsWidth = buttons * kButtonWidth + (buttons - 1) * kMargin / 2;
  const int clientWidth = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);

  if (!box.asksSecret) {
    HWND icon = made(WC_STATICW, nullptr, SS_ICON, kMargin, kMargin, iconSize, iconSize, -1);
    LPCWSTR shown = box.icon != nullptr                      ? box.icon
                    : box.type == TMsgDlgType::mtInformation ? IDI_INFORMATION
                                                             : IDI_ERROR;
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, shown)), 0);
  }
  made(WC_STATICW, box.text.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, textLeft, textTop,
       textWidth, textHeight, -1);
  HWND focus = nullptr;
  if (box.asksSecret) {
    focus =
        made(WC_EDITW, L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, kMargin,
             contentBottom + kMargin / 2, textWidth, kButtonHeight, kSecretEdit, WS_EX_CLIENTEDGE);
    contentBottom += kMargin / 2 + kButtonHeight;
  }
  const int buttonTop = contentBottom + kMargin;
  const int clientHeight = buttonTop + kButtonHeight + kMargin;
  int left = (clientWidth - buttonsWidth) / 2;
  for (const auto& [id, caption] : box.buttons) {
    const DWORD kind = id == box.buttons.front().first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    HWND button = made(WC_BUTTONW, caption, WS_TABSTOP | kind, left, buttonTop, kButtonWidth,
                       kButtonHeight, id);
    if (focus == nullptr) focus = button;
    left += kButtonWidth + kMargin / 2;
  }

  RECT outer{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  ::SetWindowPos(dialog, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetFocus(focus);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      LayOut(dialog, *reinterpret_cast<const Box*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // OK, Yes, No, Enter and Escape (IDCANCEL), and the close box (IDCANCEL too).
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDYES ||
          LOWORD(wParam) == IDNO) {
        auto* box = reinterpret_cast<Box*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        if (box->asksSecret && LOWORD(wParam) == IDOK) {
          HWND edit = ::GetDlgItem(dialog, kSecretEdit);
          box->secret.assign(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
          box->secret.resize(
              ::GetWindowTextW(edit, box->secret.data(), static_cast<int>(box->secret.size())));
          ::SetWindowTextW(edit, L"");
        }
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

namespace {

// The box over the program's windows, which it disables till it goes; the command that closed
// it, or -1 when it could not be made.
INT_PTR RunBox(Box& box, const String& caption) {
  HWND owner = win32::ActiveOwner();
  const std::wstring title = Wide(caption);
  ::EnumThreadWindows(::GetCurrentThreadId(), DisableForm, reinterpret_cast<LPARAM>(&box));
  const std::vector<WORD> dialog = BoxTemplate(title);
  const INT_PTR result = ::DialogBoxIndirectParamW(
      win32::Instance(), reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), owner, BoxProc,
      reinterpret_cast<LPARAM>(&box));
  for (HWND hwnd : box.disabled) ::EnableWindow(hwnd, TRUE);
  return result;
}

}  // namespace

void ShowMessageBox(const String& text, TMsgDlgType type, const String& caption) {
  Box box(Wide(text), type);
  const INT_PTR result = RunBox(box, caption);
  // Should the box not be made, the message still reaches the person.
  if (result == -1) {
    ::MessageBoxW(win32::ActiveOwner(), box.text.c_str(), Wide(caption).c_str(),
                  MB_OK | (type == TMsgDlgType::mtInformation ? MB_ICONINFORMATION : MB_ICONERROR));
  }
}

bool ShowQuestion(const String& text, const String& caption) {
  Box box(Wide(text), TMsgDlgType::mtInformation);
  // "No" first, as the default: a slip of Enter keeps the file.
  box.buttons = {{IDNO, L"No"}, {IDYES, L"Yes"}};
  box.icon = IDI_QUESTION;
  INT_PTR result = RunBox(box, caption);
  if (result == -1) {
    result = ::MessageBoxW(win32::ActiveOwner(), box.text.c_str(), Wide(caption).c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  }
  return result == IDYES;
}

std::optional<String> ShowSecretBox(const String& caption, const String& prompt) {
  Box box(Wide(prompt), TMsgDlgType::mtInformation);
  box.buttons = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
  box.asksSecret = true;
  if (RunBox(box, caption) != IDOK) return std::nullopt;
  String secret = Narrow(box.secret);
  std::fill(box.secret.begin(), box.secret.end(), L'\0');
  return secret;
}

std::optional<std::vector<String>> ShowOpenDialog(const TOpenDialog& dialog) {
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
  if (dialog.MultiSelect) open.Flags |= OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  // The shared code asks before a file is replaced, as on every system.
  if (!(dialog.ForSaving() ? ::GetSaveFileNameW(&open) : ::GetOpenFileNameW(&open))) {
    return std::nullopt;
  }
  // Several files come as the folder, then each name, each ended by a NUL, and a NUL at the end.
  const std::wstring first(file.c_str());
  std::size_t at = first.size() + 1;
  if (!dialog.MultiSelect || at >= file.size() || file[at] == L'\0') {
    return std::vector<String>{Narrow(first)};
  }
  std::vector<String> files;
  const std::wstring separator = first.empty() || first.back() == L'\\' ? L"" : L"\\";
  while (at < file.size() && file[at] != L'\0') {
    const std::wstring name(file.c_str() + at);
    files.push_back(Narrow(first + separator + name));
    at += name.size() + 1;
  }
  return files;
}

}  // namespace forms::backend
