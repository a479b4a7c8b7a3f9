/*
 * Keeps an application's settings as string values under one registry key of the current user,
 * whose path KeyOf builds for reading, writing and clearing alike. Reads and writes open that key
 * anew through SettingsKey and close it on return, so no handle outlives a call. A setting that
 * can't be read comes back as nothing, and a write or clear that fails does so silently.
 */
#include "forms/settings.h"

#include "forms/win32/native.h"

namespace forms {
namespace {

// With no place set, application "Demo" gives Software\Demo.
std::wstring KeyOf(const String& application) {
  return win32::Wide((SettingsPlace().empty() ? String("Software") : SettingsPlace()) + "\\" +
                     application);
}

// A key of the user's, open while a setting is read or written; null when the system refuses.
class SettingsKey {
 public:
  // Without `create` a missing key stays missing, so reading leaves no trace in the registry; with
  // it, the missing keys along the path are made.
  SettingsKey(const String& application, bool create) {
    const std::wstring key = KeyOf(application);
    const LSTATUS status =
        create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                                   KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)
               : ::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
  }
  ~SettingsKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;
  HKEY Handle() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<String> TSettings::ReadString(const String& key) const {
  const SettingsKey settings(application_, false);
  if (settings.Handle() == nullptr) return std::nullopt;
  const std::wstring name = win32::Wide(key);
  DWORD bytes = 0;
  if (::RegGetValueW(settings.Handle(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The first call gave only the size, in bytes: 8 bytes make a buffer of 5 characters, one to
  // spare. Should the value outgrow it before the second call, that call fails and the setting
  // reads as nothing.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegGetValueW(settings.Handle(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Cuts at the first zero, or the terminator and the spare character would become part of the
  // string.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return win32::Narrow(value);
}

void TSettings::WriteString(const String& key, const String& value) {
  const SettingsKey settings(application_, true);
  if (settings.Handle() == nullptr) return;
  const std::wstring name = win32::Wide(key);
  // Stored with its terminating zero and sized in bytes: "abc" takes 8.
  const std::wstring text = win32::Wide(value);
  ::RegSetValueExW(settings.Handle(), name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// RegDeleteKeyW refuses a key that has subkeys, so the tree is emptied first, and a place that
// still holds another application's key stays.
void TSettings::Clear() {
  const std::wstring key = KeyOf(application_);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  // A place of the tests' own goes too once nothing is left in it.
  if (!SettingsPlace().empty()) {
    ::RegDeleteKeyW(HKEY_CURRENT_USER, win32::Wide(SettingsPlace()).c_str());
  }
}

}  // namespace forms
