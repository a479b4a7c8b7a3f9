#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kelvane {

// The runtime's I/O error: carries the error code Windows would report for the same cause, so
// that users see the same messages as with the original program ("File not found", ...).
class IoError : public std::runtime_error {
 public:
  // `native` is the system's own code where it is not the Windows one (errno), else 0.
  IoError(int code, int native, std::string path = {});

  int Code() const noexcept { return code_; }
  int Errno() const noexcept { return errno_; }
  // The file the failing operation touched, as the run named it.
  const std::string& Path() const noexcept { return path_; }

  static std::string MessageFor(int code);

 protected:
  // A failure the code alone would not explain.
  IoError(int code, std::string message, std::string path)
      : std::runtime_error(std::move(message)), code_(code), errno_(0), path_(std::move(path)) {}

 private:
  int code_;
  int errno_;
  std::string path_;
};

// A file's name as the layer's own messages show it, quoted as this system's users expect: in
// single quotes on POSIX, as the command prompt quotes names on Windows.
std::string NameInMessage(const std::string& path);

// Only regular files are encrypted, decrypted or burned: a pipe could hang a run, and a device
// or a folder is no file to overwrite.
class NotRegularFileError : public std::runtime_error {
 public:
  explicit NotRegularFileError(const std::string& path)
      : std::runtime_error(NameInMessage(path) + " is not a regular file"), path_(path) {}
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

// A name Windows cannot give a file: it drops a dot or a space at a name's end, so that the
// name would lead to another file.
class NameNotAllowedError : public IoError {
 public:
  explicit NameNotAllowedError(std::string path)
      : IoError(123, "Windows does not allow a name that ends in a dot or a space",
                std::move(path)) {}
};

// A whole result that could not take the output's place: it is kept beside the output, under the
// name the message gives, so that nothing is lost.
class ResultKeptError : public IoError {
 public:
  ResultKeptError(const IoError& cause, const std::string& output, const std::string& kept);
  const std::string& Kept() const noexcept { return kept_; }

 private:
  std::string kept_;
};

// Windows error codes that matter to the messages.
namespace win {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;  // shown as "Invalid filename"
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int NotEnoughMemory = 8;
inline constexpr int NotSameDevice = 17;
inline constexpr int GenFailure = 31;
inline constexpr int SharingViolation = 32;
inline constexpr int FileExists = 80;
inline constexpr int InvalidParameter = 87;
inline constexpr int DiskFull = 112;
inline constexpr int FilenameTooLong = 206;
inline constexpr int FileTooLarge = 223;
inline constexpr int IoDevice = 1117;
inline constexpr int CantResolveFilename = 1921;
}  // namespace win

}  // namespace kelvane
