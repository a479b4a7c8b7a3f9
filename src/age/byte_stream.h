#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvane {
class File;
}

namespace kelvane::age {

// Where the format's bytes come from: a file, or the armor around one.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `count` bytes; 0 only at the end.
  virtual std::size_t Read(std::uint8_t* data, std::size_t count) = 0;
};

// Where they go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const std::uint8_t* data, std::size_t count) = 0;
  // Everything written so far handed on.
  virtual void Flush() = 0;
};

// A source read ahead through a buffer, for the header's lines.
class BufferedSource {
 public:
  explicit BufferedSource(ByteSource& source, std::size_t bufferSize = 1 << 16)
      : source_(source), buffer_(bufferSize) {}

  // The next line with its "\n", or what is left before the end; nothing when the line would be
  // longer than `longest` bytes: only that much of it is read.
  std::optional<std::string> ReadLine(std::size_t longest, bool& ended);
  // Up to `count` bytes, as many as the source has.
  std::size_t ReadFully(std::uint8_t* data, std::size_t count);
  // Whether the source has no byte left.
  bool AtEnd();
  // Up to `count` of the next bytes (no more than the buffer holds), left to be read.
  std::span<const std::uint8_t> Peek(std::size_t count);

 private:
  bool Fill();

  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// A file's bytes from its current position.
class FileSource : public ByteSource {
 public:
  explicit FileSource(File& file) : file_(file) {}
  std::size_t Read(std::uint8_t* data, std::size_t count) override;

 private:
  File& file_;
};

// Writes to a file in large blocks.
class FileSink : public ByteSink {
 public:
  explicit FileSink(File& file, std::size_t bufferSize = 1 << 18) : file_(file) {
    buffer_.reserve(bufferSize);
  }
  // A decrypt's plain bytes pass through the buffer.
  ~FileSink();
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  void Write(const std::uint8_t* data, std::size_t count) override;
  void Flush() override;

 private:
  void Written(std::size_t count);

  File& file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
  std::uint64_t handedToDisk_ = 0;  // where the writeback asked for so far ends
};

// Standard input. What Start() looked at is read again from the beginning, so that a front end
// may tell what the input is before a run takes it.
class StandardInputSource : public ByteSource {
 public:
  // `stop` ends a wait for input (see ReadStandardInput).
  explicit StandardInputSource(const std::atomic<std::uint8_t>* stop = nullptr) : stop_(stop) {}
  // Up to `count` of the first bytes, fewer only where the input ends; kept for the reads.
  std::span<const std::uint8_t> Start(std::size_t count);
  std::size_t Read(std::uint8_t* data, std::size_t count) override;

 private:
  const std::atomic<std::uint8_t>* stop_;
  std::vector<std::uint8_t> ahead_;
  std::size_t taken_ = 0;
};

// Standard output. Bytes go out at each Flush(), or once a block of them waits.
class StandardOutputSink : public ByteSink {
 public:
  explicit StandardOutputSink(const std::atomic<std::uint8_t>* stop = nullptr);
  // A decrypt's plain bytes pass through the buffer.
  ~StandardOutputSink();
  StandardOutputSink(const StandardOutputSink&) = delete;
  StandardOutputSink& operator=(const StandardOutputSink&) = delete;
  void Write(const std::uint8_t* data, std::size_t count) override;
  void Flush() override;

 private:
  const std::atomic<std::uint8_t>* stop_;
  std::vector<std::uint8_t> buffer_;
};

// Bytes in memory, such as a key file's.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* data, std::size_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Appends to a string in memory.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Write(const std::uint8_t* data, std::size_t count) override {
    out_.append(reinterpret_cast<const char*>(data), count);
  }
  void Flush() override {}

 private:
  std::string& out_;
};

}  // namespace kelvane::age
