#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// The controls of the main window that the runs read or set.
enum class Control {
  Edit1,     // input file
  Edit2,     // output file
  Edit3,     // file to burn
  Edit4,     // password
  Edit5,     // password again
  Edit6,     // number of rounds
  Button6,   // Encrypt
  Button7,   // Stop
  Button9,   // Decrypt
  Button10,  // browse for the file to burn
};

enum class MessageType { Error, Information };

// All the runs know of the window: the main window implements it over its widgets, the console
// front end over the terminal, the tests with a recording fake.
class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // The current text of an edit box, in UTF-8.
  virtual std::string Text(Control box) const = 0;
  // Replaces the one text of the status line; the empty text blanks it.
  virtual void SetStatusText(std::string_view text) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual bool IsVisible(Control control) const = 0;
  // A modal message box with one "OK"; returns when it is closed.
  virtual void ShowMessage(MessageType type, std::string_view text) = 0;
};

}  // namespace kelvane
