/*
 * Passes plain text to and from the system clipboard, converting between the windows' strings and
 * Qt's.
 */
#include "forms/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "forms/qt/qt_text.h"

namespace forms {

void SetClipboardText(const String& text) {
  QGuiApplication::clipboard()->setText(ToQString(text));
}

String ClipboardText() { return FromQString(QGuiApplication::clipboard()->text()); }

}  // namespace forms
