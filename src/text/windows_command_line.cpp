#include "text/windows_command_line.h"

namespace kelvane {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<CommandLineWord> SplitWindowsCommandLine(std::string_view line) {
  std::vector<CommandLineWord> words;
  std::size_t i = 0;
  // The program's name: up to the next quote if it opens with one, else to a blank; no escapes.
  CommandLineWord program;
  if (i < line.size() && line[i] == '"') {
    const std::size_t end = line.find('"', 1);
    program.text = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    program.quoted = true;
    i = end == std::string_view::npos ? line.size() : end + 1;
  }
  for (; i < line.size() && !Blank(line[i]); ++i) program.text += line[i];
  words.push_back(std::move(program));
  while (i < line.size() && Blank(line[i])) ++i;

  CommandLineWord word;
  bool started = false;
  int quotes = 0;  // within quotes while odd, as the system counts them
  std::size_t backslashes = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (Blank(c) && quotes == 0) {
      words.push_back(std::move(word));
      word = {};
      started = false;
      backslashes = 0;
      while (i < line.size() && Blank(line[i])) ++i;
      continue;
    }
    started = true;
    if (c == '\\') {
      word.text += c;
      ++backslashes;
      ++i;
      continue;
    }
    if (c != '"') {
      word.text += c;
      backslashes = 0;
      ++i;
      continue;
    }
    // Backslashes before a quote stand for half as many; an odd one out makes the quote a
    // character.
    word.text.resize(word.text.size() - (backslashes + 1) / 2);
    if (backslashes % 2 == 0) {
      ++quotes;
      word.quoted = true;
    } else {
      word.text += '"';
    }
    backslashes = 0;
    ++i;
    // A run of quotes: every third one is a quote character.
    while (i < line.size() && line[i] == '"') {
      if (++quotes == 3) {
        word.text += '"';
        quotes = 0;
      }
      ++i;
    }
    if (quotes == 2) quotes = 0;
  }
  if (started) words.push_back(std::move(word));
  return words;
}

std::vector<bool> PatternWords(const std::vector<CommandLineWord>& words,
                               const std::function<bool(std::string_view)>& valueFollows) {
  std::vector<bool> patterns(words.size(), false);
  bool options = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& text = words[i].text;
    if (options && text == "--" && !words[i].quoted) {
      options = false;
      continue;
    }
    if (options && text.size() > 1 && text.front() == '-') {
      if (valueFollows && valueFollows(text)) ++i;
      continue;
    }
    patterns[i] = !words[i].quoted && WildcardNameStart(text).has_value();
  }
  return patterns;
}

std::optional<std::size_t> WildcardNameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  if (path.find_first_of("*?", start) == std::string_view::npos) return std::nullopt;
  return start;
}

std::optional<std::string> UnexpandedPattern(const std::vector<std::string>& operands,
                                             PathStyle style) {
  if (style != PathStyle::Windows) return std::nullopt;
  for (const std::string& operand : operands) {
    if (WildcardNameStart(operand)) return operand;
  }
  return std::nullopt;
}

}  // namespace kelvane
