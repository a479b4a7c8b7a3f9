#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/dialogs.h"
#include "support/test_support.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

// The windows' tests drive them through the form library only, so that the same tests run on
// every back end.
namespace kelvane::testing {

using forms::String;

// The default error box's caption: the test program's own file name, whatever the first argument
// it gave the application (see ui_test_main.cpp).
inline constexpr const char* kProgramTitle = KELVANE_PROGRAM_TITLE;

// LC_ALL for every window test on Linux, whatever language the tests were started in: the
// passwords' code page is then 1252, from no language.
inline constexpr const char* kTestLocale = "C.UTF-8";

struct ShownMessage {
  forms::TMsgDlgType type;
  String caption;
  String text;
  bool operator==(const ShownMessage&) const = default;
};
void PrintTo(const ShownMessage& message, std::ostream* out);

// A control's place in its parent's client pixels.
struct Rect {
  int left, top, width, height;
  bool operator==(const Rect&) const = default;
};
void PrintTo(const Rect& rect, std::ostream* out);
Rect Bounds(const forms::TControl* control);

// A command line for std::system that runs `program` with `arguments` in the current directory,
// its standard input from the file `input`, its output discarded.
std::string ConsoleCommand(const std::string& program, const std::string& arguments,
                           const std::string& input);

// The application name the windows keep their settings under.
inline constexpr const char* kSettingsApplication = "Kelvane";
// Where a test's windows keep their settings: in its folder on Linux, a key of its own under
// HKEY_CURRENT_USER on Windows.
String SettingsPlaceFor(const TempDir& dir);

// Turns the message loop until `done` holds; false if it still does not after `milliseconds`.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 60000);

// The program's three windows, made as at start-up, with the message boxes, the file dialogs and
// the beep answered by the test.
class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest();
  ~WindowsTest() override;

  void Click(forms::TButton* button);
  // Waits, with the message loop turning, until no run is working; false if one still is after a
  // minute.
  bool RunEnds();
  // Types `text` at the caret, a character at a time, as the keyboard would; nothing while the box
  // is read-only.
  void Type(forms::TEdit* box, const String& text);
  // Queues the answer of the next file dialog: a path, or nothing to cancel.
  void AnswerFileDialog(std::optional<String> answer) {
    if (answer) return AnswerFilesDialog({*answer});
    fileAnswers.push_back(std::nullopt);
  }
  // Queues the answer of the next file dialog that takes several files: their paths.
  void AnswerFilesDialog(std::vector<String> answer) { fileAnswers.push_back(std::move(answer)); }
  // Queues the answer of the next question box: yes or no.
  void AnswerQuestion(bool yes) { questionAnswers.push_back(yes); }
  // Queues the answer of the next box that asks for a secret: the text typed, or nothing to
  // cancel.
  void AnswerSecret(std::optional<String> answer) { secretAnswers.push_back(std::move(answer)); }
  // Picks a view, browses for both files (in the test's folder) and types the password twice.
  void ChooseFilesAndPassword(forms::TButton* viewButton, const std::string& input,
                              const std::string& output, const String& password);
  // Runs the application's message loop with `action` as its first event; true when the loop
  // ended by itself within ten seconds.
  bool RunUntilQuit(std::function<void()> action);
  // The names of the controls in the main window's work area that are showing.
  std::vector<std::string> VisibleWorkArea() const;

  TempDir dir;
  std::vector<ShownMessage> messages;
  // Runs while each box is up, before it is answered.
  std::function<void(const ShownMessage&)> whileBoxShows;
  std::deque<std::optional<std::vector<String>>> fileAnswers;
  // The questions and the secret boxes shown: caption and text (the prompt).
  std::vector<std::pair<String, String>> questions;
  std::vector<std::pair<String, String>> secretPrompts;
  std::deque<bool> questionAnswers;
  std::deque<std::optional<String>> secretAnswers;
  std::vector<String> dialogTitles;
  std::vector<String> dialogStartFiles;
  int beeps = 0;
};

}  // namespace kelvane::testing
