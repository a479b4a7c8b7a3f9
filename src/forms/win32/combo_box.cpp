// native.h first: the system headers below need <windows.h> before them.
#include "forms/win32/native.h"
// clang-format off
#include <commctrl.h>
// clang-format on

#include "forms/combo_box.h"

namespace forms {
namespace {

// The list dropped below the box shows this many items before it scrolls.
constexpr int kShownItems = 8;

int Count(HWND hwnd) { return static_cast<int>(::SendMessageW(hwnd, CB_GETCOUNT, 0, 0)); }

String ItemText(HWND hwnd, int index) {
  const LRESULT length = ::SendMessageW(hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied = ::SendMessageW(hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
  return win32::Narrow(text);
}

}  // namespace

TComboBox::TComboBox(TWinControl* parent, const char* name, const String& accessibleName)
    : TWinControl(parent, name) {
  Attach(std::make_unique<Native>(
      ControlKind::ComboBox,
      win32::CreateChildWindow(parent, WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                               0)));
  SetAccessibleName(accessibleName);
}

std::vector<String> TComboBox::Items() const {
  std::vector<String> items;
  HWND hwnd = Handle().hwnd;
  for (int i = 0; i < Count(hwnd); ++i) items.push_back(ItemText(hwnd, i));
  return items;
}

void TComboBox::SetItems(const std::vector<String>& items) {
  HWND hwnd = Handle().hwnd;
  const int before = ItemIndex();
  ::SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
  for (const String& item : items) {
    ::SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::Wide(item).c_str()));
  }
  if (before != -1) Dispatch(OnChange, this);
}

int TComboBox::ItemIndex() const {
  const LRESULT index = ::SendMessageW(Handle().hwnd, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

// The system tells no choice made by the program (CB_SETCURSEL): it is told here.
void TComboBox::SetItemIndex(int index) {
  HWND hwnd = Handle().hwnd;
  if (index < 0 || index >= Count(hwnd)) index = -1;
  if (index == ItemIndex()) return;
  ::SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Dispatch(OnChange, this);
}

String TComboBox::Text() const {
  const int index = ItemIndex();
  return index < 0 ? String() : ItemText(Handle().hwnd, index);
}

namespace win32 {

// A drop-down list's window height holds its list too; the box itself is as high as asked, less
// its frame, which the system adds.
void PlaceComboBox(HWND hwnd, int left, int top, int width, int height) {
  const int frame = ::GetSystemMetrics(SM_CYEDGE) * 2 + 2;
  ::SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, height - frame));
  const auto item = static_cast<int>(::SendMessageW(hwnd, CB_GETITEMHEIGHT, 0, 0));
  ::SetWindowPos(hwnd, nullptr, left, top, std::max(0, width),
                 std::max(0, height) + kShownItems * std::max(1, item) + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ComboBoxChosen(TControl* control) {
  auto* box = static_cast<TComboBox*>(control);
  Dispatch(box->OnChange, box);
}

}  // namespace win32
}  // namespace forms
