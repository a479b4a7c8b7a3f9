// native.h first: the system headers below need <windows.h> before them.
#include "forms/win32/native.h"
// clang-format off
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cwctype>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "forms/backend.h"

namespace forms {

using win32::ControlOf;
using win32::Narrow;
using win32::Wide;

namespace {

constexpr DWORD kSizeableStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kToolStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

bool CanTakeFocus(HWND form, HWND hwnd) {
  return hwnd != nullptr && ::IsWindow(hwnd) && ::IsChild(form, hwnd) && ::IsWindowVisible(hwnd) &&
         ::IsWindowEnabled(hwnd);
}

// Gives the focus back to the control that had it, or else to the first one Tab reaches.
void RestoreFocus(HWND form) {
  TControl* control = ControlOf(form);
  if (control == nullptr) return;
  HWND saved = control->Handle().savedFocus;
  if (!CanTakeFocus(form, saved)) saved = ::GetNextDlgTabItem(form, nullptr, FALSE);
  if (saved != nullptr && saved != form) ::SetFocus(saved);
}

// The program file's own path. The command line's first word is whatever the program's starter
// chose to put there.
String ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);  // cut short: a longer buffer
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(const char* name, TBorderStyle borderStyle) : TWinControl(nullptr, name) {
  win32::RegisterClasses();
  const bool tool = borderStyle == TBorderStyle::bsToolWindow;
  HWND hwnd = ::CreateWindowExW(tool ? WS_EX_TOOLWINDOW : 0, win32::kFormClass, L"",
                                tool ? kToolStyle : kSizeableStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                400, 300, nullptr, nullptr, win32::Instance(), nullptr);
  if (hwnd == nullptr) throw std::runtime_error("The system could not make a window");
  Attach(std::make_unique<Native>(ControlKind::Form, hwnd));
  // Files dropped on a control that does not take them come to the form, its first ancestor that
  // does.
  ::DragAcceptFiles(hwnd, TRUE);
}

TForm::~TForm() {
  // The controls go while the form is whole.
  DestroyComponents();
  if (Application() != nullptr && Application()->MainForm() == this) {
    Application()->SetMainForm(nullptr);
  }
}

String TForm::Caption() const {
  HWND hwnd = Handle().hwnd;
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void TForm::SetCaption(const String& caption) {
  ::SetWindowTextW(Handle().hwnd, Wide(caption).c_str());
}

void TForm::SetPosition(int left, int top) {
  ::SetWindowPos(Handle().hwnd, nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientSize(int width, int height) {
  Handle().clientWidth = width;
  Handle().clientHeight = height;
  win32::ApplyClientSize(*this);
}

void TForm::SetColor(TColor color) {
  Native& native = Handle();
  native.background = color;
  if (native.backgroundBrush != nullptr) ::DeleteObject(native.backgroundBrush);
  native.backgroundBrush =
      color == clDefault ? nullptr : ::CreateSolidBrush(win32::ColorRefOf(color));
  ::InvalidateRect(native.hwnd, nullptr, TRUE);
}

void TForm::SetDefaultButton(TButton* button) {
  Native& native = Handle();
  if (native.defaultButton != nullptr && ::IsWindow(native.defaultButton)) {
    ::SendMessageW(native.defaultButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  native.defaultButton = button != nullptr ? button->Handle().hwnd : nullptr;
  if (native.defaultButton != nullptr) {
    ::SendMessageW(native.defaultButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

void TForm::SetTabOrder(std::initializer_list<TWinControl*> order) {
  // Tab follows the windows' z-order within each parent. A control inside a panel puts the panel
  // at its place in the form's order, the first time one of its controls comes.
  std::map<HWND, HWND> lastPlaced;  // by parent: the window placed last
  const auto place = [&lastPlaced](const TControl* control) {
    HWND hwnd = control->Handle().hwnd;
    HWND parent = ::GetParent(hwnd);
    const auto last = lastPlaced.find(parent);
    HWND after = last == lastPlaced.end() ? HWND_TOP : last->second;
    ::SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    lastPlaced[parent] = hwnd;
  };
  std::vector<const TControl*> placed;
  for (const TWinControl* control : order) {
    if (control == nullptr) continue;
    std::vector<const TControl*> chain;  // the control and its containers below the form
    for (const TControl* link = control; link != nullptr && link != this; link = link->Parent()) {
      chain.insert(chain.begin(), link);
    }
    for (const TControl* link : chain) {
      if (std::find(placed.begin(), placed.end(), link) != placed.end()) continue;
      place(link);
      placed.push_back(link);
    }
  }
}

TWinControl* TForm::ActiveControl() const {
  HWND form = Handle().hwnd;
  HWND focus = ::GetFocus();
  if (focus == nullptr || !::IsChild(form, focus)) {
    // Not active now: the control that gets the focus back when it is.
    focus = CanTakeFocus(form, Handle().savedFocus) ||
                    (Handle().savedFocus != nullptr && ::IsChild(form, Handle().savedFocus))
                ? Handle().savedFocus
                : nullptr;
  }
  for (HWND hwnd = focus; hwnd != nullptr && hwnd != form; hwnd = ::GetParent(hwnd)) {
    if (TControl* control = ControlOf(hwnd)) return dynamic_cast<TWinControl*>(control);
  }
  return nullptr;
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control != nullptr) control->SetFocus();
}

void TForm::SelectNext(bool forward) {
  HWND form = Handle().hwnd;
  const TWinControl* active = ActiveControl();
  HWND next = ::GetNextDlgTabItem(form, active != nullptr ? active->Handle().hwnd : nullptr,
                                  forward ? FALSE : TRUE);
  if (next == nullptr || next == form) return;
  Handle().savedFocus = next;
  if (::IsWindowVisible(form)) ::SetFocus(next);
  // As Tab does: a box's text is chosen whole.
  if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    ::SendMessageW(next, EM_SETSEL, 0, -1);
  }
}

void TForm::Show() {
  HWND hwnd = Handle().hwnd;
  ::ShowWindow(hwnd, ::IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(hwnd);
  ::BringWindowToTop(hwnd);
  if (::GetActiveWindow() == hwnd && (::GetFocus() == nullptr || ::GetFocus() == hwnd)) {
    RestoreFocus(hwnd);
  }
}

bool TForm::Showing() const { return ::IsWindowVisible(Handle().hwnd) != FALSE; }

void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) {
    try {
      OnCloseQuery(this, canClose);
    } catch (const std::exception& error) {
      Application()->HandleException(error.what());
      canClose = false;
    } catch (...) {
      Application()->HandleException("Unknown error");
      canClose = false;
    }
  }
  if (!canClose) return;
  ::ShowWindow(Handle().hwnd, SW_HIDE);
  if (Application() != nullptr && Application()->MainForm() == this) Application()->Terminate();
}

namespace win32 {

void ApplyClientSize(TForm& form) {
  TControl::Native& native = form.Handle();
  if (native.clientWidth < 0 || native.clientHeight < 0) return;
  HWND hwnd = native.hwnd;
  RECT outer{0, 0, native.clientWidth, native.clientHeight};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)),
                       ::GetMenu(hwnd) != nullptr,
                       static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  int width = outer.right - outer.left;
  int height = outer.bottom - outer.top;
  ::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps, or a frame drawn otherwise than asked, shows in the client area got.
  RECT client;
  ::GetClientRect(hwnd, &client);
  if (client.right != native.clientWidth || client.bottom != native.clientHeight) {
    width += native.clientWidth - client.right;
    height += native.clientHeight - client.bottom;
    ::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

namespace {

// Hands the dropped files' paths to the form, and lets go of the drop.
void DropFiles(TForm& form, HDROP drop) {
  std::vector<String> files;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
    if (!path.empty()) files.push_back(Narrow(path));
  }
  ::DragFinish(drop);
  if (files.empty() || !form.OnDropFiles) return;
  Dispatch([&](TObject* sender) { form.OnDropFiles(sender, files); }, &form);
}

}  // namespace

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TControl* control = ControlOf(hwnd);
  if (control == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  auto* form = static_cast<TForm*>(control);
  LRESULT result = 0;
  if (ContainerMessage(hwnd, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_SIZE:
      form->AlignControls();
      return 0;
    case WM_CLOSE:
      // The close box and Alt+F4 take the path Close() takes.
      form->Close();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(hwnd, focus)) control->Handle().savedFocus = focus;
      }
      break;
    case WM_SETFOCUS:
      RestoreFocus(hwnd);
      return 0;
    case WM_DROPFILES:
      DropFiles(*form, reinterpret_cast<HDROP>(wParam));
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {

TForm* FormOfWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  TControl* control = ControlOf(::GetAncestor(hwnd, GA_ROOT));
  return control != nullptr && control->Handle().kind == ControlKind::Form
             ? static_cast<TForm*>(control)
             : nullptr;
}

// Enter presses the focused button, or else the default button unless the focus is in a
// multi-line box.
bool PressForEnter(TForm& form) {
  TWinControl* focused = form.ActiveControl();
  if (focused != nullptr && focused->Handle().kind == ControlKind::Button) {
    static_cast<TButton*>(focused)->Click();
    return true;
  }
  if (focused != nullptr && focused->Handle().kind == ControlKind::Memo) return false;
  HWND button = form.Handle().defaultButton;
  TControl* control = ControlOf(button);
  if (control == nullptr || !::IsWindowVisible(button) || !::IsWindowEnabled(button)) return false;
  static_cast<TButton*>(control)->Click();
  return true;
}

wchar_t MnemonicOf(const std::wstring& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] != L'&') return static_cast<wchar_t>(std::towlower(caption[i + 1]));
    ++i;
  }
  return 0;
}

// A label's Alt+letter focuses its focus control.
bool FocusForLabelKey(const TWinControl& parent, wchar_t key) {
  for (const TControl* control : parent.Controls()) {
    const TControl::Native& native = control->Handle();
    if (native.kind == ControlKind::Label && native.focusControl != nullptr &&
        ::IsWindowVisible(native.hwnd) && ::IsWindowEnabled(native.hwnd)) {
      std::wstring caption(static_cast<std::size_t>(::GetWindowTextLengthW(native.hwnd)) + 1,
                           L'\0');
      caption.resize(static_cast<std::size_t>(
          ::GetWindowTextW(native.hwnd, caption.data(), static_cast<int>(caption.size()))));
      if (MnemonicOf(caption) == key && ::IsWindowVisible(native.focusControl) &&
          ::IsWindowEnabled(native.focusControl)) {
        ::SetFocus(native.focusControl);
        ::SendMessageW(native.focusControl, EM_SETSEL, 0, -1);
        return true;
      }
    }
    if (const auto* container = dynamic_cast<const TWinControl*>(control)) {
      if (FocusForLabelKey(*container, key)) return true;
    }
  }
  return false;
}

}  // namespace

bool PreTranslate(MSG& msg) {
  TForm* form = FormOfWindow(msg.hwnd);
  if (form == nullptr) {
    // A dialog's keys (the message box's Enter and Escape) keep working when a loop of the
    // program's own turns while the dialog shows.
    HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    wchar_t name[8] = {};
    if (root != nullptr && ::GetClassNameW(root, name, 8) && std::wstring_view(name) == L"#32770") {
      return ::IsDialogMessageW(root, &msg) != FALSE;
    }
    return false;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && ::GetKeyState(VK_MENU) >= 0 &&
      PressForEnter(*form)) {
    return true;
  }
  if (msg.message == WM_SYSCHAR && FocusForLabelKey(*form, static_cast<wchar_t>(std::towlower(
                                                               static_cast<wint_t>(msg.wParam))))) {
    return true;
  }
  // Tab and Shift+Tab, arrow keys between buttons, Alt+letter on buttons.
  return ::IsDialogMessageW(form->Handle().hwnd, &msg) != FALSE;
}

}  // namespace win32

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(int&, char**) : native_(std::make_unique<Native>()) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS |
                   ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
  // The open dialog and the screen reader's names go through COM.
  native_->comStarted =
      SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  title_ = backend::TitleFromProgramPath(ProgramPath());
  win32::RegisterClasses();
  native_->messageWindow = ::CreateWindowExW(0, win32::kMessageClass, L"", 0, 0, 0, 0, 0,
                                             HWND_MESSAGE, nullptr, win32::Instance(), nullptr);
  backend::SetApplication(this);
}

TApplication::~TApplication() {
  if (Application() == this) backend::SetApplication(nullptr);
  if (native_->messageWindow != nullptr) ::DestroyWindow(native_->messageWindow);
  if (native_->comStarted) ::CoUninitialize();
}

int TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->Show();
  int code = 0;
  MSG msg;
  while (!native_->terminated) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (!win32::PreTranslate(msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  native_->terminated = false;
  return code;
}

void TApplication::Terminate() {
  native_->terminated = true;
  // Wakes the loop, which may be waiting for a message.
  if (native_->messageWindow != nullptr) ::PostMessageW(native_->messageWindow, WM_NULL, 0, 0);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that waits for it
      break;
    }
    if (!win32::PreTranslate(msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  CheckSynchronize();
}

bool TApplication::HasDisplay() { return true; }

}  // namespace forms
