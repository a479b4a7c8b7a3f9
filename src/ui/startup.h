#pragma once

#include <string>
#include <vector>

#include "ui/window_start.h"

namespace forms {
class TApplication;
class TSingleInstance;
}  // namespace forms

// Creates the main window and then the Help and About windows, hidden, as the program starts.
void CreateForms(forms::TApplication& application);
// Destroys them, as the program ends.
void DestroyForms();

// The name the running window holds for the user's session.
inline constexpr const char* kInstanceName = "org.example.Kelvane";

// What a start hands the running window: the folder it was made in, then its arguments.
std::vector<std::string> StartMessage(const std::string& folder,
                                      const std::vector<std::string>& arguments);
// Whether this start runs the window: false once the one running has taken its message.
bool RunsTheWindow(forms::TSingleInstance& instance, const std::vector<std::string>& message);
// Opens the files of a start's message in the view its command line or their content asks for,
// with the output proposed and the focus on the password box; nothing starts. Without files, the
// main window comes to the front.
void OpenStart(const std::vector<std::string>& message);
// Opens `files` as a start with `verb` and those files would.
void OpenFiles(kelvane::StartVerb verb, const std::vector<std::string>& files);
