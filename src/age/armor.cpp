/*
 * Wraps an age file in its text armor and unwraps it again, one line at a time. ArmorSink gathers
 * bytes until a line is full and then encodes it; ArmorSource decodes one line into `decoded_` and
 * hands that out before it reads the next. Unarmored looks at a file's start without consuming it,
 * and either gives back the source itself or stacks an ArmorSource and a second BufferedSource on
 * it.
 */
#include "age/armor.h"

#include <algorithm>

#include "age/age_error.h"
#include "age/base64.h"
#include "age/header.h"

namespace kelvane::age {
namespace {

constexpr std::size_t kColumns = 64;
// 48 bytes, a multiple of three, so a full line needs no padding.
constexpr std::size_t kBytesPerLine = kColumns / 4 * 3;
// Whitespace around the armor is allowed, but not without end.
constexpr std::size_t kMostWhitespace = 1 << 10;
// The version line as a conversion to Windows' line ends leaves it.
constexpr std::string_view kCrlfVersionLine = "age-encryption.org/v1\r\n";

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool BeginsArmor(std::string_view start) {
  const std::size_t text = start.find_first_not_of(" \t\r\n");
  return text != std::string_view::npos && start.substr(text).starts_with(ArmorBegin);
}

// The ASCII text that UTF-16 of the given byte order spells, up to its first other character.
std::string NarrowedUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t high = bytes[bigEndian ? i : i + 1];
    const std::uint8_t low = bytes[bigEndian ? i + 1 : i];
    if (high != 0 || low == 0 || low >= 0x80) break;
    text += static_cast<char>(low);
  }
  return text;
}

}  // namespace

AgeForm DetectAgeForm(std::span<const std::uint8_t> start) {
  const std::string_view text = AsText(start);
  // Tested first, so that a version line ended by CRLF counts as Converted whatever the prefix
  // test below would make of it.
  if (text.starts_with(kCrlfVersionLine)) return AgeForm::Converted;
  if (text.starts_with(VersionPrefix)) return AgeForm::Binary;
  if (BeginsArmor(text)) return AgeForm::Armored;
  // UTF-16 of either byte order, after its byte order mark or without one.
  for (const bool bigEndian : {false, true}) {
    const std::string_view mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Without a mark both byte orders are tried on the bytes as they are; the wrong one meets a
    // non-zero high byte at once and yields an empty text.
    const std::size_t skip = text.starts_with(mark) ? mark.size() : 0;
    const std::string narrow = NarrowedUtf16(start.subspan(skip), bigEndian);
    if (std::string_view(narrow).starts_with(VersionPrefix) || BeginsArmor(narrow)) {
      return AgeForm::Converted;
    }
  }
  return AgeForm::None;
}

// The BEGIN line goes out on construction, before any data is written.
ArmorSink::ArmorSink(ByteSink& inner) : inner_(inner) {
  const std::string begin = std::string(ArmorBegin) + '\n';
  inner_.Write(reinterpret_cast<const std::uint8_t*>(begin.data()), begin.size());
  pending_.reserve(kBytesPerLine);
}

void ArmorSink::WriteLine(std::span<const std::uint8_t> bytes) {
  const std::string line = EncodeBase64(bytes, true) + '\n';
  inner_.Write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

// Bytes short of a full line wait in `pending_`. With 40 waiting and 100 given, 8 complete one
// line, 48 make another and 44 wait.
void ArmorSink::Write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const std::size_t take = std::min(count, kBytesPerLine - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    count -= take;
    if (pending_.size() == kBytesPerLine) {
      WriteLine(pending_);
      pending_.clear();
    }
  }
}

// Only here may a line come out short or padded. When the data ends on a multiple of 48 bytes
// nothing is pending, and the end line follows directly. A second call would write a second end
// line.
void ArmorSink::Finish() {
  if (!pending_.empty()) WriteLine(pending_);
  pending_.clear();
  const std::string end = std::string(ArmorEnd) + '\n';
  inner_.Write(reinterpret_cast<const std::uint8_t*>(end.data()), end.size());
}

