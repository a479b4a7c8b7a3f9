/*
 * Gets expected results from a Python script run through the shell. Both public functions build an
 * argument string for RunScript; ReferenceEncode then parses what the script prints, while
 * ReferenceEncrypt leaves the output file to the script and ignores its text. Texts and passwords
 * travel as hex, so no character of theirs can mean anything to the shell.
 */
#include "support/reference_cipher.h"

#include <cstdio>
#include <stdexcept>

namespace kelvane::testing {
namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // A plain char may be negative, which would make the index below negative; as unsigned, 0xCF
    // gives 12 and 15, so "CF".
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// Single quotes for the shell; the arguments are paths of the test's own folder, digits and hex.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string RunScript(const std::string& arguments) {
  const std::string command =
      "/usr/bin/python3 " + Quoted(KELVANE_REFERENCE_CIPHER) + " " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  // Reads up to the end of the output before pclose, which waits for the script and returns
  // nonzero if it failed.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

}  // namespace

std::vector<std::optional<std::string>> ReferenceEncode(int codePage,
                                                        const std::vector<std::string>& texts) {
  std::string arguments = "encode " + std::to_string(codePage);
  for (const std::string& text : texts) arguments += " " + Hex(text);
  const std::string out = RunScript(arguments);
  std::vector<std::optional<std::string>> results;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    // An empty line becomes an empty string, which is a result, unlike the nullopt of a refusal.
    results.push_back(line == "refused" ? std::nullopt : std::optional(FromHex(line)));
    // A last line without a newline ends the loop here; substr has already cut its oversized
    // length to what was left.
    start = end == std::string::npos ? out.size() : end + 1;
  }
  // Results belong to texts by position alone, so a differing count makes them all useless.
  if (results.size() != texts.size()) throw std::runtime_error("unexpected output: " + out);
  return results;
}

void ReferenceEncrypt(int codePage, const std::string& password, const std::string& input,
                      const std::string& output) {
  RunScript("encrypt " + std::to_string(codePage) + " " + Hex(password) + " " + Quoted(input) +
            " " + Quoted(output));
}

}  // namespace kelvane::testing
