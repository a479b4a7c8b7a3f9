/*
 * Parses and writes the text header of an age file and computes its MAC. ReadHeader takes one line
 * at a time, collects stanzas until the "---" line, and keeps the exact bytes it read so that the
 * MAC can be computed over them. It does not check the MAC, which needs the file key that a stanza
 * yields: the caller unwraps that key first, then compares HeaderMac with the MAC read.
 * WriteHeader goes the other way, from stanzas to text to MAC.
 */
#include "age/header.h"

#include <algorithm>

#include "age/age_error.h"
#include "age/base64.h"
#include "text/shown_content.h"

namespace kelvane::age {
namespace {

// Base64 characters in a full body line, which stand for 48 bytes; a shorter line ends the body.
constexpr std::size_t kColumns = 64;

bool IsVisible(char c) { return c >= 33 && c <= 126; }

// Gives at least one argument, even for empty text, so arguments[0] exists in each stanza read.
// Doubled spaces give an empty argument ("a  b" becomes "a", "", "b"), which ReadHeader refuses.
std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    arguments.emplace_back(text.substr(start, space - start));
    if (space == std::string_view::npos) return arguments;
    start = space + 1;
  }
}

}  // namespace

Header ReadHeader(BufferedSource& source, const std::string& path) {
  const auto fail = [&](const std::string& what) -> AgeError {
    return AgeError("not a valid age file: " + what, path);
  };
  Header header;
  bool ended = false;
  // Each line returned ends in a newline, since one cut off by the end of input throws. The size()
  // - 1 and size() - 4 below rely on that.
  const auto line = [&]() -> std::string {
    std::optional<std::string> read = source.ReadLine(MaxHeaderLine, ended);
    if (!read) throw fail("a header line is too long");
    if (ended) throw fail("the header is cut short");
    if (header.macCovered.size() + read->size() > MaxHeaderSize)
      throw fail("the header is too long");
    return std::move(*read);
  };

  std::string version = line();
  if (version != VersionLine) {
    if (version.starts_with(VersionPrefix)) {
      // Drops the prefix and the newline, so "age-encryption.org/v2\n" is reported as "v2".
      const std::string_view named = std::string_view(version).substr(
          VersionPrefix.size(), version.size() - VersionPrefix.size() - 1);
      throw AgeError("unsupported age version " + ShownContent(named), path);
    }
    throw fail("no version line");
  }
  header.macCovered = version;

  for (;;) {
    std::string next = line();
    if (next.starts_with("---")) {
      if (header.stanzas.empty()) throw fail("the header has no stanza");
      // Only the dashes are covered, as the rest of the line is the MAC itself.
      header.macCovered += "---";
      // "--- " is 4 characters, 32 bytes take 43 in unpadded base64, and the newline makes 48.
      if (next.size() != 4 + 43 + 1 || next[3] != ' ') throw fail("the MAC line is malformed");
      const auto mac = DecodeBase64(std::string_view(next).substr(4, 43));
      if (!mac || mac->size() != header.mac.size()) throw fail("the MAC is not valid base64");
      std::copy(mac->begin(), mac->end(), header.mac.begin());
      return header;
    }
    if (!next.starts_with("-> ")) throw fail("a header line is neither a stanza nor the MAC");
    if (header.stanzas.size() == MaxStanzas) throw fail("the header has too many stanzas");
    header.macCovered += next;
    Stanza stanza;
    // Leaves out "-> " and the newline: "-> X25519 abc\n" has 14 characters, and the 10 from
    // position 3 are "X25519 abc".
    stanza.arguments = SplitArguments(std::string_view(next).substr(3, next.size() - 4));
    for (const std::string& argument : stanza.arguments) {
      if (argument.empty() || !std::all_of(argument.begin(), argument.end(), IsVisible)) {
        throw fail("a stanza's arguments are malformed");
      }
    }
    // A 32-byte body is one line of 43 characters. A 48-byte body fills a line of 64, so the loop
    // needs another line, an empty one, to stop. Lines can be decoded singly because 64 characters
    // make whole bytes.
    for (;;) {
      std::string bodyLine = line();
      header.macCovered += bodyLine;
      const std::string_view text = std::string_view(bodyLine).substr(0, bodyLine.size() - 1);
      if (text.size() > kColumns) throw fail("a stanza's body line is too long");
      const auto bytes = DecodeBase64(text);
      if (!bytes) throw fail("a stanza's body is not valid base64");
      stanza.body.insert(stanza.body.end(), bytes->begin(), bytes->end());
      if (stanza.body.size() > MaxStanzaBody) throw fail("a stanza's body is too long");
      if (text.size() < kColumns) break;
    }
    header.stanzas.push_back(std::move(stanza));
  }
}

std::string HeaderText(const std::vector<Stanza>& stanzas) {
  std::string text(VersionLine);
  for (const Stanza& stanza : stanzas) {
    text += "->";
    for (const std::string& argument : stanza.arguments) text += ' ' + argument;
    text += '\n';
    const std::string body = EncodeBase64(stanza.body);
    // A body whose encoding fills its last line is followed by an empty one.
    for (std::size_t at = 0;; at += kColumns) {
      const std::string_view part = std::string_view(body).substr(at, kColumns);
      text.append(part);
      text += '\n';
      if (part.size() < kColumns) break;
    }
  }
  return text + "---";
}

Digest HeaderMac(const FileKey& fileKey, const std::string& macCovered) {
  Key32 macKey;
  // The label gives the MAC a key of its own, so the file key is not used for it directly.
  Hkdf({fileKey.data(), fileKey.size()}, {}, "header", macKey);
  return HmacSha256({macKey.data(), macKey.size()},
                    {reinterpret_cast<const std::uint8_t*>(macCovered.data()), macCovered.size()});
}

void WriteHeader(ByteSink& sink, const std::vector<Stanza>& stanzas, const FileKey& fileKey) {
  std::string text = HeaderText(stanzas);
  // The MAC is taken before it is appended, over the text ending in "---", just what ReadHeader
  // keeps in macCovered.
  const Digest mac = HeaderMac(fileKey, text);
  text += ' ' + EncodeBase64(mac) + '\n';
  sink.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace kelvane::age