ArmorSource::ArmorSource(BufferedSource& outer, std::string path)
    : outer_(outer), path_(std::move(path)) {
  // Starts as a line end, so that armor with no whitespace before it passes the indentation check
  // after the loop.
  std::uint8_t byte = '\n';
  std::size_t skipped = 0;
  for (;;) {
    // Peeked, not read: the first character that is no whitespace must stay for Line().
    const auto next = outer_.Peek(1);
    if (next.empty() || !IsSpace(next[0])) break;
    if (++skipped > kMostWhitespace) throw AgeError("not a valid age file: no armor", path_);
    outer_.ReadFully(&byte, 1);
  }
  // Whitespace may stand around the armor, but not on its first line.
  if (byte != '\n') {
    // `byte` is the last whitespace skipped: a blank line before BEGIN passes, a space right
    // before it does not.
    throw AgeError("the armor is broken: its BEGIN line is indented", path_);
  }
  if (Line() != ArmorBegin) throw AgeError("not a valid age file: no armor", path_);
}

std::string ArmorSource::Line() {
  bool ended = false;
  std::optional<std::string> line = outer_.ReadLine(kColumns + 1, ended);
  if (!line) throw AgeError("the armor is broken: a line is too long", path_);
  // Only the end line may go without a line end.
  if (ended && line->empty()) throw AgeError("the armor is broken: it has no end line", path_);
  if (!ended) line->pop_back();
  if (line->ends_with('\r')) line->pop_back();
  return std::move(*line);
}

// Gives at most the rest of one decoded line, so fewer bytes than asked for do not mean the end;
// for a `count` above 0, only 0 does.
std::size_t ArmorSource::Read(std::uint8_t* data, std::size_t count) {
  while (taken_ == decoded_.size()) {
    if (ended_) return 0;
    decoded_.clear();
    taken_ = 0;
    const std::string line = Line();
    if (line == ArmorEnd) {
      ReadAfterEnd();
      ended_ = true;
      return 0;
    }
    // Checked after the end line was ruled out: once a short line was seen, nothing but the end
    // line may follow.
    if (lastLineSeen_) throw AgeError("the armor is broken: a short line before its end", path_);
    if (line.size() > kColumns || line.empty()) {
      throw AgeError("the armor is broken: a line of the wrong length", path_);
    }
    // A 64-character line that ends in '=' holds fewer than 48 bytes, so it too must be the last.
    lastLineSeen_ = line.size() < kColumns || line.ends_with('=');
    auto bytes = DecodeBase64(line, true);
    if (!bytes) throw AgeError("the armor is broken: invalid base64", path_);
    decoded_ = std::move(*bytes);
  }
  const std::size_t take = std::min(count, decoded_.size() - taken_);
  std::copy_n(decoded_.begin() + static_cast<std::ptrdiff_t>(taken_), take, data);
  taken_ += take;
  return take;
}

void ArmorSource::ReadAfterEnd() {
  std::uint8_t byte = 0;
  for (std::size_t i = 0; outer_.ReadFully(&byte, 1) == 1; ++i) {
    if (!IsSpace(byte) || i >= kMostWhitespace) {
      throw AgeError("the armor is broken: bytes after its end", path_);
    }
  }
}

// The result may refer to `*inner`, which reads from `*armor`, which reads from `source`: the
// caller must keep all three alive while using it.
BufferedSource& Unarmored(BufferedSource& source, const std::string& path,
                          std::unique_ptr<ArmorSource>& armor,
                          std::unique_ptr<BufferedSource>& inner) {
  switch (DetectAgeForm(source.Peek(1 << 10))) {
    case AgeForm::Binary:
      return source;
    case AgeForm::Armored:
      armor = std::make_unique<ArmorSource>(source, path);
      inner = std::make_unique<BufferedSource>(*armor);
      return *inner;
    case AgeForm::Converted:
      throw AgeError("the age file was changed by a CRLF or UTF-16 conversion", path);
    case AgeForm::None:
      break;
  }
  throw AgeError("not an age file", path);
}

}  // namespace kelvane::age
