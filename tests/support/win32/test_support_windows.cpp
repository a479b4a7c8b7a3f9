// The parts of the test support that Windows does its own way.
#include <windows.h>

#include <random>
#include <stdexcept>

#include "support/test_support.h"

namespace kelvane::testing {

const NativeError IoFault{ERROR_IO_DEVICE, "I/O error 1117"};
const NativeError DiskFull{ERROR_DISK_FULL, "I/O error 112"};
const NativeError AccessDenied{ERROR_ACCESS_DENIED, "File access denied"};
// NativeError and MatrixFault are filled in place, so a new row needs the system's code and the
// exact text with the same number in decimal, as ERROR_SHARING_VIOLATION goes with 32.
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

// Shared with every kind of opener, a run's files among them (a file to burn is held with the
// right to delete it).
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  const HANDLE file = ::CreateFileW(Utf8Path(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  DWORD moved = 0;
  // At the end of the file ReadFile succeeds with zero bytes moved, so the count has to be tested
  // as well as the result, or the loop would never end.
  while (::ReadFile(file, block, sizeof block, &moved, nullptr) && moved > 0) {
    bytes.insert(bytes.end(), block, block + moved);
  }
  ::CloseHandle(file);
  return bytes;
}

ScopedStandardInput::ScopedStandardInput(const std::string& path)
    : previous_(::GetStdHandle(STD_INPUT_HANDLE)),
      file_(::CreateFileW(Utf8Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  // A throw here means the destructor won't run, and it needn't: the standard handle hasn't been
  // replaced at that point.
  if (!file_.Valid() || !::SetStdHandle(STD_INPUT_HANDLE, file_.Get())) {
    throw std::runtime_error("cannot read standard input from " + path);
  }
}

// A destructor's body runs before the members are destroyed, so the old handle is back in place
// before file_ goes.
ScopedStandardInput::~ScopedStandardInput() { ::SetStdHandle(STD_INPUT_HANDLE, previous_); }

// Moves the whole process into a fresh folder, so relative names in a test land there. Objects
// alive together must be destroyed in reverse order, as each returns to the folder it found.
TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    path_ = std::filesystem::temp_directory_path() /
            ("kelvane-test-" + std::to_string(random() % 1000000000));
    // create_directory gives false for a folder that already exists, so a name already taken leads
    // to another number; other failures throw.
    if (std::filesystem::create_directory(path_)) {
      std::filesystem::current_path(path_);
      return;
    }
  }
  throw std::runtime_error("cannot make a test folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The process must leave the folder first, since Windows won't delete a current directory. The
  // error_code forms keep a failed cleanup from throwing out of the destructor.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Counts the process's handles of every kind, not files alone, so only the difference between two
// calls tells anything.
int OpenDescriptorCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

}  // namespace kelvane::testing
