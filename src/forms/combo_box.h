#pragma once

#include <vector>

#include "forms/controls.h"

namespace forms {

// A drop-down list of fixed items to choose one from (Delphi's csDropDownList): no typing.
class TComboBox : public TWinControl {
 public:
  TComboBox(TWinControl* parent, const char* name, const String& accessibleName);
  std::vector<String> Items() const;
  // Replaces the items; none is chosen then.
  void SetItems(const std::vector<String>& items);
  // The chosen item's place, -1 for none.
  int ItemIndex() const;
  // Chooses the item at `index` (-1: none; any other outside the items is taken as none) and, when
  // the choice changes, runs OnChange as a choice with the mouse or the keys does.
  void SetItemIndex(int index);
  // The chosen item, "" for none.
  String Text() const;
  TNotifyEvent OnChange;
};

}  // namespace forms
