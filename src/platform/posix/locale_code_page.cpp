/*
 * Finds the Windows code page for a POSIX locale by cutting its name into language, script and
 * territory, then looking up less and less exact names in the sorted WindowsLocales table until
 * one matches. The codeset is dropped and plays no part in the choice.
 */
#include "platform/posix/locale_code_page.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "platform/machine_code_page.h"

namespace kelvane {
namespace {

// The scripts glibc's modifiers name ("sr_RS@latin").
constexpr std::pair<std::string_view, std::string_view> kModifierScripts[] = {
    {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}, {"iqtelif", "Latn"}};

// Languages glibc writes by default in another script than the one Windows takes for the bare
// language: sr_RS and sr_ME are Cyrillic, while Windows' "sr" is Latin.
constexpr std::pair<std::string_view, std::string_view> kGlibcScripts[] = {{"sr", "Cyrl"}};

std::string Lower(std::string_view text) {
  std::string result(text);
  // The cast matters: tolower is undefined for a negative char, which a byte above 0x7F can be.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::optional<int> Find(const std::string& name) {
  // The binary search needs the table's order and exact case, so callers pass names built as
  // "sr-Latn-RS". A page of 0 still counts as found.
  const auto found = std::lower_bound(
      WindowsLocales.begin(), WindowsLocales.end(), name,
      [](const WindowsLocale& locale, const std::string& key) { return locale.name < key; });
  if (found == WindowsLocales.end() || found->name != name) return std::nullopt;
  return found->codePage;
}

// The one locale of the language in the territory, whatever its script: "pa-Arab-PK" for pa_PK.
std::optional<int> FindOnlyScript(const std::string& language, const std::string& territory) {
  std::optional<int> only;
  int count = 0;
  const std::string prefix = language + "-";
  const std::string suffix = "-" + territory;
  for (const WindowsLocale& locale : WindowsLocales) {
    // The 4 is the length of a script code: "pa-" + "Arab" + "-PK" makes 10 characters.
    if (locale.name.size() == prefix.size() + 4 + suffix.size() &&
        locale.name.starts_with(prefix) && locale.name.ends_with(suffix)) {
      only = locale.codePage;
      ++count;
    }
  }
  // With several scripts in the territory any pick would be a guess, so only a single match
  // counts.
  return count == 1 ? only : std::nullopt;
}

}  // namespace

std::string_view EffectiveLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    // The view points into the caller's string and is valid only as long as that is.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

MachineCodePage CodePageOfLocale(std::string_view posixLocale) {
  std::string_view rest = posixLocale;
  std::string_view modifier;
  // Cut from the back: "sr_RS.UTF-8@latin" gives modifier "latin", then drops "UTF-8", then splits
  // "RS" from "sr".
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    modifier = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
    rest = rest.substr(0, dot);
  }
  std::string_view territory;
  if (const std::size_t underscore = rest.find('_'); underscore != std::string_view::npos) {
    territory = rest.substr(underscore + 1);
    rest = rest.substr(0, underscore);
  }
  const std::string language = Lower(rest);
  if (language.empty() || language == "c" || language == "posix") return {};

  std::string script;
  for (const auto& [name, code] : kModifierScripts) {
    if (modifier == name) script = code;
  }
  for (const auto& [name, code] : kGlibcScripts) {
    // A script from the modifier wins: sr_RS@latin keeps Latn, plain sr_RS gets Cyrl.
    if (script.empty() && language == name) script = code;
  }
  const std::string region = Upper(territory);

  std::optional<int> codePage;
  if (!script.empty()) {
    if (!region.empty()) codePage = Find(language + "-" + script + "-" + region);
    if (!codePage) codePage = Find(language + "-" + script);
  }
  // Also reached when the script led nowhere, or the modifier names none, as in de_DE@euro.
  if (!codePage && !region.empty()) codePage = Find(language + "-" + region);
  if (!codePage && !region.empty()) codePage = FindOnlyScript(language, region);
  // The bare language comes last; an earlier match with page 0 has already ended the search.
  if (!codePage) codePage = Find(language);
  // A Unicode-only locale cannot be Windows' language for programs that are not Unicode.
  if (!codePage || *codePage == 0) return {FallbackCodePage, true};
  return {*codePage, true};
}

}  // namespace kelvane
