#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "support/test_support.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/vcl/dialogs.h"

namespace kelvane::testing {

// LC_ALL for every window test, whatever language the tests were started in: the passwords' code
// page is then 1252, from no language.
inline constexpr const char* kTestLocale = "C.UTF-8";

struct ShownMessage {
  vcl::TMsgDlgType type;
  QString caption;
  QString text;
  bool operator==(const ShownMessage&) const = default;
};
void PrintTo(const ShownMessage& message, std::ostream* out);

// The program's three windows, made as at start-up, with the message boxes, the file dialogs and
// the beep answered by the test.
class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest();
  ~WindowsTest() override;

  void Click(QWidget* button);
  // Waits, with the event loop turning, until no run is working; false if one still is after a
  // minute.
  bool RunEnds();
  void Type(QWidget* box, const QString& text);
  // Drags the file at `path` from the file manager onto `box` and drops it there; whether the box
  // took the drag.
  bool DropFile(QWidget* box, const QString& path);
  // Queues the answer of the next file dialog: a path, or nothing to cancel.
  void AnswerFileDialog(std::optional<QString> answer) { fileAnswers.push_back(std::move(answer)); }
  // Picks a view, browses for both files (in the test's folder) and types the password twice.
  void ChooseFilesAndPassword(QWidget* viewButton, const std::string& input,
                              const std::string& output, const QString& password);
  // Runs the application's message loop with `action` as its first event; true when the loop
  // ended by itself within ten seconds.
  bool RunUntilQuit(std::function<void()> action);
  // The names of the controls in the main window's work area that are showing.
  std::vector<std::string> VisibleWorkArea() const;

  TempDir dir;
  std::vector<ShownMessage> messages;
  std::deque<std::optional<QString>> fileAnswers;
  std::vector<QString> dialogTitles;
  std::vector<QString> dialogStartFiles;
  int beeps = 0;
};

}  // namespace kelvane::testing
