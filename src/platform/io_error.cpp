/*
 * Turns a Windows error code into the text what() returns; the errno and the path stay out of that
 * text and are kept beside it.
 */
#include "platform/io_error.h"

namespace kelvane {

IoError::IoError(int code, int posixErrno, std::string path)
    : std::runtime_error(MessageFor(code)),
      code_(code),
      errno_(posixErrno),
      path_(std::move(path)) {}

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
    // Any other code shows its number: DiskFull gives "I/O error 112".
    default:
      return "I/O error " + std::to_string(code);
  }
}

}  // namespace kelvane
