#include "platform/io_error.h"

#include "platform/quoted_name.h"

namespace kelvane {

IoError::IoError(int code, int native, std::string path)
    : std::runtime_error(MessageFor(code)), code_(code), errno_(native), path_(std::move(path)) {}

std::string IoError::MessageFor(int code) {
  switch (code) {
    case win::FileNotFound:
      return "File not found";
    case win::PathNotFound:
      return "Invalid filename";
    case win::TooManyOpenFiles:
      return "Too many open files";
    case win::AccessDenied:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(code);
  }
}

}  // namespace kelvane

namespace kelvane {

ResultKeptError::ResultKeptError(const IoError& cause, const std::string& output,
                                 const std::string& kept)
    : IoError(cause.Code(),
              std::string(cause.what()) + "; the finished result is kept as " + QuoteName(kept),
              output),
      kept_(kept) {}

}  // namespace kelvane
