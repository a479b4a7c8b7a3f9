#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "age/byte_stream.h"

namespace kelvane::age {

inline constexpr std::string_view ArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view ArmorEnd = "-----END AGE ENCRYPTED FILE-----";

// Converted: an age file that a conversion of its text broke, its version line ended by CRLF, or
// its version line or armor turned into UTF-16.
enum class AgeForm { None, Binary, Armored, Converted };

// What the first bytes of a file say it is: age's version line, the armor's first line (after
// whitespace), either of them converted, or neither.
AgeForm DetectAgeForm(std::span<const std::uint8_t> start);

// Writes the armor around what it is given: lines of 64 base64 characters.
class ArmorSink : public ByteSink {
 public:
  explicit ArmorSink(ByteSink& inner);
  void Write(const std::uint8_t* data, std::size_t count) override;
  // Flushes the inner sink. Call Finish() first, once all is written.
  void Flush() override { inner_.Flush(); }
  // The last line and the end line.
  void Finish();

 private:
  void WriteLine(std::span<const std::uint8_t> bytes);

  ByteSink& inner_;
  std::vector<std::uint8_t> pending_;
};

// Reads what the armor holds, strictly: nothing but whitespace around it (whole lines of it
// before), every line but the last 64 characters long, canonical padded base64, LF or CRLF line
// ends. Throws AgeError
// naming `path` otherwise.
class ArmorSource : public ByteSource {
 public:
  ArmorSource(BufferedSource& outer, std::string path);
  std::size_t Read(std::uint8_t* data, std::size_t count) override;

 private:
  // The next line without its line end; throws where the armor ends without its end line.
  std::string Line();
  void ReadAfterEnd();

  BufferedSource& outer_;
  std::string path_;
  std::vector<std::uint8_t> decoded_;
  std::size_t taken_ = 0;
  bool lastLineSeen_ = false;
  bool ended_ = false;
};

// The age file under `source`, as a source of its binary form; `armor` and `inner` hold the
// armor's reader when there is one. Throws AgeError naming `path` for a file that is none.
BufferedSource& Unarmored(BufferedSource& source, const std::string& path,
                          std::unique_ptr<ArmorSource>& armor,
                          std::unique_ptr<BufferedSource>& inner);

}  // namespace kelvane::age
