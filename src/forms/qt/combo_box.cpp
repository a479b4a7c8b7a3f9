/*
 * Wraps a Qt combo box that offers a fixed list without typing. Qt's index signal raises OnChange,
 * except during a refill, when SetItems raises it itself. An index of -1 stands for no choice
 * throughout.
 */
#include "forms/combo_box.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "forms/qt/native.h"
#include "forms/qt/qt_text.h"

namespace forms {
namespace {

QComboBox* BoxOf(const TComboBox& box) {
  return static_cast<QComboBox*>(box.Handle().widget.data());
}

}  // namespace

TComboBox::TComboBox(TWinControl* parent, const char* name, const String& accessibleName)
    : TWinControl(parent, name) {
  auto* box = new QComboBox(parent == nullptr ? nullptr : parent->Handle().Container());
  box->setEditable(false);
  Attach(std::make_unique<Native>(box));
  SetAccessibleName(accessibleName);
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [this] { Dispatch(OnChange, this); });
}

std::vector<String> TComboBox::Items() const {
  std::vector<String> items;
  const QComboBox* box = BoxOf(*this);
  for (int i = 0; i < box->count(); ++i) items.push_back(FromQString(box->itemText(i)));
  return items;
}

// A refill leaves nothing chosen, even when the old text is in the new list.
void TComboBox::SetItems(const std::vector<String>& items) {
  QComboBox* box = BoxOf(*this);
  const int before = box->currentIndex();
  {
    // One change at most, told below: clearing and adding would tell each step.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const String& item : items) box->addItem(ToQString(item));
    // Qt chooses the first item added to an empty box, so the choice is cleared while signals are
    // still blocked.
    box->setCurrentIndex(-1);
  }
  // Losing a choice counts as a change; a box that had none stays quiet.
  if (before != -1) Dispatch(OnChange, this);
}

int TComboBox::ItemIndex() const { return BoxOf(*this)->currentIndex(); }

void TComboBox::SetItemIndex(int index) {
  QComboBox* box = BoxOf(*this);
  // With three items, 3 and -2 both become -1.
  if (index < 0 || index >= box->count()) index = -1;
  // Qt tells a choice of none even when none was chosen.
  if (index != box->currentIndex()) box->setCurrentIndex(index);
}

String TComboBox::Text() const {
  const QComboBox* box = BoxOf(*this);
  return box->currentIndex() < 0 ? String() : FromQString(box->currentText());
}

}  // namespace forms
