// The parts of the test support that Windows does its own way.
#include <windows.h>

#include <random>
#include <stdexcept>

#include "support/test_support.h"

namespace kelvane::testing {

const NativeError IoFault{ERROR_IO_DEVICE, "I/O error 1117"};
const NativeError DiskFull{ERROR_DISK_FULL, "I/O error 112"};
const NativeError AccessDenied{ERROR_ACCESS_DENIED, "File access denied"};
// Must stay below IoFault: objects in one file are initialised in order of definition, and this
// list reads it.
const std::vector<MatrixFault> MatrixFaults{
    {IoFault, {}},
    // Calls that open, make, name or delete a file by its name.
    {{ERROR_SHARING_VIOLATION, "I/O error 32"},
     {FileOp::Open, FileOp::Create, FileOp::LookUp, FileOp::Delete, FileOp::Rename,
      FileOp::Replace}},
    {{ERROR_FILE_EXISTS, "I/O error 80"}, {FileOp::Create, FileOp::Rename}},
    {{ERROR_ALREADY_EXISTS, "I/O error 183"}, {FileOp::Create, FileOp::Rename}},
    {{ERROR_UNABLE_TO_MOVE_REPLACEMENT, "I/O error 1176"}, {FileOp::Replace}},
};

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    path_ = std::filesystem::temp_directory_path() /
            ("kelvane-test-" + std::to_string(random() % 1000000000));
    // False means the name is already taken, so another number is tried, up to 100 times; other
    // failures throw from here.
    if (std::filesystem::create_directory(path_)) {
      std::filesystem::current_path(path_);
      return;
    }
  }
  throw std::runtime_error("cannot make a test folder");
}

// The old folder is restored first, because Windows will not remove a process's current folder.
// The error codes keep a failed cleanup from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Counts every kernel handle of the process, not just files, so compare two readings.
int OpenDescriptorCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

}  // namespace kelvane::testing
