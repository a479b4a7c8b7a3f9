// native.h first: the system headers below need <windows.h> before them.
#include "forms/win32/native.h"
// clang-format off
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace forms {

using win32::ControlOf;
using win32::Narrow;
using win32::Wide;

namespace {

// Each child gets an id of its own: no control takes IDOK or IDCANCEL, which the keyboard
// handling sends the form for Enter and Escape.
int NextChildId() {
  // The first call gives 101, and after 32767 the count starts again at 101, so an id fits the low
  // word of WM_COMMAND. ContainerMessage finds the sending control by its window handle, not by
  // this id.
  static int next = 100;
  if (++next > 0x7FFF) next = 101;
  return next;
}

// Makes the child visible but with no position or size: it shows nothing until SetBounds, or
// FitLabel for a label, gives it an area. The handle has no owner until the constructor passes it
// to Attach.
HWND CreateChild(TWinControl* parent, const wchar_t* windowClass, DWORD style, DWORD exStyle,
                 const String& text = {}) {
  // The TControl constructor accepts a null parent, so this is where a child control without one
  // is refused. A throw from here leaves the control's constructor, and ~TControl then runs with
  // native_ still null and only takes the control out of its parent's list.
  if (parent == nullptr) throw std::logic_error("A control needs a parent window");
  win32::RegisterClasses();
  HWND hwnd = ::CreateWindowExW(
      exStyle, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0,
      0, 0, 0, parent->Handle().hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextChildId())),
      win32::Instance(), nullptr);
  if (hwnd == nullptr) throw std::runtime_error("The system could not make a window's control");
  return hwnd;
}

