/*
 * Turns the command line into a verb and files, and works out what to do with a file.
 * ParseStartArguments gives the request or an error text; TargetFor picks a view from the verb,
 * the file's name and whether it is an age file; ProposedOutput derives the output name for that
 * view. FullPath completes relative names. The functions keep no state and open no files, so the
 * caller has to supply ageFile.
 */
#include "ui/window_start.h"

#include <array>
#include <cctype>
#include <utility>

namespace kelvane {
namespace {

constexpr std::array<std::pair<std::string_view, StartVerb>, 4> kVerbs{{
    {"--encrypt", StartVerb::Encrypt},
    {"--decrypt", StartVerb::Decrypt},
    {"--burn", StartVerb::Burn},
    {"--strong", StartVerb::Strong},
}};

bool IsSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

// Whether the last name of `path` ends in `extension` (with its dot) and has more before it: a
// file named ".enc" alone has no extension to take off.
bool HasExtension(std::string_view path, std::string_view extension) {
  if (path.size() <= extension.size()) return false;
  const std::string_view end = path.substr(path.size() - extension.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    // The path's side alone is lowered, so `extension` must be given in lower case. The cast keeps
    // tolower defined for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(end[i])) != extension[i]) return false;
  }
  const char before = path[path.size() - extension.size() - 1];
  return before != '/' && before != '\\' && before != ':';
}

bool IsLegacyName(std::string_view file) {
  return HasExtension(file, ".enc") || HasExtension(file, ".kel");
}

// Every extension taken off is four characters: ".enc", ".kel" and ".age".
std::string WithoutExtension(std::string_view input) {
  // Needs at least four characters, or the subtraction wraps round; the callers test the extension
  // first.
  return std::string(input.substr(0, input.size() - 4));
}

}  // namespace

std::variant<StartRequest, std::string> ParseStartArguments(
    const std::vector<std::string>& arguments) {
  StartRequest request;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    // A lone "-" or an empty argument counts as a file. After "--" so does anything: "--burn --
    // --strong" gives the verb Burn and a file named "--strong".
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    StartVerb verb = StartVerb::None;
    for (const auto& [option, named] : kVerbs) {
      if (argument == option) verb = named;
    }
    if (verb == StartVerb::None) {
      return "Kelvane does not know the option \"" + argument +
             "\": it takes --encrypt, --decrypt, --burn or --strong before its files";
    }
    if (request.verb != StartVerb::None && request.verb != verb) {
      return std::string("Kelvane takes only one of --encrypt, --decrypt, --burn and --strong");
    }
    request.verb = verb;
  }
  return request;
}

StartTarget TargetFor(StartVerb verb, std::string_view file, std::optional<bool> ageFile) {
  const bool age = ageFile.value_or(false);
  switch (verb) {
    case StartVerb::Encrypt:
      return StartTarget::EncryptView;
    case StartVerb::Decrypt:
      return StartTarget::DecryptView;
    case StartVerb::Burn:
      return StartTarget::BurnView;
    case StartVerb::Strong:
      return age ? StartTarget::StrongDecrypt : StartTarget::StrongEncrypt;
    case StartVerb::None:
      break;
  }
  // Without a verb, ageFile beats the name: "a.enc" goes to StrongDecrypt when it is true and to
  // DecryptView when it is false or unset, while "a.txt" then goes to StrongEncrypt.
  if (age) return StartTarget::StrongDecrypt;
  return IsLegacyName(file) ? StartTarget::DecryptView : StartTarget::StrongEncrypt;
}

// Adds or takes off the extension: "a.txt" becomes "a.txt.enc" for EncryptView, and DecryptView
// turns that back into "a.txt". An empty result means no proposal, as for BurnView or a decryption
// whose input lacks a fitting extension.
std::string ProposedOutput(StartTarget target, std::string_view input) {
  switch (target) {
    case StartTarget::EncryptView:
      return std::string(input) + ".enc";
    case StartTarget::DecryptView:
      return IsLegacyName(input) ? WithoutExtension(input) : std::string();
    case StartTarget::StrongEncrypt:
      return std::string(input) + ".age";
    case StartTarget::StrongDecrypt:
      return HasExtension(input, ".age") ? WithoutExtension(input) : std::string();
    case StartTarget::BurnView:
      break;
  }
  return {};
}

std::string FullPath(std::string_view folder, std::string_view file, PathStyle style) {
  if (file.empty() || folder.empty()) return std::string(file);
  // A path from a root, or on Windows from a drive ("C:" alone keeps that drive's own folder).
  if (IsSeparator(file[0], style)) return std::string(file);
  // "C:a.txt" comes back unchanged for Windows, while under another style it is a plain name to be
  // joined to the folder.
  if (style == PathStyle::Windows && file.size() >= 2 && file[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(file[0]))) {
    return std::string(file);
  }
  return JoinPath(folder, file, style);
}

}  // namespace kelvane
