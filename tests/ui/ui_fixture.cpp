/*
 * Stands in for the user of the program's windows. The constructor hooks the message boxes, beeps,
 * file dialogs, questions and secret boxes, then makes the forms; the destructor undoes this. Each
 * hook records what was shown, and those that need an answer take the oldest from a queue, so a
 * test has to queue it before the click that opens the box. Clicks and waits turn the message loop
 * on the test's own thread, which is how queued work reaches the windows.
 */
#include "ui_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "forms/settings.h"
#include "forms/threads.h"
#include "text/utf8.h"
#include "ui/startup.h"

namespace kelvane::testing {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShownMessage; otherwise a failed comparison would print raw bytes.
void PrintTo(const ShownMessage& message, std::ostream* out) {
  *out << "{" << static_cast<int>(message.type) << ", " << message.caption << ", " << message.text
       << "}";
}

void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height << "}";
}

Rect Bounds(const forms::TControl* control) {
  return {control->Left(), control->Top(), control->Width(), control->Height()};
}

std::string ConsoleCommand(const std::string& program, const std::string& arguments,
                           const std::string& input) {
#ifdef _WIN32
  // cmd takes the whole line in quotes of its own.
  return "\"\"" + program + "\" " + arguments + " < \"" + input + "\" > NUL\"";
#else
  // The arguments go in unquoted, so the shell splits them into words; the program and the input
  // must hold no single quote.
  return "'" + program + "' " + arguments + " < '" + input + "' > /dev/null";
#endif
}

String SettingsPlaceFor(const TempDir& dir) {
#ifdef _WIN32
  // The folder's own name ends the key, so tests with differently named folders do not share
  // settings.
  return "Software\\Kelvane test " + dir.Path().filename().string();
#else
  return dir / "settings";
#endif
}

