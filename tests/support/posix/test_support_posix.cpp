/*
 * Gives the tests scoped changes to the running system, a few file helpers and the native codes
 * for injected faults. The scoped types alter state the whole process shares (the current
 * directory, a mount, descriptor 0) in their constructors and undo it in their destructors, so
 * nested ones have to end in reverse order. Watching builds a hook that passes each call to its
 * FileWatch objects, which piece together one file's history from them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>

#include "support/test_support.h"

namespace kelvane::testing {

const NativeError IoFault{EIO, "I/O error 1117"};
const NativeError DiskFull{ENOSPC, "I/O error 112"};
const NativeError AccessDenied{EACCES, "File access denied"};
const std::vector<MatrixFault> MatrixFaults{
    {IoFault, {}},
    {{EEXIST, "I/O error 80"}, {FileOp::Create, FileOp::Link, FileOp::Rename}},
};

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

// Leaves the folder before deleting it; errors go to a variable because a destructor must not
// throw.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedTmpfs::ScopedTmpfs(const std::filesystem::path& path, std::uint64_t bytes) : path_(path) {
  if (::geteuid() != 0) {
    reason_ = "mounting a tmpfs needs root; this case runs in CI, which runs as root";
    return;
  }
  std::filesystem::create_directories(path_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  // MNT_DETACH takes the mount out of the tree even while a file on it is still open, where a
  // plain unmount would fail with EBUSY.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::MakeReadOnly() {
  return mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void FileWatch::See(FileCall& call) {
  // Once the released content is kept, later calls under the same label change nothing.
  if (call.path != label || atRelease) return;
  if (call.fd >= 0) {
    struct stat st {};
    if (::fstat(call.fd, &st) == 0) {
      files.emplace(st.st_dev, st.st_ino);
      largest = std::max<std::int64_t>(largest, st.st_size);
    }
  }
  switch (call.op) {
    case FileOp::Read:
      read = true;
      break;
    case FileOp::Copy:
      // Adds 1 only if a read came earlier: Copy, Read, Copy counts 1.
      copiesAfterRead += read;
      synced = false;
      break;
    case FileOp::Write:
      synced = false;
      break;
    case FileOp::Sync:
      synced = true;
      break;
    case FileOp::Link:
    case FileOp::Rename:
      // Only the first naming counts: Write, Sync, Link gives true, and a later Write and Rename
      // leave it so.
      if (!syncedWhenNamed) syncedWhenNamed = synced;
      break;
    case FileOp::Close: {
      // Released: closed with no name left, never had one or deleted just before.
      struct stat st {};
      if (::fstat(call.fd, &st) == 0 && st.st_nlink == 0) {
        // The /proc path reaches a file that has no name, and opening it anew reads from offset 0
        // without moving the caller's position.
        atRelease = ReadBytes("/proc/self/fd/" + std::to_string(call.fd));
        syncedAtRelease = synced;
      }
      break;
    }
    default:
      break;
  }
}

FaultHook Watching(std::vector<FileWatch*> watches, SimpleFaultHook next) {
  return [watches, next](FileCall& call) {
    // The watches see a call before its fault is chosen, so calls made to fail are recorded too.
    // They are held as plain pointers and must outlive the hook.
    for (FileWatch* watch : watches) watch->See(call);
    return next ? next(call.op, call.path) : 0;
  };
}

ScopedStandardInput::ScopedStandardInput(const std::string& path)
    : previous_(::dup(STDIN_FILENO)), file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (previous_ < 0 || !file_.Valid() || ::dup2(file_.Get(), STDIN_FILENO) < 0) {
    throw std::runtime_error("cannot read standard input from " + path);
  }
}

ScopedStandardInput::~ScopedStandardInput() {
  ::dup2(previous_, STDIN_FILENO);
  ::close(previous_);
}

Descriptor BoundSocket(const std::string& path) {
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaves room for the terminating zero that strcpy writes below.
  if (!socket.Valid() || path.size() >= sizeof address.sun_path) {
    throw std::runtime_error("cannot make the socket " + path);
  }
  std::strcpy(address.sun_path, path.c_str());
  if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind the socket " + path);
  }
  return socket;
}

// With 0, 1 and 2 open, the listing adds a fourth entry and the result is 3; -1 means the folder
// could not be opened.
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count - 1;  // the descriptor of the listing itself
}

}  // namespace kelvane::testing
