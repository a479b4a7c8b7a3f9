#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvane {

// The runtime's I/O error: carries the error code Windows would report for the same cause, so
// that users see the same messages as with the original program ("File not found", ...).
class IoError : public std::runtime_error {
 public:
  IoError(int code, int posixErrno, std::string path = {});

  int Code() const noexcept { return code_; }
  int Errno() const noexcept { return errno_; }
  // The file the failing operation touched, as the run named it.
  const std::string& Path() const noexcept { return path_; }

  static std::string MessageFor(int code);

 private:
  int code_;
  int errno_;
  std::string path_;
};

// The runtime's conversion error for number boxes whose text is no integer.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Only regular files are encrypted, decrypted or burned: a pipe could hang a run, and a device
// or a folder is no file to overwrite.
class NotRegularFileError : public std::runtime_error {
 public:
  explicit NotRegularFileError(const std::string& path)
      : std::runtime_error("'" + path + "' is not a regular file"), path_(path) {}
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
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
