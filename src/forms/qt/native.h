#pragma once

// The Qt objects behind the form library's components; only the Qt back end and its own tests
// see this.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "forms/controls.h"
#include "forms/forms.h"
#include "forms/menus.h"
#include "forms/threads.h"

namespace forms {

struct TControl::Native {
  explicit Native(QWidget* shown) : widget(shown) {}
  virtual ~Native() { delete widget.data(); }
  // Where the control's children go: the widget itself, or a form's client area.
  virtual QWidget* Container() const { return widget; }
  // The size of the client area, also before the window has been laid out for showing.
  virtual QSize ClientSize() const { return widget->size(); }

  QPointer<QWidget> widget;
  TFont font;
  TColor background = clDefault;
};

struct TMenuItem::Native {
  ~Native() {
    delete menu.data();
    delete action.data();
    delete bar.data();
  }
  QPointer<QAction> action;  // the item on its menu or bar
  QPointer<QMenu> menu;      // its submenu, once it holds items
  QPointer<QMenuBar> bar;    // for a menu bar's root
};

struct TTimer::Native {
  QTimer timer;
};

// The control a widget shows, or null.
TControl* ControlOf(const QWidget* widget);

// The form's window and its client area.
QMainWindow* WindowOf(const TForm& form);

}  // namespace forms
