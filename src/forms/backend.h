#pragma once

#include <optional>

#include "forms/dialogs.h"
#include "forms/events.h"
#include "forms/forms.h"

// What the form library's shared code asks of each system's back end; the windows never see it.
namespace forms::backend {

void Beep();
// Shows the message box; returns when it has been closed.
void ShowMessageBox(const String& text, TMsgDlgType type, const String& caption);
// The system's open dialog for `dialog`: the chosen file's path, or nothing when cancelled.
std::optional<String> ShowOpenDialog(const TOpenDialog& dialog);
// Makes the main thread call CheckSynchronize soon; called from any thread.
void WakeMainThread();

// What the shared code keeps for the back ends.
void SetApplication(TApplication* application);
// The program file's name up to its first ".", lowered after its first letter, which stays as it
// is: "KELVANE.EXE" is "Kelvane", "kelvane" is "kelvane".
String TitleFromProgramPath(const String& path);

}  // namespace forms::backend
