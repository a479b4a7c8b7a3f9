#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "forms/controls.h"

namespace forms {

class TButton;
class TMainMenu;

enum class TBorderStyle {
  bsSizeable,    // a caption bar with the system menu, minimise and maximise boxes; resizable
  bsToolWindow,  // a thin caption bar with a close box only; not resizable
};

// Whether the window may close now; the handler sets canClose to false to keep it open.
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
// Files dropped from the file manager: their full paths, in the order the drag gave them.
using TDropFilesEvent = std::function<void(TObject* sender, const std::vector<String>& files)>;

// A window with a client area in which its controls stand at fixed pixel positions. Closing the
// application's main window ends the program; closing another window only hides it.
class TForm : public TWinControl {
 public:
  // The border is given as the window is made, as the system takes it, not changed afterwards.
  explicit TForm(const char* name, TBorderStyle borderStyle = TBorderStyle::bsSizeable);
  ~TForm() override;

  String Caption() const;
  void SetCaption(const String& caption);
  // The outer top-left corner on the screen.
  void SetPosition(int left, int top);
  void SetClientSize(int width, int height);
  void SetColor(TColor color);
  void SetMenu(TMainMenu* menu);
  // Enter presses this button unless the focus is on another button or in a multi-line box.
  void SetDefaultButton(TButton* button);
  // The order Tab takes the focus in; controls not listed come after, hidden ones are skipped.
  void SetTabOrder(std::initializer_list<TWinControl*> order);
  // The control with the focus, or the one that takes it when the window is next activated; null
  // when none has had it.
  TWinControl* ActiveControl() const;
  // Gives the control the focus, now or when the window is next activated.
  void SetActiveControl(TWinControl* control);
  // Moves the focus as Tab (or Shift+Tab) does.
  void SelectNext(bool forward = true);

  // Shows the window, or only brings it to the front when it is showing.
  void Show();
  bool Showing() const;
  // As the close box: asks OnCloseQuery, then hides the window or, for the main window, ends the
  // program.
  void Close();
  TCloseQueryEvent OnCloseQuery;

  // Files dropped anywhere on the window but on a box that takes a dropped file itself; the
  // window takes no drop while this is empty.
  TDropFilesEvent OnDropFiles;
};

// The application object: creates the forms, runs the message loop until the main form closes,
// and shows any exception that escapes an event handler.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  template <class Form>
  void CreateForm(Form*& reference) {
    reference = new Form();
    if (mainForm_ == nullptr) mainForm_ = reference;  // the first form created is the main one
  }
  // Shows the main form and dispatches messages until Terminate.
  int Run();
  // Ends Run once the message at hand is handled.
  void Terminate();
  // Handles the messages waiting now, and returns.
  void ProcessMessages();

  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  // The program file's name up to its first ".", capitalised.
  const String& Title() const { return title_; }
  // The default error box: the stop icon, the message as the program words it (the exception's
  // own, where the program sets no wording), the title as caption.
  void HandleException(std::string_view message);
  using ErrorTextHook = std::function<String(std::string_view message)>;
  void SetErrorText(ErrorTextHook hook) { errorText_ = std::move(hook); }

  // Whether this system has a screen to show windows on; the program says so and ends without.
  static bool HasDisplay();

  struct Native;
  Native& Handle() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
  TForm* mainForm_ = nullptr;
  String title_;
  ErrorTextHook errorText_;
};

// The one application object, once made.
TApplication* Application();

}  // namespace forms
