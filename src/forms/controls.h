#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/events.h"

namespace forms {

// Colours as 0xRRGGBB.
enum TColor : std::uint32_t {
  clBlack = 0x000000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clDefault = 0xFF000000,  // the system's colour for the control
};

// The system's sans-serif in place of "MS Sans Serif", at a height in pixels, whatever the
// screen's text size.
struct TFont {
  int Height = 13;
  bool Bold = false;
  TColor Color = clDefault;
};

enum class TAlign { alNone, alTop, alBottom, alLeft };

class TWinControl;

// Something shown in a window at a fixed place in its parent's client pixels.
class TControl : public TComponent {
 public:
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }

  void SetBounds(int left, int top, int width, int height);
  void SetLeftTop(int left, int top) { SetBounds(left, top, Width(), Height()); }
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  // True while the control itself is shown, also when its window is hidden.
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // Kept to an edge of the parent's client area as it resizes.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  void SetFont(const TFont& font);
  // Shown as a tooltip while the mouse rests on the control.
  void SetHint(const String& hint);
  // What a screen reader calls the control.
  void SetAccessibleName(const String& name);

  // The back end's object for the control.
  struct Native;
  Native& Handle() const { return *native_; }

 protected:
  TControl(TWinControl* parent, String name);
  void Attach(std::unique_ptr<Native> native);

 private:
  TWinControl* parent_;
  TAlign align_ = TAlign::alNone;
  std::unique_ptr<Native> native_;
};

// A control that takes the focus or holds other controls.
class TWinControl : public TControl {
 public:
  // The controls inside go first, while the list they take themselves off is still there.
  ~TWinControl() override { DestroyComponents(); }
  // Its client area's size.
  int ClientWidth() const;
  int ClientHeight() const;
  bool Focused() const;
  void SetFocus();
  // The controls whose parent it is, in the order they were made.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Places the aligned controls: the top ones, then the bottom ones, then the left ones.
  void AlignControls();

 protected:
  using TControl::TControl;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

class TButton : public TWinControl {
 public:
  TButton(TWinControl* parent, const char* name, const String& caption);
  String Caption() const;
  // "&" marks the next character as the key that presses the button with Alt.
  void SetCaption(const String& caption);
  // As a click with the mouse: nothing while the button is disabled.
  void Click();
  TNotifyEvent OnClick;
};

// A box with its caption to the right that a click ticks or clears.
class TCheckBox : public TWinControl {
 public:
  TCheckBox(TWinControl* parent, const char* name, const String& caption);
  bool Checked() const;
  void SetChecked(bool checked);
  // As a click with the mouse: turns the tick over; nothing while the box is disabled.
  void Click();
};

class TEdit : public TWinControl {
 public:
  TEdit(TWinControl* parent, const char* name, const String& accessibleName);
  String Text() const;
  // Runs OnChange when the text changes, as typing does.
  void SetText(const String& text);
  // Shows this character in place of every typed one.
  void SetPasswordChar(char character);
  // A read-only box keeps its look but takes no typing, pasting or dropping.
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // The caret, in characters from the start.
  int SelStart() const;
  void SetSelStart(int position);
  // A file dropped from the file manager puts its full path in the box.
  void SetAcceptFileDrops(bool accept);
  TNotifyEvent OnChange;
};

class TLabel : public TControl {
 public:
  TLabel(TWinControl* parent, const char* name, const String& caption);
  String Caption() const;
  // Labels size themselves to their text.
  void SetCaption(const String& caption);
  // The control that the label's "&" key, and a screen reader, take it for.
  void SetFocusControl(TWinControl* control);
};

class TPanel : public TWinControl {
 public:
  TPanel(TWinControl* parent, const char* name);
};

// One text across the whole bar.
class TStatusBar : public TWinControl {
 public:
  TStatusBar(TWinControl* parent, const char* name);
  String SimpleText() const;
  void SetSimpleText(const String& text);
};

// On a status bar, it stands at the bar's right end at its own size.
class TProgressBar : public TWinControl {
 public:
  TProgressBar(TWinControl* parent, const char* name);
  int Max() const { return max_; }
  void SetMax(int max);
  int Position() const;
  void SetPosition(int position);

 private:
  int max_ = 100;
};

// Arrows that step the number in their associated edit box within Min to Max, without wrapping;
// the box itself still takes any text, and the arrow keys in the box step it too.
class TUpDown : public TWinControl {
 public:
  enum TUDBtnType { btNext, btPrev };

  TUpDown(TWinControl* parent, const char* name);
  void SetAssociate(TEdit* edit);
  TEdit* Associate() const { return associate_; }
  int Min = 0;
  int Max = 100;
  int Position = 0;
  // As a click on an arrow.
  void Click(TUDBtnType button);

 private:
  TEdit* associate_ = nullptr;
};

// A text of many lines, wrapped at its width, with a vertical scroll bar; read-only unless set
// otherwise. Tab leaves it for the next control, Enter starts a new line.
class TMemo : public TWinControl {
 public:
  TMemo(TWinControl* parent, const char* name);
  std::vector<String> Lines() const;
  void SetLines(const std::vector<String>& lines);
  void SetColor(TColor color);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
};

class TImage : public TControl {
 public:
  TImage(TWinControl* parent, const char* name);
  // A picture built into the program, by name, drawn unscaled at the top-left corner; a
  // transparent one leaves out the colour of its bottom-left pixel.
  void SetPicture(const String& resourceName, bool transparent);
  // The picture's size; 0 × 0 without one.
  int PictureWidth() const;
  int PictureHeight() const;
};

}  // namespace forms
