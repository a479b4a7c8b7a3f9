/*
 * Keeps a tree of menu items and mirrors it into a form's native menu bar. Each item enters itself
 * in one shared table under its own command id, and MenuItemFor turns an id back into its item.
 * Window and bar are kept on the tree's root, so a change lower down climbs there and rebuilds the
 * whole bar. Until SetMenu gives the root a window, edits change the tree alone.
 */
#include <algorithm>
#include <unordered_map>

#include "forms/win32/native.h"

namespace forms {

using win32::Wide;

namespace {

std::unordered_map<UINT, TMenuItem*>& Commands() {
  static std::unordered_map<UINT, TMenuItem*> commands;
  return commands;
}

// Ids from 0x1000 up: well clear of IDOK and IDCANCEL, which reach the form as commands too.
UINT NewCommand() {
  static UINT next = 0x1000;
  do {
    // The first id given is 0x1001; after 0xEFFF the count wraps there again, passing over ids
    // that living items still hold.
    if (++next > 0xEFFF) next = 0x1001;
  } while (Commands().contains(next));
  return next;
}

TMenuItem* RootOf(TMenuItem* item) {
  while (item->Parent() != nullptr) item = item->Parent();
  return item;
}

void AppendItems(HMENU menu, const TMenuItem& item) {
  for (const TMenuItem* child : item.Items()) {
    const std::wstring caption = Wide(child->Caption());
    if (child->IsLine()) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (!child->Items().empty()) {
      // MF_POPUP puts the submenu's handle where the command would go, so an item with children
      // sends no command. Destroying the bar destroys its submenus too.
      HMENU submenu = ::CreatePopupMenu();
      AppendItems(submenu, *child);
      ::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                    caption.c_str());
    } else {
      ::AppendMenuW(menu, MF_STRING, child->Handle()->command, caption.c_str());
    }
  }
}

// The menu bar is made again from the items whenever they change: a handful of items, seldom.
void Rebuild(TMenuItem* root) {
  TMenuItem::Native* native = root->Handle();
  if (native->window == nullptr) return;
  HMENU bar = ::CreateMenu();
  AppendItems(bar, *root);
  // SetMenu does not free the bar it replaces; the old one is destroyed once the window has let go
  // of it.
  HMENU old = native->bar;
  ::SetMenu(native->window, bar);
  native->bar = bar;
  if (old != nullptr) ::DestroyMenu(old);
  ::DrawMenuBar(native->window);
}

void Detach(TMenuItem::Native& native) {
  // The window may be gone or show another bar by now.
  if (native.window != nullptr && ::IsWindow(native.window) &&
      ::GetMenu(native.window) == native.bar) {
    ::SetMenu(native.window, nullptr);
  }
  if (native.bar != nullptr) ::DestroyMenu(native.bar);
  native.bar = nullptr;
  native.window = nullptr;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner, const char* name, const String& caption)
    : TComponent(owner, name), caption_(caption), native_(std::make_unique<Native>()) {
  native_->command = NewCommand();
  Commands()[native_->command] = this;
}

TMenuItem::~TMenuItem() {
  Commands().erase(native_->command);
  // Children may outlive this item, and their destructors follow parent_.
  for (TMenuItem* child : items_) child->parent_ = nullptr;
  items_.clear();
  if (parent_ != nullptr) {
    std::erase(parent_->items_, this);
    Rebuild(RootOf(parent_));
  }
  Detach(*native_);
}

void TMenuItem::Add(TMenuItem* item) {
  if (item == nullptr) return;
  // Adding an item to its present parent again moves it to the end.
  if (item->parent_ != nullptr) std::erase(item->parent_->items_, item);
  item->parent_ = this;
  items_.push_back(item);
  Rebuild(RootOf(this));
}

void TMenuItem::Click() { Dispatch(OnClick, this); }

TMainMenu::TMainMenu(TForm* form, const char* name)
    : TComponent(form, name), items_(new TMenuItem(this, "", "")) {}

TMainMenu::~TMainMenu() {
  // Off its window before its items go, one by one.
  Detach(*items_->native_);
}

void TForm::SetMenu(TMainMenu* menu) {
  HWND hwnd = Handle().hwnd;
  if (HMENU shown = ::GetMenu(hwnd)) {
    for (const auto& [command, item] : Commands()) {
      if (item->Handle()->bar == shown) {
        Detach(*item->Handle());
        break;
      }
    }
  }
  if (menu != nullptr) {
    // Set first, as Rebuild does nothing without a window.
    menu->Items()->Handle()->window = hwnd;
    Rebuild(menu->Items());
  } else {
    ::SetMenu(hwnd, nullptr);
  }
  // The bar takes its height from the client area, so the outer size is worked out anew.
  win32::ApplyClientSize(*this);
}

namespace win32 {

TMenuItem* MenuItemFor(UINT command) {
  const auto found = Commands().find(command);
  return found == Commands().end() ? nullptr : found->second;
}

}  // namespace win32
}  // namespace forms
