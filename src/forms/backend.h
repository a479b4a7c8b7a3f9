#pragma once

#include <optional>
#include <vector>

#include "forms/dialogs.h"
#include "forms/events.h"
#include "forms/forms.h"

// What the form library's shared code asks of each system's back end; the windows never see it.
namespace forms::backend {

void Beep();
// Shows the message box; returns when it has been closed.
void ShowMessageBox(const String& text, TMsgDlgType type, const String& caption);
// The system's open or save dialog for `dialog`: the chosen files' paths (one unless it takes
// several), or nothing when cancelled. A save dialog does not ask about replacing a file itself.
std::optional<std::vector<String>> ShowOpenDialog(const TOpenDialog& dialog);
// The question box with "Yes" and "No": whether the answer was yes.
bool ShowQuestion(const String& text, const String& caption);
// The box that asks for a secret: the text typed, or nothing when cancelled.
std::optional<String> ShowSecretBox(const String& caption, const String& prompt);
// Makes the main thread call CheckSynchronize soon; called from any thread.
void WakeMainThread();

// What the shared code keeps for the back ends.
void SetApplication(TApplication* application);
// The program file's name up to its first ".", lowered after its first letter, which stays as it
// is: "KELVANE.EXE" is "Kelvane", "kelvane" is "kelvane".
String TitleFromProgramPath(const String& path);

}  // namespace forms::backend
