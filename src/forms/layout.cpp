/*
 * Lays out aligned child controls within their parent's client area and steps the number of an
 * up-down, both through the controls' own methods.
 */
#include <algorithm>
#include <charconv>

#include "forms/controls.h"

namespace forms {

// Three passes fix the precedence: top and bottom bands take the full width, then left ones share
// the height between. In a 300 by 200 area with a top band of 30 and a bottom band of 20, a left
// control gets top 30 and height 150.
void TWinControl::AlignControls() {
  int left = 0;
  int top = 0;
  int right = ClientWidth();
  int bottom = ClientHeight();
  for (const TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft}) {
    for (TControl* control : controls_) {
      if (control->Align() != pass) continue;
      const int width = control->Width();
      const int height = control->Height();
      if (pass == TAlign::alTop) {
        control->SetBounds(left, top, right - left, height);
        top += height;
      } else if (pass == TAlign::alBottom) {
        control->SetBounds(left, bottom - height, right - left, height);
        bottom -= height;
      } else {
        control->SetBounds(left, top, width, std::max(0, bottom - top));
        left += width;
      }
    }
  }
}

void TUpDown::Click(TUDBtnType button) {
  if (!Enabled()) return;
  if (associate_ != nullptr) {
    if (associate_->ReadOnly()) return;  // its box takes no input now
    // The box may have been typed into: step from its number when it holds one in range.
    String typed = associate_->Text();
    // std::from_chars skips no blanks, so " 12 " must be trimmed to "12" first.
    const auto first = typed.find_first_not_of(" \t");
    const auto last = typed.find_last_not_of(" \t");
    typed = first == String::npos ? String() : typed.substr(first, last - first + 1);
    int number = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
    // "12x" parses as 12 but stops early, so the old Position is kept.
    if (error == std::errc() && end == typed.data() + typed.size() && number >= Min &&
        number <= Max) {
      Position = number;
    }
  }
  // Min must not exceed Max, as std::clamp requires.
  Position = std::clamp(Position + (button == btNext ? 1 : -1), Min, Max);
  if (associate_ != nullptr) associate_->SetText(std::to_string(Position));
}

}  // namespace forms
