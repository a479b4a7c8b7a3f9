#pragma once

#include "forms/events.h"

namespace forms {

// The system's clipboard, as text: what a paste elsewhere then gives, and what it holds now (empty
// when it holds no text).
void SetClipboardText(const String& text);
String ClipboardText();

}  // namespace forms
