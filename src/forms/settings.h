#pragma once

#include <optional>

#include "forms/events.h"

namespace forms {

// The user's settings of a program, kept between starts where the system keeps them: a file in
// QSettings' native format in the user's configuration folder on Linux, the registry under
// HKCU\Software\<application> on Windows. A setting that cannot be read or written is left out,
// never an error: the program works on without it.
class TSettings {
 public:
  explicit TSettings(String application) : application_(std::move(application)) {}

  std::optional<String> ReadString(const String& key) const;
  void WriteString(const String& key, const String& value);
  // Every setting of the application goes, and the place that held them.
  void Clear();

 private:
  String application_;
};

// Where every TSettings keeps its settings instead of the user's own place, for tests: a folder
// on Linux (a file for each application in it), a key under HKEY_CURRENT_USER on Windows (a key
// for each application under it); empty for the user's own place again.
void SetSettingsPlace(const String& place);
const String& SettingsPlace();

}  // namespace forms
