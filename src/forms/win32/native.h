#pragma once

// The Win32 objects behind the form library's components; only the Win32 back end sees this.

#include <windows.h>

#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/forms.h"
#include "forms/menus.h"
#include "forms/threads.h"

namespace forms {

enum class ControlKind {
  Form,
  Button,
  CheckBox,
  Edit,
  Label,
  Panel,
  StatusBar,
  ProgressBar,
  UpDown,
  Memo,
  Image,
  ComboBox
};

struct TControl::Native {
  Native(ControlKind controlKind, HWND window) : kind(controlKind), hwnd(window) {}
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  ControlKind kind;
  HWND hwnd;
  bool destroying = false;  // its children go first and need not leave its list
  TFont font;
  HWND tooltip = nullptr;
  String hint;
  String accessibleName;
  // Filled with this colour behind the control's children and text; clDefault for the system's.
  TColor background = clDefault;
  HBRUSH backgroundBrush = nullptr;

  // An edit box.
  bool acceptFileDrops = false;
  int quietChanges = 0;   // the system's change notices while the text is set by the program
  HWND upDown = nullptr;  // the up-down its arrow keys step

  // A label.
  HWND focusControl = nullptr;

  // A form.
  HWND savedFocus = nullptr;  // the control to give the focus back to when it is activated
  HWND defaultButton = nullptr;
  int clientWidth = -1;  // as last asked for, kept when the menu bar comes or goes
  int clientHeight = -1;

  // A status bar.
  String simpleText;

  // A picture.
  HBITMAP picture = nullptr;
  int pictureWidth = 0;
  int pictureHeight = 0;
  bool transparent = false;
  COLORREF transparentColor = 0;
};

struct TMenuItem::Native {
  UINT command = 0;       // its WM_COMMAND id
  HWND window = nullptr;  // for a menu bar's root: the form showing it
  HMENU bar = nullptr;    // for a menu bar's root: the menu made from it now
};

struct TApplication::Native {
  HWND messageWindow = nullptr;  // wakes the main thread, and takes the timers
  bool terminated = false;
  bool comStarted = false;  // this object initialised COM on the thread, and ends it
};

struct TTimer::Native {
  UINT_PTR id = 0;
  bool running = false;
};

namespace win32 {

std::wstring Wide(std::string_view text);
String Narrow(std::wstring_view text);

HINSTANCE Instance();
// Registers the back end's window classes, once.
void RegisterClasses();

// The control a window shows, or null.
TControl* ControlOf(HWND hwnd);
void Register(HWND hwnd, TControl* control);
void Unregister(HWND hwnd);

// A font for the given height and weight, kept for the program's life.
HFONT FontFor(const TFont& font);
COLORREF ColorRefOf(TColor color);
// What a window fills its background with: its own colour, or the system's for dialogs.
HBRUSH BackgroundBrushOf(HWND hwnd);

// The menu item a WM_COMMAND id stands for, or null.
TMenuItem* MenuItemFor(UINT command);
// Sizes the form so that its client area is the size last asked for.
void ApplyClientSize(TForm& form);
// Messages that a window holding controls answers: its background, and its controls' notices and
// colours. True when handled, with the answer in `result`.
bool ContainerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr wchar_t kFormClass[] = L"KelvaneForm";
inline constexpr wchar_t kPanelClass[] = L"KelvanePanel";
inline constexpr wchar_t kImageClass[] = L"KelvaneImage";
inline constexpr wchar_t kMessageClass[] = L"KelvaneMessages";

// The form's keyboard handling (Tab, Enter, Alt+letter) for a message about to be dispatched;
// true when it has handled the message.
bool PreTranslate(MSG& msg);

// A control's window of `windowClass` in `parent`, with the style every control has.
HWND CreateChildWindow(TWinControl* parent, const wchar_t* windowClass, DWORD style, DWORD exStyle);
// A drop-down list: placed with room below for its list; its choice told (CBN_SELCHANGE).
void PlaceComboBox(HWND hwnd, int left, int top, int width, int height);
void ComboBoxChosen(TControl* control);

// Drops what the accessibility layer keeps for the window, before it goes.
void ForgetAccessibleName(HWND hwnd);

// The window the message box and dialogs stand over: the active window when it is the program's.
HWND ActiveOwner();

}  // namespace win32
}  // namespace forms
