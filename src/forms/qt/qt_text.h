/*
 * Converts between the library's UTF-8 strings and Qt's UTF-16 ones, keeping embedded null
 * characters.
 */
#pragma once

#include <QString>

#include "forms/events.h"

namespace forms {

inline QString ToQString(const String& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline String FromQString(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace forms
