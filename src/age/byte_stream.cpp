/*
 * Buffers bytes on their way between files, standard streams or memory and the code that reads and
 * writes the age format. BufferedSource keeps its unread bytes between start_ and end_ in a fixed
 * buffer and refills it from any ByteSource, taking a read of 0 as the end. The file and standard
 * output sinks gather small writes and send them on when the next one would not fit. Their
 * destructors wipe the buffer but do not write it out, so Flush() must be called after the last
 * write or the tail is lost.
 */
#include "age/byte_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/secrets.h"
#include "platform/standard_streams.h"

namespace kelvane::age {

// Makes room by moving the unread bytes to the front, then reads once. True means only that the
// end was not met: a full buffer gives true with nothing read, so a caller must not loop on a full
// buffer.
bool BufferedSource::Fill() {
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (end_ == buffer_.size()) return true;
  const std::size_t read = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  end_ += read;
  return read > 0;
}

std::optional<std::string> BufferedSource::ReadLine(std::size_t longest, bool& ended) {
  std::string line;
  ended = false;
  for (;;) {
    const auto* begin = buffer_.data() + start_;
    const auto* stop = buffer_.data() + end_;
    const auto* newline = std::find(begin, stop, std::uint8_t{'\n'});
    const std::size_t take = static_cast<std::size_t>(newline - begin) + (newline != stop ? 1 : 0);
    // The newline is not counted. With `longest` 10, ten characters and a newline pass (11 bytes),
    // as do ten without one so far, but an eleventh character is refused.
    if (line.size() + take > longest + 1 || (newline == stop && line.size() + take > longest)) {
      return std::nullopt;
    }
    line.append(reinterpret_cast<const char*>(begin), take);
    start_ += take;
    if (newline != stop) return line;
    // A last line without a newline comes back with `ended` set. When the input ends just after a
    // newline, `ended` stays false and the next call gives an empty line with it set.
    if (!Fill()) {
      ended = true;
      return line;
    }
  }
}

std::size_t BufferedSource::ReadFully(std::uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // Buffered bytes go out first, which keeps the order. With 10 bytes waiting in a 64 KiB
    // buffer, a request for 100,000 takes those 10 and then asks the source directly for 99,990.
    if (start_ == end_) {
      // Large reads go past the buffer.
      if (count - done >= buffer_.size()) {
        const std::size_t read = source_.Read(data + done, count - done);
        if (read == 0) break;
        done += read;
        continue;
      }
      start_ = end_ = 0;
      if (!Fill()) break;
    }
    const std::size_t take = std::min(count - done, end_ - start_);
    std::memcpy(data + done, buffer_.data() + start_, take);
    start_ += take;
    done += take;
  }
  return done;
}

bool BufferedSource::AtEnd() { return start_ == end_ && !Fill(); }

// The span points into buffer_, so a later call that refills it makes the span stale. Capping
// `count` at the buffer's size also ends the loop, since Fill() keeps returning true once the
// buffer is full.
std::span<const std::uint8_t> BufferedSource::Peek(std::size_t count) {
  count = std::min(count, buffer_.size());
  while (end_ - start_ < count && Fill()) {
  }
  return {buffer_.data() + start_, std::min(count, end_ - start_)};
}

std::size_t FileSource::Read(std::uint8_t* data, std::size_t count) {
  return file_.Read(data, count);
}

void FileSink::Write(const std::uint8_t* data, std::size_t count) {
  // The capacity is the block size. Because of this test the insert below never reallocates, so no
  // bytes are left in a freed block that the destructor cannot reach.
  if (buffer_.size() + count > buffer_.capacity()) {
    Flush();
    if (count >= buffer_.capacity()) {
      file_.Write(data, count);
      Written(count);
      return;
    }
  }
  buffer_.insert(buffer_.end(), data, data + count);
}

FileSink::~FileSink() {
  // clear() resets only the size, so bytes of earlier blocks may still lie in the capacity;
  // growing to all of it puts them in Wipe's range.
  buffer_.resize(buffer_.capacity());
  Wipe(buffer_);
}

void FileSink::Flush() {
  if (buffer_.empty()) return;
  file_.Write(buffer_.data(), buffer_.size());
  Written(buffer_.size());
  buffer_.clear();
}

// The result is synced before it takes its name: a gigabyte left in the cache till then would
// double the run's time, so the disk is set to work as the bytes come.
void FileSink::Written(std::size_t count) {
  constexpr std::uint64_t kWritebackStep = 8 << 20;
  written_ += count;
  // Full blocks of 256 KiB reach the 8 MiB step after 32 writes; a shorter tail is not handed over
  // here.
  if (written_ - handedToDisk_ < kWritebackStep) return;
  file_.StartWriteback(static_cast<std::int64_t>(handedToDisk_),
                       static_cast<std::int64_t>(written_ - handedToDisk_));
  handedToDisk_ = written_;
}

std::span<const std::uint8_t> StandardInputSource::Start(std::size_t count) {
  while (ahead_.size() < count) {
    const std::size_t had = ahead_.size();
    // Grown to take the missing bytes, then cut back to what arrived. A later call with a larger
    // `count` reads only the difference, and may move the bytes an earlier span pointed to.
    ahead_.resize(count);
    const std::size_t n = ReadStandardInput(ahead_.data() + had, count - had, stop_);
    ahead_.resize(had + n);
    if (n == 0) break;
  }
  return {ahead_.data() + taken_, ahead_.size() - taken_};
}

std::size_t StandardInputSource::Read(std::uint8_t* data, std::size_t count) {
  // May give fewer bytes than asked while the kept ones run out; that is not the end, which only 0
  // tells.
  if (taken_ < ahead_.size()) {
    const std::size_t take = std::min(count, ahead_.size() - taken_);
    std::memcpy(data, ahead_.data() + taken_, take);
    taken_ += take;
    return take;
  }
  return ReadStandardInput(data, count, stop_);
}

// In blocks of 128 KiB, so that the armor's short lines go out together.
StandardOutputSink::StandardOutputSink(const std::atomic<std::uint8_t>* stop) : stop_(stop) {
  buffer_.reserve(std::size_t{128} << 10);
}

StandardOutputSink::~StandardOutputSink() {
  buffer_.resize(buffer_.capacity());
  Wipe(buffer_);
}

void StandardOutputSink::Write(const std::uint8_t* data, std::size_t count) {
  if (buffer_.size() + count > buffer_.capacity()) {
    // What waits goes out before a large write that skips the buffer, or the two would change
    // places.
    Flush();
    if (count >= buffer_.capacity()) {
      WriteStandardOutput(data, count, stop_);
      return;
    }
  }
  buffer_.insert(buffer_.end(), data, data + count);
}

void StandardOutputSink::Flush() {
  if (buffer_.empty()) return;
  WriteStandardOutput(buffer_.data(), buffer_.size(), stop_);
  buffer_.clear();
}

std::size_t MemorySource::Read(std::uint8_t* data, std::size_t count) {
  const std::size_t take = std::min(count, bytes_.size());
  std::copy_n(bytes_.begin(), take, data);
  // The view shrinks from the front and nothing is kept, so the memory must outlive the source.
  bytes_ = bytes_.subspan(take);
  return take;
}

}  // namespace kelvane::age
