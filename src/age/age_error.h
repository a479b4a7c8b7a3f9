#pragma once

#include <stdexcept>
#include <string>

namespace kelvane::age {

// A file that is no valid age file, or that the key given cannot open. The message says what is
// wrong; `Path()` names the file, as the runs' I/O errors do.
class AgeError : public std::runtime_error {
 public:
  explicit AgeError(const std::string& message, std::string path = {})
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace kelvane::age
