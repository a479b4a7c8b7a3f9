// The parts of the test support that Windows does its own way.
#include <windows.h>

#include <random>
#include <stdexcept>

#include "support/test_support.h"

namespace kelvane::testing {

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    path_ = std::filesystem::temp_directory_path() /
            ("kelvane-test-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(path_)) {
      std::filesystem::current_path(path_);
      return;
    }
  }
  throw std::runtime_error("cannot make a test folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

int OpenDescriptorCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

}  // namespace kelvane::testing