// Messages are processed and the condition checked before the deadline, so even a wait of 0
// milliseconds gives it one chance.
bool WaitFor(const std::function<bool()>& done, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    forms::Application()->ProcessMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

WindowsTest::WindowsTest() {
  const std::thread::id windowThread = std::this_thread::get_id();
  // The hooks capture this, so the destructor has to remove them before the fixture is gone.
  forms::SetMessageHook(
      [this, windowThread](forms::TMsgDlgType type, const String& caption, const String& text) {
        // A run on another thread shows its boxes on the window's thread, as every box must be.
        EXPECT_EQ(std::this_thread::get_id(), windowThread) << text;
        messages.push_back({type, caption, text});
        // The reference points into messages and holds only until another message is added.
        if (whileBoxShows) whileBoxShows(messages.back());
      });
  forms::SetBeepHook([this] { ++beeps; });
  forms::SetFileDialogHook(
      [this](const forms::TOpenDialog& dialog) -> std::optional<std::vector<String>> {
        dialogTitles.push_back(dialog.Title);
        dialogStartFiles.push_back(dialog.FileName);
        // An unexpected dialog fails the test but is then cancelled, so the test goes on instead
        // of waiting for a user.
        if (fileAnswers.empty()) {
          ADD_FAILURE() << "a file dialog nobody answers: " << dialog.Title;
          return std::nullopt;
        }
        std::optional<std::vector<String>> answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
      });
  forms::SetQuestionHook([this](const String& caption, const String& text) {
    questions.emplace_back(caption, text);
    if (questionAnswers.empty()) {
      ADD_FAILURE() << "a question nobody answers: " << text;
      return false;
    }
    const bool yes = questionAnswers.front();
    questionAnswers.pop_front();
    return yes;
  });
  forms::SetSecretHook(
      [this](const String& caption, const String& prompt) -> std::optional<String> {
        secretPrompts.emplace_back(caption, prompt);
        if (secretAnswers.empty()) {
          ADD_FAILURE() << "a secret box nobody answers: " << prompt;
          return std::nullopt;
        }
        std::optional<String> answer = secretAnswers.front();
        secretAnswers.pop_front();
        return answer;
      });
  // The windows' settings stay apart from the user's, and go with the test.
  forms::SetSettingsPlace(SettingsPlaceFor(dir));
  // Hooks and settings place are set by now, so a box or a settings access during creation already
  // meets them.
  CreateForms(*forms::Application());
  Form1->Show();
  forms::Application()->ProcessMessages();
}

WindowsTest::~WindowsTest() {
  DestroyForms();
  // Clear must run after the forms are gone and before the place changes, or it would miss late
  // writes or empty another place.
  forms::TSettings(kSettingsApplication).Clear();
  forms::SetSettingsPlace("");
  forms::SetMessageHook(nullptr);
  forms::SetBeepHook(nullptr);
  forms::SetFileDialogHook(nullptr);
  forms::SetQuestionHook(nullptr);
  forms::SetSecretHook(nullptr);
  EXPECT_TRUE(questionAnswers.empty()) << "questions answered that no box asked";
  EXPECT_TRUE(secretAnswers.empty()) << "secrets given that no box asked for";
}

void WindowsTest::Click(forms::TButton* button) {
  // A failed assertion leaves only this method, so the calling test goes on without the click.
  ASSERT_TRUE(button->Visible()) << button->Name();
  button->Click();
  forms::Application()->ProcessMessages();
}

bool WindowsTest::RunEnds() {
  return WaitFor([] { return !Form1->RunInProgress(); });
}

void WindowsTest::Type(forms::TEdit* box, const String& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    ASSERT_TRUE(DecodeUtf8(text, pos).has_value()) << "not UTF-8: " << text;
    // This check must follow the decoding, which moves pos on; placed before it, the loop would
    // never end.
    if (box->ReadOnly()) continue;
    const String shown = box->Text();
    const int caret = box->SelStart();
    // SelStart counts characters, but substr needs bytes. With "aéb" and the caret at 2, caretByte
    // becomes 3, and typing "x" gives "aéxb".
    std::size_t caretByte = 0;
    for (int i = 0; i < caret && caretByte < shown.size(); ++i) {
      if (!DecodeUtf8(shown, caretByte)) ++caretByte;
    }
    const String typed =
        shown.substr(0, caretByte) + text.substr(start, pos - start) + shown.substr(caretByte);
    box->SetText(typed);
    // The caret follows what was typed, unless the box took it back.
    if (box->Text() == typed) box->SetSelStart(caret + 1);
  }
}

void WindowsTest::ChooseFilesAndPassword(forms::TButton* viewButton, const std::string& input,
                                         const std::string& output, const String& password) {
  Click(viewButton);
  AnswerFileDialog(dir / input);
  Click(Form1->Button4);
  AnswerFileDialog(dir / output);
  Click(Form1->Button5);
  Type(Form1->Edit4, password);
  Type(Form1->Edit5, password);
}

bool WindowsTest::RunUntilQuit(std::function<void()> action) {
  bool timedOut = false;
  forms::TTimer first(nullptr, "First");
  first.SetInterval(0);
  first.OnTimer = [&](forms::TObject*) {
    // Switched off before the action, or an action that turns the loop itself could be started
    // again inside itself.
    first.SetEnabled(false);
    action();
  };
  // This timer needs the same loop, so it cannot cut short an action that blocks without
  // processing messages.
  forms::TTimer guard(nullptr, "Guard");
  guard.SetInterval(10000);
  guard.OnTimer = [&](forms::TObject*) {
    guard.SetEnabled(false);
    timedOut = true;
    forms::Application()->Terminate();
  };
  first.SetEnabled(true);
  guard.SetEnabled(true);
  forms::Application()->Run();
  return !timedOut;
}

std::vector<std::string> WindowsTest::VisibleWorkArea() const {
  std::vector<std::string> names;
  for (forms::TControl* control : Form1->Controls()) {
    if (control == Form1->Panel1 || control == Form1->StatusBar1) continue;
    if (control->Visible()) names.push_back(control->Name());
  }
  // Sorted so that expected lists do not depend on the order of the controls.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kelvane::testing
