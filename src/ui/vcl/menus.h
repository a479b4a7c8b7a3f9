#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/vcl/events.h"

namespace vcl {

// A menu command (or, with the caption "-", a separator line).
class TMenuItem : public QAction {
 public:
  TMenuItem(QObject* owner, const char* name, const QString& caption);
  TNotifyEvent OnClick;
};

class TMainMenu : public QMenuBar {
 public:
  TMainMenu(QWidget* parent, const char* name);
  // A submenu on the bar, opened by its caption.
  QMenu* AddSubmenu(const char* name, const QString& caption);
  // A command straight on the bar.
  void AddCommand(TMenuItem* item) { addAction(item); }
};

}  // namespace vcl
