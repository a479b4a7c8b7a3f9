#pragma once

namespace forms {
class TApplication;
}

// Creates the main window and then the Help and About windows, hidden, as the program starts.
void CreateForms(forms::TApplication& application);
// Destroys them, as the program ends.
void DestroyForms();
