#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "support/test_support.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/vcl/dialogs.h"

namespace kelvane::testing {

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
  void Type(QWidget* box, const QString& text);
  // Queues the answer of the next file dialog: a path, or nothing to cancel.
  void AnswerFileDialog(std::optional<QString> answer) { fileAnswers.push_back(std::move(answer)); }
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