std::wstring WindowText(HWND hwnd) {
  // One unit more than the reported length, because GetWindowTextW also writes a terminating null.
  // The reported length may be larger than the real one, so the string is cut to the count
  // actually copied; a failed call gives 0 and so an empty string.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

HWND RootOf(HWND hwnd) { return ::GetAncestor(hwnd, GA_ROOT); }

// Null unless the top window belongs to a control of kind Form, so callers test the result before
// they touch savedFocus.
TControl::Native* RootNative(HWND hwnd) {
  TControl* root = ControlOf(RootOf(hwnd));
  return root != nullptr && root->Handle().kind == ControlKind::Form ? &root->Handle() : nullptr;
}

// Labels size themselves to their text in their font.
void FitLabel(HWND hwnd, const TFont& font) {
  // DT_CALCRECT only measures and draws nothing. The font must be selected first, since a fresh DC
  // measures with its own default font. An empty caption is measured as one space and then given
  // width 0, so the label keeps the height of a line while taking no width.
  const std::wstring text = WindowText(hwnd);
  HDC dc = ::GetDC(hwnd);
  HGDIOBJ old = ::SelectObject(dc, win32::FontFor(font));
  RECT bounds{0, 0, 0, 0};
  ::DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &bounds,
              DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
  if (text.empty()) bounds.right = 0;
  ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
  ::SetWindowPos(hwnd, nullptr, 0, 0, bounds.right, bounds.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A progress bar on a status bar stands at the bar's right end, vertically centred.
void PlaceOnBar(HWND progress) {
  RECT bar;
  RECT own;
  ::GetClientRect(::GetParent(progress), &bar);
  ::GetWindowRect(progress, &own);
  // With a bar of 400 by 22 and a progress bar of 100 by 16, the place is 400 - 100 - 2 = 298 from
  // the left and (22 - 16) / 2 = 3 from the top. A bar that is too small gives 0 instead of a
  // negative position. Only the position changes here, so the size must be set before.
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  ::SetWindowPos(progress, nullptr, std::max<int>(0, bar.right - width - 2),
                 std::max<int>(0, (bar.bottom - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Such a progress bar ignores the left and top it is given: SetBounds and the bar's WM_SIZE both
// ask here and then call PlaceOnBar.
bool IsOnBar(const TControl* control) {
  return control->Handle().kind == ControlKind::ProgressBar && control->Parent() != nullptr &&
         control->Parent()->Handle().kind == ControlKind::StatusBar;
}

// The native part owns its brush, so the old one is deleted before a new one takes its place. With
// clDefault the brush stays null, and the memo's colour answer in ContainerMessage falls back to
// the system's window brush.
void SetBackground(TControl::Native& native, TColor color) {
  native.background = color;
  if (native.backgroundBrush != nullptr) ::DeleteObject(native.backgroundBrush);
  native.backgroundBrush =
      color == clDefault ? nullptr : ::CreateSolidBrush(win32::ColorRefOf(color));
  ::InvalidateRect(native.hwnd, nullptr, TRUE);
}

// UTF-16 positions and characters (code points) in the box's text.
int CharactersBefore(const std::wstring& text, std::size_t units) {
  // The system counts UTF-16 units while SelStart counts code points. For "a", a surrogate pair
  // and "b", which is 4 units, 3 units give 2 characters and 4 give 3. A position inside the pair
  // (2 units) counts the pair as passed, and an unpaired half counts as one character.
  int characters = 0;
  for (std::size_t i = 0; i < std::min(units, text.size()); ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
        text[i - 1] <= 0xDBFF) {
      continue;  // the second half of a pair
    }
    ++characters;
  }
  return characters;
}

// The way back from CharactersBefore: in the same four-unit text, 2 characters give 3 units. It
// never stops between the halves of a pair, and a count past the end gives the text's length.
std::size_t UnitsFor(const std::wstring& text, int characters) {
  std::size_t i = 0;
  for (int seen = 0; seen < characters && i < text.size(); ++seen) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    i += pair ? 2 : 1;
  }
  return i;
}

// Must run before the control is hidden or disabled, while the focus is still on it or on a window
// inside it; if the focus is anywhere else, nothing moves. When the tab order offers no other
// control, the top window itself takes the focus.
void FocusNextAfter(HWND hwnd) {
  HWND focus = ::GetFocus();
  if (focus == nullptr || (focus != hwnd && !::IsChild(hwnd, focus))) return;
  HWND root = RootOf(hwnd);
  HWND next = ::GetNextDlgTabItem(root, hwnd, FALSE);
  ::SetFocus(next != nullptr && next != hwnd ? next : root);
}

// What every system control of the back end goes through first.
LRESULT CALLBACK ControlSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
  TControl* control = ControlOf(hwnd);
  // Tested before the null check below, so the subclass is removed even if the window is no longer
  // registered to a control.
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, ControlSubclass, id);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
  }
  if (control == nullptr) return ::DefSubclassProc(hwnd, message, wParam, lParam);
  TControl::Native& native = control->Handle();
  switch (message) {
    case WM_SETFOCUS:
      // The form gives the focus back here when it is activated again.
      if (TControl::Native* root = RootNative(hwnd)) root->savedFocus = hwnd;
      break;
    case WM_KEYDOWN:
      // An edit linked by TUpDown::SetAssociate turns the arrow keys into clicks on its up-down
      // control. Returning 0 keeps the keys from the edit, which would otherwise move its caret.
      if (native.upDown != nullptr && (wParam == VK_UP || wParam == VK_DOWN)) {
        if (auto* upDown = static_cast<TUpDown*>(ControlOf(native.upDown))) {
          upDown->Click(wParam == VK_UP ? TUpDown::btNext : TUpDown::btPrev);
        }
        return 0;
      }
      break;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wParam);
      auto* edit = static_cast<TEdit*>(control);
      // The control is used as an edit only after its kind has been checked, by the order of these
      // tests. A drop on anything else, or on a read-only edit, is ignored, but DragFinish still
      // runs to free the drop's memory.
      if (native.kind == ControlKind::Edit && native.acceptFileDrops && !edit->ReadOnly()) {
        // Only the first dropped file (index 0) is taken. Asked without a buffer, the call returns
        // the length without the terminating null, hence the extra unit in the buffer; the second
        // call returns the count copied. SetText then raises OnChange if the path differs from the
        // present text.
        const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        path.resize(::DragQueryFileW(drop, 0, path.data(), length + 1));
        if (!path.empty()) edit->SetText(Narrow(path));
      }
      ::DragFinish(drop);
      return 0;
    }
    case WM_SIZE:
      if (native.kind == ControlKind::StatusBar) {
        // The bar takes its new size first. Its progress bars are placed from its right edge, so
        // each has to be moved again whenever that edge moves.
        const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        for (TControl* child : static_cast<TWinControl*>(control)->Controls()) {
          if (IsOnBar(child)) PlaceOnBar(child->Handle().hwnd);
        }
        return result;
      }
      break;
    case WM_GETDLGCODE:
      // Tab leaves a memo that takes typing for the next control, as on the other system; Enter
      // stays in it.
      if (native.kind == ControlKind::Memo && !static_cast<TMemo*>(control)->ReadOnly()) {
        // An edit control asks for all keys through the same bit as DLGC_WANTMESSAGE, so clearing
        // DLGC_WANTTAB alone would still keep Tab here. That bit is cleared only when the query is
        // about a Tab press; for other keys, Enter among them, it stays. lParam is null when the
        // query concerns no particular message.
        LRESULT code = ::DefSubclassProc(hwnd, message, wParam, lParam);
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
          code &= ~DLGC_WANTMESSAGE;
        }
        return code & ~DLGC_WANTTAB;
      }
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

HWND win32::CreateChildWindow(TWinControl* parent, const wchar_t* windowClass, DWORD style,
                              DWORD exStyle) {
  return CreateChild(parent, windowClass, style, exStyle);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TWinControl* parent, String name)
    : TComponent(parent, std::move(name)), parent_(parent) {
  // The control is listed before it has a window: native_ stays null until the derived constructor
  // calls Attach.
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  // Set before the children are destroyed: each child's destructor reads this flag on its parent
  // and then leaves the parent's list alone.
  if (native_ != nullptr) native_->destroying = true;
  // The children's windows live in this one's: theirs go first.
  DestroyComponents();
  if (native_ != nullptr) {
    // Both calls take the window handle from native_, so it is released only after them.
    if (!native_->accessibleName.empty()) win32::ForgetAccessibleName(native_->hwnd);
    win32::Unregister(native_->hwnd);
    native_.reset();
  }
  // A parent being destroyed is past its list already.
  if (parent_ != nullptr && parent_->native_ != nullptr && !parent_->native_->destroying) {
    std::erase(parent_->controls_, this);
  }
}

// Takes ownership of the native part, once the derived constructor has made the window. native_ is
// set before Register, because from then on a message can find this control through ControlOf and
// ask for its Handle. The font and the subclass come after that.
void TControl::Attach(std::unique_ptr<Native> native) {
  native_ = std::move(native);
  HWND hwnd = native_->hwnd;
  win32::Register(hwnd, this);
  ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::FontFor(native_->font)), FALSE);
  switch (native_->kind) {
    case ControlKind::Form:
    case ControlKind::Panel:
    case ControlKind::Image:
      break;  // the back end's own classes handle their messages themselves
    default:
      ::SetWindowSubclass(hwnd, ControlSubclass, 1, 0);
      break;
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  HWND hwnd = native_->hwnd;
  // A label ignores the width and height asked for: it is moved and then measured again from its
  // text.
  if (native_->kind == ControlKind::Label) {
    ::SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitLabel(hwnd, native_->font);
    return;
  }
  // The size goes first, because PlaceOnBar reads the window's actual size to work out the
  // position.
  if (IsOnBar(this)) {
    ::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceOnBar(hwnd);
    return;
  }
  if (native_->kind == ControlKind::ComboBox)
    return win32::PlaceComboBox(hwnd, left, top, width, height);
  ::SetWindowPos(hwnd, nullptr, left, top, std::max(0, width), std::max(0, height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
// The window's screen rectangle, mapped as two corner points into the parent's client area.
// GetParent also returns the owner of a top-level window, so the WS_CHILD test leaves such a
// window in screen coordinates.
RECT BoundsInParent(HWND hwnd) {
  RECT bounds;
  ::GetWindowRect(hwnd, &bounds);
  if (HWND parent = ::GetParent(hwnd);
      parent != nullptr && (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
  }
  return bounds;
}
}  // namespace

int TControl::Left() const { return BoundsInParent(native_->hwnd).left; }
int TControl::Top() const { return BoundsInParent(native_->hwnd).top; }

int TControl::Width() const {
  const RECT bounds = BoundsInParent(native_->hwnd);
  return bounds.right - bounds.left;
}

int TControl::Height() const {
  const RECT bounds = BoundsInParent(native_->hwnd);
  return bounds.bottom - bounds.top;
}

// Reads the control's own style bit, not IsWindowVisible, which also looks at the parents. A
// control on a form that is still hidden therefore counts as visible, and SetVisible(false) on it
// is not skipped.
bool TControl::Visible() const {
  return (::GetWindowLongW(native_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool visible) {
  HWND hwnd = native_->hwnd;
  if (visible == Visible()) return;
  // The focus moves on first, while the control is still shown and still holds it.
  if (!visible && native_->kind != ControlKind::Form) FocusNextAfter(hwnd);
  // A form is activated as it shows; SW_SHOWNA shows a child without activating anything.
  if (native_->kind == ControlKind::Form) {
    ::ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
  } else {
    ::ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
  }
}

bool TControl::Enabled() const { return ::IsWindowEnabled(native_->hwnd) != FALSE; }

void TControl::SetEnabled(bool enabled) {
  // A disabled control that kept the focus would leave the keyboard with nowhere to go.
  if (!enabled) FocusNextAfter(native_->hwnd);
  ::EnableWindow(native_->hwnd, enabled ? TRUE : FALSE);
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->AlignControls();
}

void TControl::SetFont(const TFont& font) {
  // Kept as well as sent, because WM_SETFONT carries no colour: ContainerMessage reads font.Color
  // when a label or memo asks for its colours, which is why the control is also redrawn at the
  // end. A label is measured again, as its size follows its font.
  native_->font = font;
  ::SendMessageW(native_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::FontFor(font)), TRUE);
  if (native_->kind == ControlKind::Label) FitLabel(native_->hwnd, font);
  ::InvalidateRect(native_->hwnd, nullptr, TRUE);
}

void TControl::SetHint(const String& hint) {
  native_->hint = hint;
  HWND hwnd = native_->hwnd;
  if (native_->kind == ControlKind::Form) return;  // a window's hint has nowhere to show
  // The tool is named by the parent window in hwnd and the control's own window in uId. Both must
  // be the same on each call, or the text update would not find the tool added the first time.
  // With TTF_SUBCLASS the tooltip watches the control's mouse messages itself.
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = ::GetParent(hwnd);
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
  // lpszText wants a writable buffer, so the text needs a named string that lives until the
  // messages below have been sent.
  std::wstring text = Wide(hint);
  tool.lpszText = text.data();
  // The tooltip is made on the first call and reused after that. An empty hint keeps it but
  // switches it off, and a later text switches it on again.
  if (native_->tooltip == nullptr) {
    native_->tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, RootOf(hwnd),
                                         nullptr, win32::Instance(), nullptr);
    // Without a tooltip window the hint is still stored, and the next SetHint tries again.
    if (native_->tooltip == nullptr) return;
    ::SendMessageW(native_->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    ::SendMessageW(native_->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  ::SendMessageW(native_->tooltip, TTM_ACTIVATE, hint.empty() ? FALSE : TRUE, 0);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

int TWinControl::ClientWidth() const {
  RECT client;
  ::GetClientRect(Handle().hwnd, &client);
  // A client rectangle starts at 0, 0, so its right edge is the width and its bottom edge the
  // height.
  return client.right;
}

int TWinControl::ClientHeight() const {
  RECT client;
  ::GetClientRect(Handle().hwnd, &client);
  return client.bottom;
}

namespace {
// Climbs to the control that has no parent; the result is null if that one is not a form.
TForm* FormOf(const TControl* control) {
  while (control->Parent() != nullptr) control = control->Parent();
  return control->Handle().kind == ControlKind::Form
             ? static_cast<TForm*>(const_cast<TControl*>(control))
             : nullptr;
}
}  // namespace

// A form is focused when it is the thread's active window. Any other control asks its form for the
// active control instead of asking the system where the focus is.
bool TWinControl::Focused() const {
  if (Handle().kind == ControlKind::Form) return ::GetActiveWindow() == Handle().hwnd;
  const TForm* form = FormOf(this);
  return form != nullptr && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  HWND hwnd = Handle().hwnd;
  // A form that is not visible is left as it is: this call does not show it.
  if (Handle().kind == ControlKind::Form) {
    if (::IsWindowVisible(hwnd)) ::SetForegroundWindow(hwnd);
    return;
  }
  // A hidden window takes the focus when it shows.
  if (TControl::Native* root = RootNative(hwnd)) root->savedFocus = hwnd;
  // The test is on the top window, not on the control. While that window is hidden only savedFocus
  // is set, and the real focus is left alone.
  if (::IsWindowVisible(RootOf(hwnd))) ::SetFocus(hwnd);
}

// ---------------------------------------------------------------------------------------------
// The controls

TButton::TButton(TWinControl* parent, const char* name, const String& caption)
    : TWinControl(parent, name) {
  Attach(std::make_unique<Native>(
      ControlKind::Button,
      CreateChild(parent, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0, caption)));
}

String TButton::Caption() const { return Narrow(WindowText(Handle().hwnd)); }

void TButton::SetCaption(const String& caption) {
  ::SetWindowTextW(Handle().hwnd, Wide(caption).c_str());
}

// The button's own click (BN_CLICKED) comes here too.
void TButton::Click() {
  // ContainerMessage sends the user's click here, and code may call this directly. The test gives
  // both the same rule: a disabled button raises no OnClick.
  if (!Enabled()) return;
  Dispatch(OnClick, this);
}

TCheckBox::TCheckBox(TWinControl* parent, const char* name, const String& caption)
    : TWinControl(parent, name) {
  // BS_AUTOCHECKBOX makes the system turn the mark over on a user's click, so ContainerMessage has
  // nothing to do for a check box. Click below does the same turn for code.
  Attach(std::make_unique<Native>(
      ControlKind::CheckBox,
      CreateChild(parent, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, 0, caption)));
}

bool TCheckBox::Checked() const {
  return ::SendMessageW(Handle().hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  ::SendMessageW(Handle().hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Click() {
  if (Enabled()) SetChecked(!Checked());
}

TEdit::TEdit(TWinControl* parent, const char* name, const String& accessibleName)
    : TWinControl(parent, name) {
  HWND hwnd =
      CreateChild(parent, WC_EDITW, ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE);
  Attach(std::make_unique<Native>(ControlKind::Edit, hwnd));
  // Any length: whatever limit a box has is its form's to set.
  ::SendMessageW(hwnd, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  SetAccessibleName(accessibleName);
}

String TEdit::Text() const { return Narrow(WindowText(Handle().hwnd)); }

// The new text is compared first: setting the text already there raises no OnChange and leaves the
// caret alone. Otherwise quietChanges is above zero while the window text changes, which makes
// ContainerMessage ignore EN_CHANGE, and a single OnChange is raised at the end.
void TEdit::SetText(const String& text) {
  HWND hwnd = Handle().hwnd;
  const std::wstring wide = Wide(text);
  if (wide == WindowText(hwnd)) return;
  // One OnChange for the whole text, as the system's own notice may or may not come.
  ++Handle().quietChanges;
  ::SetWindowTextW(hwnd, wide.c_str());
  // Lowered before OnChange runs, so changes that the handler makes are reported in the usual way.
  --Handle().quietChanges;
  // The caret after the text, where typing would have left it.
  ::SendMessageW(hwnd, EM_SETSEL, wide.size(), static_cast<LPARAM>(wide.size()));
  Dispatch(OnChange, this);
}

// The cast to unsigned char keeps a character above 0x7F from being sign-extended into a different
// code. A zero character turns the masking off. The edit does not repaint itself on this message,
// hence the redraw.
void TEdit::SetPasswordChar(char character) {
  ::SendMessageW(Handle().hwnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(character), 0);
  ::InvalidateRect(Handle().hwnd, nullptr, TRUE);
}

bool TEdit::ReadOnly() const {
  return (::GetWindowLongW(Handle().hwnd, GWL_STYLE) & ES_READONLY) != 0;
}

void TEdit::SetReadOnly(bool readOnly) {
  ::SendMessageW(Handle().hwnd, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

// The start of the selection as a count of code points, so it can be handed back to SetSelStart
// even when the text holds surrogate pairs.
int TEdit::SelStart() const {
  DWORD start = 0;
  ::SendMessageW(Handle().hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return CharactersBefore(WindowText(Handle().hwnd), start);
}

void TEdit::SetSelStart(int position) {
  // A negative position becomes 0 and one past the end becomes the end. Using the same value for
  // both ends of the selection leaves just a caret, which is then scrolled into view.
  const std::size_t units = UnitsFor(WindowText(Handle().hwnd), std::max(0, position));
  ::SendMessageW(Handle().hwnd, EM_SETSEL, units, static_cast<LPARAM>(units));
  ::SendMessageW(Handle().hwnd, EM_SCROLLCARET, 0, 0);
}

void TEdit::SetAcceptFileDrops(bool accept) {
  // ControlSubclass checks this flag on WM_DROPFILES, along with the read-only state.
  Handle().acceptFileDrops = accept;
  ::DragAcceptFiles(Handle().hwnd, accept ? TRUE : FALSE);
}

TLabel::TLabel(TWinControl* parent, const char* name, const String& caption)
    : TControl(parent, name) {
  // SS_NOTIFY: the mouse reaches it, for a hint.
  HWND hwnd = CreateChild(parent, WC_STATICW, SS_LEFTNOWORDWRAP | SS_NOTIFY, 0, caption);
  Attach(std::make_unique<Native>(ControlKind::Label, hwnd));
  // Measured after Attach, which has given the window its font by then.
  FitLabel(hwnd, Handle().font);
}

String TLabel::Caption() const { return Narrow(WindowText(Handle().hwnd)); }

void TLabel::SetCaption(const String& caption) {
  ::SetWindowTextW(Handle().hwnd, Wide(caption).c_str());
  FitLabel(Handle().hwnd, Handle().font);
  ::InvalidateRect(Handle().hwnd, nullptr, TRUE);
}

void TLabel::SetFocusControl(TWinControl* control) {
  // The window handle is kept, not the control.
  Handle().focusControl = control != nullptr ? control->Handle().hwnd : nullptr;
}

TPanel::TPanel(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  // WS_EX_CONTROLPARENT: Tab walks into its controls.
  Attach(std::make_unique<Native>(
      ControlKind::Panel,
      CreateChild(parent, win32::kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT)));
}

TStatusBar::TStatusBar(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  // It takes the bounds it is given: the form keeps it at its foot.
  HWND hwnd = CreateChild(parent, STATUSCLASSNAMEW,
                          CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | WS_CLIPCHILDREN, 0);
  // SB_SIMPLE then gives the bar one undivided text, the one that SetSimpleText writes under
  // SB_SIMPLEID.
  Attach(std::make_unique<Native>(ControlKind::StatusBar, hwnd));
  ::SendMessageW(hwnd, SB_SIMPLE, TRUE, 0);
  SetAccessibleName("Status");
}

String TStatusBar::SimpleText() const { return Handle().simpleText; }

void TStatusBar::SetSimpleText(const String& text) {
  // The kept copy is what SimpleText returns; the window is not asked for it.
  Handle().simpleText = text;
  ::SendMessageW(Handle().hwnd, SB_SETTEXTW, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

TProgressBar::TProgressBar(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  HWND hwnd = CreateChild(parent, PROGRESS_CLASSW, 0, 0);
  Attach(std::make_unique<Native>(ControlKind::ProgressBar, hwnd));
  ::SendMessageW(hwnd, PBM_SETRANGE32, 0, max_);
}

void TProgressBar::SetMax(int max) {
  // Must not be negative: SetPosition clamps to the range 0 to max_, and std::clamp needs its
  // lower bound not to exceed the upper. With a maximum of 50, position 70 becomes 50.
  max_ = max;
  ::SendMessageW(Handle().hwnd, PBM_SETRANGE32, 0, max_);
}

int TProgressBar::Position() const {
  return static_cast<int>(::SendMessageW(Handle().hwnd, PBM_GETPOS, 0, 0));
}

void TProgressBar::SetPosition(int position) {
  ::SendMessageW(Handle().hwnd, PBM_SETPOS, std::clamp(position, 0, max_), 0);
}

TUpDown::TUpDown(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  HWND hwnd = CreateChild(parent, UPDOWN_CLASSW, 0, 0);
  Attach(std::make_unique<Native>(ControlKind::UpDown, hwnd));
  // The control never moves by itself (its parent refuses every change): a wide range in the
  // right direction only makes the upper arrow the one that counts up.
  ::SendMessageW(hwnd, UDM_SETRANGE32, static_cast<WPARAM>(-1000000), 1000000);
  ::SendMessageW(hwnd, UDM_SETPOS32, 0, 0);
}

// The link runs both ways: associate_ points to the edit, and the edit's native part holds this
// window for the Up and Down keys. The old edit is unlinked first, so its arrow keys stop clicking
// here; it must still exist at that point. Null only unlinks.
void TUpDown::SetAssociate(TEdit* edit) {
  if (associate_ != nullptr) associate_->Handle().upDown = nullptr;
  associate_ = edit;
  if (edit != nullptr) edit->Handle().upDown = Handle().hwnd;
}

// A memo starts read-only, until SetReadOnly(false) opens it for typing. The special Tab handling
// in ControlSubclass applies only from then on.
TMemo::TMemo(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  // ES_WANTRETURN: Enter in the box stays in the box instead of pressing the default button.
  HWND hwnd = CreateChild(
      parent, WC_EDITW,
      ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
      WS_EX_CLIENTEDGE);
  Attach(std::make_unique<Native>(ControlKind::Memo, hwnd));
  ::SendMessageW(hwnd, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
}

std::vector<String> TMemo::Lines() const {
  const String text = Narrow(WindowText(Handle().hwnd));
  std::vector<String> lines;
  // An empty memo gives no lines, not one empty line.
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    // Splits at each line feed and drops one carriage return before it. The text after the last
    // break is a line too, even if empty: "a\r\nb" gives "a" and "b", and "a\r\n" gives "a" and an
    // empty line.
    const std::size_t end = text.find('\n', start);
    String line = text.substr(start, end == String::npos ? String::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == String::npos) break;
    start = end + 1;
  }
  return lines;
}

void TMemo::SetLines(const std::vector<String>& lines) {
  String text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The edit control breaks lines at a carriage return and line feed pair. It goes between lines
    // only, so Lines finds no extra line at the end. A list holding one empty string makes an
    // empty text, which reads back as no lines at all.
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  ::SetWindowTextW(Handle().hwnd, Wide(text).c_str());
}

void TMemo::SetColor(TColor color) { SetBackground(Handle(), color); }

bool TMemo::ReadOnly() const {
  return (::GetWindowLongW(Handle().hwnd, GWL_STYLE) & ES_READONLY) != 0;
}

void TMemo::SetReadOnly(bool readOnly) {
  ::SendMessageW(Handle().hwnd, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

TImage::TImage(TWinControl* parent, const char* name) : TControl(parent, name) {
  Attach(
      std::make_unique<Native>(ControlKind::Image, CreateChild(parent, win32::kImageClass, 0, 0)));
}

void TImage::SetPicture(const String& resourceName, bool transparent) {
  Native& native = Handle();
  // The native part owns the bitmap, so the previous one is freed before the next is loaded. If
  // loading fails, the picture is null and its size 0 by 0, and ImageProc paints only the
  // background.
  if (native.picture != nullptr) ::DeleteObject(native.picture);
  // LR_CREATEDIBSECTION keeps the bitmap's own colours instead of mapping them to the display's.
  native.picture = static_cast<HBITMAP>(::LoadImageW(win32::Instance(), Wide(resourceName).c_str(),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  native.pictureWidth = 0;
  native.pictureHeight = 0;
  native.transparent = transparent;
  if (native.picture != nullptr) {
    BITMAP bitmap{};
    ::GetObjectW(native.picture, sizeof bitmap, &bitmap);
    native.pictureWidth = bitmap.bmWidth;
    native.pictureHeight = std::abs(bitmap.bmHeight);
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(memory, native.picture);
    // The bottom left pixel gives the colour to leave out: in a picture 16 high, the one at 0, 15.
    // It can be read only while the bitmap is selected into a DC. ImageProc uses the colour only
    // when the picture is marked transparent.
    native.transparentColor = ::GetPixel(memory, 0, native.pictureHeight - 1);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
  ::InvalidateRect(native.hwnd, nullptr, TRUE);
}

int TImage::PictureWidth() const { return Handle().pictureWidth; }
int TImage::PictureHeight() const { return Handle().pictureHeight; }

// ---------------------------------------------------------------------------------------------
// Window procedures

namespace win32 {

// The messages a window gets on behalf of the controls in it. True means handled, with the answer
// in result; false leaves result unset, and the caller goes on to its own handling, as PanelProc
// does.
bool ContainerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(hwnd, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, BackgroundBrushOf(hwnd));
      result = 1;
      return true;
    }
    case WM_COMMAND: {
      if (lParam == 0) {
        // A menu's command (an accelerator's would have 1 in the high word).
        if (HIWORD(wParam) != 0) return false;
        // The low word is the item's id. An id with no item still counts as handled.
        if (TMenuItem* item = MenuItemFor(LOWORD(wParam))) item->Click();
        result = 0;
        return true;
      }
      TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
      if (control == nullptr) return false;
      // The high word says what happened. A code that no branch below takes is still answered as
      // handled, with 0.
      const UINT code = HIWORD(wParam);
      if (control->Handle().kind == ControlKind::Button && code == BN_CLICKED) {
        static_cast<TButton*>(control)->Click();
      } else if (control->Handle().kind == ControlKind::Edit && code == EN_CHANGE &&
                 control->Handle().quietChanges == 0) {
        auto* edit = static_cast<TEdit*>(control);
        Dispatch(edit->OnChange, edit);
      } else if (control->Handle().kind == ControlKind::ComboBox && code == CBN_SELCHANGE) {
        ComboBoxChosen(control);
      }
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      TControl* control = ControlOf(header->hwndFrom);
      if (control == nullptr || control->Handle().kind != ControlKind::UpDown ||
          header->code != UDN_DELTAPOS) {
        return false;
      }
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
      // The wide range set in the TUpDown constructor makes the upper arrow's change positive, so
      // that arrow becomes btNext and the lower one btPrev. Since every change is refused, the
      // position stays at 0 and neither arrow reaches an end of the range.
      static_cast<TUpDown*>(control)->Click(change->iDelta > 0 ? TUpDown::btNext : TUpDown::btPrev);
      result = TRUE;  // the control itself changes nothing
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      HWND child = reinterpret_cast<HWND>(lParam);
      TControl* control = ControlOf(child);
      if (control == nullptr) return false;
      const TControl::Native& native = control->Handle();
      // The result is the brush for the control's background. It still belongs to whoever made it,
      // as the system does not delete it. Labels, check boxes and buttons take the brush of this
      // container, hwnd, so they blend into what they stand on.
      switch (native.kind) {
        case ControlKind::Label:
          ::SetBkMode(dc, TRANSPARENT);
          if (native.font.Color != clDefault) ::SetTextColor(dc, ColorRefOf(native.font.Color));
          result = reinterpret_cast<LRESULT>(BackgroundBrushOf(hwnd));
          return true;
        case ControlKind::Edit:
          // A read-only box keeps its look; a disabled one greys as the system's do.
          if (message == WM_CTLCOLORSTATIC && !::IsWindowEnabled(child)) return false;
          ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
          ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
          result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
          return true;
        // The text's background colour and the brush must match, or the lines would stand out from
        // the empty space around them; both therefore follow native.background. A read-only memo
        // asks through WM_CTLCOLORSTATIC and a writable one through WM_CTLCOLOREDIT, and both get
        // the same colours.
        case ControlKind::Memo:
          ::SetTextColor(dc, native.font.Color != clDefault ? ColorRefOf(native.font.Color)
                                                            : ::GetSysColor(COLOR_WINDOWTEXT));
          ::SetBkColor(dc, native.background != clDefault ? ColorRefOf(native.background)
                                                          : ::GetSysColor(COLOR_WINDOW));
          result = reinterpret_cast<LRESULT>(native.backgroundBrush != nullptr
                                                 ? native.backgroundBrush
                                                 : ::GetSysColorBrush(COLOR_WINDOW));
          return true;
        case ControlKind::CheckBox:
          ::SetBkMode(dc, TRANSPARENT);
          result = reinterpret_cast<LRESULT>(BackgroundBrushOf(hwnd));
          return true;
        case ControlKind::Button:
          result = reinterpret_cast<LRESULT>(BackgroundBrushOf(hwnd));
          return true;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TControl* control = ControlOf(hwnd);
  // Messages sent while the window is being created arrive before Attach has registered the
  // control, so they get the default handling.
  if (control == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (ContainerMessage(hwnd, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      RECT client;
      ::GetClientRect(hwnd, &client);
      // A raised bevel one pixel wide, inside the panel's own area.
      ::DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SIZE:
      // The controls inside are laid out again each time the panel's size changes.
      static_cast<TWinControl*>(control)->AlignControls();
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK ImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TControl* control = ControlOf(hwnd);
  if (control == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT: {
      const TControl::Native& native = control->Handle();
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      RECT client;
      ::GetClientRect(hwnd, &client);
      // What shows through is the parent's colour.
      ::FillRect(dc, &client, BackgroundBrushOf(::GetParent(hwnd)));
      // Without a picture, only the parent's background shows.
      if (native.picture != nullptr) {
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, native.picture);
        const int width = native.pictureWidth;
        const int height = native.pictureHeight;
        // The picture is drawn at its own size from the top left corner. It is not stretched: a
        // smaller window cuts it off, and a larger one shows the background around it.
        if (native.transparent) {
          ::TransparentBlt(dc, 0, 0, width, height, memory, 0, 0, width, height,
                           native.transparentColor);
        } else {
          ::BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        }
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
      }
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace win32
}  // namespace forms
