/*
 * Portable helpers for the tests: a fault hook that fires once, file writing and listing,
 * repeatable test data, and a window that records what a run shows. RecordingWindow puts status,
 * phase and message lines into one list, so a test can check their order across kinds.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>

namespace kelvane::testing {

SimpleFaultHook FailNth(FileOp op, int nth, int error, std::string suffix) {
  // The count is shared because copies of a std::function would otherwise each count alone. Only
  // calls matching both operation and suffix raise it: with nth 2 and ".tmp", calls on a.tmp,
  // b.txt and c.tmp fail at c.tmp, and later ones pass.
  auto seen = std::make_shared<int>(0);
  return [=](FileOp called, const std::string& path) {
    if (called != op) return 0;
    // The length is compared first, as the subtraction would wrap around for a path shorter than
    // the suffix.
    if (path.size() < suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return 0;
    }
    return ++*seen == nth ? error : 0;
  };
}

std::filesystem::path Utf8Path(const std::string& utf8) {
  // A char8_t string is taken as UTF-8 on every system, while a plain one would be read in the
  // system's own narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, std::string_view text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t salt) {
  // The same size and salt give the same bytes on every platform. Mixing in the size keeps a short
  // pattern from being simply the start of a longer one.
  std::mt19937 engine(static_cast<std::uint32_t>(size) * 2654435761u + salt);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(engine());
  return bytes;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

// Something thrown that is not a std::exception passes through to the caller.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

const char* PhaseName(RunPhase phase) {
  switch (phase) {
    case RunPhase::Encrypting:
      return "Encrypting";
    case RunPhase::Decrypting:
      return "Decrypting";
    case RunPhase::CipherEnded:
      return "CipherEnded";
    case RunPhase::Burning:
      return "Burning";
    case RunPhase::BurnEnded:
      return "BurnEnded";
  }
  return "?";
}

void RecordingWindow::StatusText(std::string_view text) {
  status = text;
  // Recorded before the callback runs, so the line is there even if the callback throws.
  calls.push_back("status: " + status);
  if (onStatus) onStatus(status);
}

void RecordingWindow::Phase(RunPhase shown) {
  phase = shown;
  calls.push_back(std::string("phase: ") + PhaseName(shown));
}

void RecordingWindow::Progress(std::uint64_t done, std::uint64_t total) {
  progress.emplace_back(done, total);
}

void RecordingWindow::Message(MessageType type, std::string_view text) {
  const std::string line =
      std::string(type == MessageType::Error ? "error: " : "info: ") + std::string(text);
  calls.push_back(line);
  if (onMessage) onMessage(type, std::string(text));
}

std::vector<std::string> RecordingWindow::Messages() const {
  std::vector<std::string> result;
  for (const auto& call : calls) {
    // rfind from position 0 tests the prefix only, so "status: error: x" is not taken for a
    // message.
    if (call.rfind("error: ", 0) == 0 || call.rfind("info: ", 0) == 0) result.push_back(call);
  }
  return result;
}

}  // namespace kelvane::testing
