#pragma once

#include <memory>
#include <vector>

#include "forms/events.h"

namespace forms {

class TForm;

// A menu command, a submenu once it holds items, or, with the caption "-", a separator line.
class TMenuItem : public TComponent {
 public:
  TMenuItem(TComponent* owner, const char* name, const String& caption);
  ~TMenuItem() override;

  const String& Caption() const { return caption_; }
  bool IsLine() const { return caption_ == "-"; }
  // Items may be added at any time, also after the menu is on its window.
  void Add(TMenuItem* item);
  const std::vector<TMenuItem*>& Items() const { return items_; }
  TMenuItem* Parent() const { return parent_; }
  // As a person's choice of the item.
  void Click();
  TNotifyEvent OnClick;

  // The back end's object for the menu the item belongs to.
  struct Native;
  Native* Handle() const { return native_.get(); }

 private:
  friend class TMainMenu;
  String caption_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
  std::unique_ptr<Native> native_;
};

// The menu bar: its items are submenus or commands straight on the bar.
class TMainMenu : public TComponent {
 public:
  TMainMenu(TForm* form, const char* name);
  ~TMainMenu() override;

  TMenuItem* Items() const { return items_; }
  void Add(TMenuItem* item) { items_->Add(item); }

 private:
  TMenuItem* items_;
};

}  // namespace forms
