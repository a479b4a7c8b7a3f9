#pragma once

namespace vcl {
class TApplication;
}

// Creates the main window and then the Help and About windows, hidden, as the program starts.
void CreateForms(vcl::TApplication& application);
// Destroys them, as the program ends.
void DestroyForms();
