/*
 * Reads and writes an application's settings through a QSettings opened anew for each call, so a
 * changed SettingsPlace counts from the next call on.
 */
#include "forms/settings.h"

#include <QFile>
#include <QSettings>
#include <memory>

#include "forms/qt/qt_text.h"

namespace forms {
namespace {

std::unique_ptr<QSettings> SettingsOf(const String& application) {
  const QString name = ToQString(application);
  if (SettingsPlace().empty()) {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
  }
  return std::make_unique<QSettings>(ToQString(SettingsPlace()) + "/" + name + ".conf",
                                     QSettings::NativeFormat);
}

}  // namespace

std::optional<String> TSettings::ReadString(const String& key) const {
  const QVariant value = SettingsOf(application_)->value(ToQString(key));
  // A missing key gives an invalid value and so nullopt, which callers can tell from a stored
  // empty text.
  if (!value.isValid()) return std::nullopt;
  return FromQString(value.toString());
}

void TSettings::WriteString(const String& key, const String& value) {
  SettingsOf(application_)->setValue(ToQString(key), ToQString(value));
}

void TSettings::Clear() {
  const auto settings = SettingsOf(application_);
  settings->clear();
  // Writes the clearing out before the file goes; left pending, it would be written when settings
  // is destroyed.
  settings->sync();
  QFile::remove(settings->fileName());
}

}  // namespace forms
