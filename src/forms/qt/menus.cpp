/*
 * Builds menus from items that each wrap a QAction. Add puts an item on the menu bar when called
 * on a main menu's root, and otherwise in a submenu made at the first Add.
 */
#include "forms/qt/native.h"
#include "forms/qt/qt_text.h"

namespace forms {

TMenuItem::TMenuItem(TComponent* owner, const char* name, const String& caption)
    : TComponent(owner, name), caption_(caption), native_(std::make_unique<Native>()) {
  native_->action = new QAction(ToQString(caption));
  native_->action->setObjectName(name);
  if (IsLine()) native_->action->setSeparator(true);
  QObject::connect(native_->action, &QAction::triggered, native_->action,
                   [this] { Dispatch(OnClick, this); });
}

TMenuItem::~TMenuItem() {
  DestroyComponents();
  // Without this the parent's list would keep a pointer to a deleted item.
  if (parent_ != nullptr) std::erase(parent_->items_, this);
}

void TMenuItem::Add(TMenuItem* item) {
  item->parent_ = this;
  items_.push_back(item);
  QAction* action = item->native_->action;
  if (native_->bar) {
    native_->bar->addAction(action);
    return;
  }
  if (!native_->menu) {
    native_->menu = new QMenu;
    native_->menu->setObjectName(QString::fromStdString(Name()));
    native_->action->setMenu(native_->menu.data());
  }
  native_->menu->addAction(action);
}

// Triggers the action itself, so OnClick is reached the same way as by the user's choice.
void TMenuItem::Click() { native_->action->trigger(); }

TMainMenu::TMainMenu(TForm* form, const char* name)
    : TComponent(form, name), items_(new TMenuItem(this, "Items", "")) {
  // Set before any item is added, since Add looks for the bar first.
  items_->native_->bar = new QMenuBar;
  items_->native_->bar->setObjectName(name);
  items_->native_->bar->setNativeMenuBar(false);  // part of the window, as the layout assumes
}

TMainMenu::~TMainMenu() = default;

}  // namespace forms
