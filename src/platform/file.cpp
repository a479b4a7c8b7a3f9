#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/file_faults.h"
#include "platform/io_error.h"

namespace kelvane {
namespace {

void CheckFault(FileOp op, const std::string& path) {
  if (const int err = InjectedFault(op, path)) ThrowIoError(err, path);
}

// Opens without waiting (a pipe with no writer would block), then refuses whatever is not a
// regular file before a byte is read or written.
int OpenOrThrow(const std::string& path, int flags, FileOp op) {
  CheckFault(op, path);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowIoError(errno, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    ThrowIoError(err, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw NotRegularFileError(path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Copies the whole of `in` to `out`; the kernel's in-place copy where it can, else read/write.
// Returns 0 or the errno of the failure.
int CopyContents(int in, int out) {
  bool kernelCopy = true;
  std::vector<char> buffer;
  for (;;) {
    if (kernelCopy) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
        kernelCopy = false;  // not offered for this pair of files: copy by hand
        buffer.resize(1 << 16);
        continue;
      }
      return errno;
    }
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

}  // namespace

File File::OpenExisting(const std::string& path) {
  return File(OpenOrThrow(path, O_RDWR, FileOp::Open), path);
}

File File::CreateOrTruncate(const std::string& path) {
  return File(OpenOrThrow(path, O_RDWR | O_CREAT | O_TRUNC, FileOp::Create), path);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);  // only reached after a failure: that failure is the one to report
}

std::size_t File::Read(void* buffer, std::size_t count) {
  CheckFault(FileOp::Read, path_);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowIoError(errno, path_);
  }
}

void File::Write(const void* buffer, std::size_t count) {
  CheckFault(FileOp::Write, path_);
  const char* bytes = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError(errno, path_);
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

std::int64_t File::Size() const {
  CheckFault(FileOp::Size, path_);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowIoError(errno, path_);
  return st.st_size;
}

std::int64_t File::Position() const {
  CheckFault(FileOp::Position, path_);
  const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) ThrowIoError(errno, path_);
  return pos;
}

void File::Sync() {
  CheckFault(FileOp::Sync, path_);
  if (::fdatasync(fd_) != 0) ThrowIoError(errno, path_);
}

void File::Close() {
  const int fd = std::exchange(fd_, -1);
  if (const int err = InjectedFault(FileOp::Close, path_)) {
    ::close(fd);
    ThrowIoError(err, path_);
  }
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) ThrowIoError(errno, path_);
}

namespace {

std::string PrivateNameBeside(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return (folder.empty() ? std::string() : folder.string() + "/") + ".kelvane-XXXXXX";
}

}  // namespace

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) ThrowIoError(errno, path);
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string CreateFileBeside(const std::string& path) {
  CheckFault(FileOp::Create, path);
  std::string name = PrivateNameBeside(path);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600, never through a link
  if (fd < 0) ThrowIoError(errno, path);
  ::close(fd);
  return name;
}

void ReplaceFile(const std::string& replacement, const std::string& target) {
  CheckFault(FileOp::Copy, target);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) ThrowIoError(errno, target);
  const int fd = ::open(replacement.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) ThrowIoError(errno, replacement);
  int err = 0;
  if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fdatasync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && ::rename(replacement.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ThrowIoError(err, target);
  // The rename itself reaches the disk with its folder.
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void ReplaceWithCopy(const std::string& from, const std::string& to) {
  const int in = OpenOrThrow(from, O_RDONLY, FileOp::Copy);

  std::string pattern = PrivateNameBeside(to);
  const int out = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, never through a link
  if (out < 0) {
    const int err = errno;
    ::close(in);
    ThrowIoError(err, to);
  }

  int err = CopyContents(in, out);
  ::close(in);
  if (::close(out) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && ::rename(pattern.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(pattern.c_str());
    ThrowIoError(err, to);
  }
}

bool DeleteFile(const std::string& path) {
  if (InjectedFault(FileOp::Delete, path) != 0) return false;
  return ::unlink(path.c_str()) == 0;
}

void RequireRegularIfExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    throw NotRegularFileError(path);
  }
}

void RefuseSymbolicLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throw NotRegularFileError(path);
}

void RemoveIfExists(const std::string& path) {
  CheckFault(FileOp::Delete, path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowIoError(errno, path);
}

}  // namespace kelvane

namespace kelvane {

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace kelvane
