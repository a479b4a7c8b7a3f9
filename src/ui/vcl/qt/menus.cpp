/*
 * Builds the menu bar, its submenus and its commands, whose triggered signal runs OnClick through
 * Dispatch.
 */
#include "ui/vcl/menus.h"

namespace vcl {

TMenuItem::TMenuItem(QObject* owner, const char* name, const QString& caption)
    : QAction(caption, owner) {
  setObjectName(name);
  if (caption == "-") setSeparator(true);
  // OnClick is read at each trigger, so it may be set or changed after construction.
  QObject::connect(this, &QAction::triggered, this, [this] { Dispatch(OnClick, this); });
}

TMainMenu::TMainMenu(QWidget* parent, const char* name) : QMenuBar(parent) {
  setObjectName(name);
  setNativeMenuBar(false);  // part of the window, as the layout's pixel positions assume
}

QMenu* TMainMenu::AddSubmenu(const char* name, const QString& caption) {
  QMenu* menu = addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  return menu;
}

}  // namespace vcl
