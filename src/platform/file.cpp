#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "platform/system_call.h"

namespace kelvane {
Descriptor OpenRegularFile(int at, const std::string& name, const std::string& path, int flags,
                           FileOp op, mode_t mode) {
  Descriptor fd(SystemCall(op, path, -1, [&] {
    return ::openat(at, name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  }));
  if (!fd.Valid()) {
    // Asked not to follow a link, the system says ELOOP: it is a link, so no regular file.
    if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) throw NotRegularFileError(path);
    // What a socket, or a device with no driver behind it, answers.
    if (errno == ENXIO) throw NotRegularFileError(path);
    ThrowIoError(errno, path);
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) ThrowIoError(errno, path);
  if (!S_ISREG(st.st_mode)) throw NotRegularFileError(path);
  // Blocking again from here: a regular file never waits, and a partial transfer is not wanted.
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    ThrowIoError(errno, path);
  }
  return fd;
}

namespace {

std::string Parent(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

Folder Folder::Open(const std::string& path, const std::string& forFile) {
  const std::string shown = path.empty() ? "." : path;
  bool readable = true;
  int fd = SystemCall(FileOp::Open, shown, -1,
                      [&] { return ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0 && errno == EACCES) {
    // A folder we may write but not list still takes new files; it only cannot be synced.
    readable = false;
    fd = ::open(shown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  // Windows tells a missing folder by "path not found"; the name inside stands for the file.
  if (fd < 0) ThrowIoError(errno == ENOENT ? ENOTDIR : errno, forFile.empty() ? shown : forFile);
  return Folder(std::make_shared<Descriptor>(fd), path, readable);
}

std::string Folder::PathOf(const std::string& name) const {
  return path_.empty() ? name : (std::filesystem::path(path_) / name).string();
}

void Folder::Sync() const {
  if (!readable_) return;
  const int result = SystemCall(FileOp::Sync, Path(), Fd(), [&] { return ::fsync(Fd()); });
  // Some file systems cannot sync a folder at all; there is nothing more to make durable.
  if (result != 0 && errno != EINVAL && errno != EROFS) ThrowIoError(errno, PathOf("."));
}

File File::OpenExisting(const std::string& path) {
  return File(OpenRegularFile(AT_FDCWD, path, path, O_RDWR, FileOp::Open), path);
}

File File::OpenForReading(const std::string& path) {
  return File(OpenRegularFile(AT_FDCWD, path, path, O_RDONLY, FileOp::Open), path);
}

File File::CreateOrTruncate(const std::string& path) {
  return File(OpenRegularFile(AT_FDCWD, path, path, O_RDWR | O_CREAT | O_TRUNC, FileOp::Create),
              path);
}

File File::OpenInFolder(const Folder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name);
  // A path ending in "/" names a folder, which is no file to open.
  return File(OpenRegularFile(folder.Fd(), name.empty() ? "." : name, path, O_RDWR | O_NOFOLLOW,
                              FileOp::Open),
              path);
}

std::size_t File::Read(void* buffer, std::size_t count) {
  const ssize_t n = Transfer(FileOp::Read, path_, Fd(), count,
                             [&](std::size_t allowed) { return ::read(Fd(), buffer, allowed); });
  if (n < 0) ThrowIoError(errno, path_);
  return static_cast<std::size_t>(n);
}

void File::Write(const void* buffer, std::size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  do {
    const ssize_t n = Transfer(FileOp::Write, path_, Fd(), count,
                               [&](std::size_t allowed) { return ::write(Fd(), bytes, allowed); });
    if (n < 0) ThrowIoError(errno, path_);
    bytes += n;
    count -= static_cast<std::size_t>(n);
  } while (count > 0);
}

std::int64_t File::Size() const { return Status().st_size; }

struct stat File::Status() const {
  struct stat st {};
  if (SystemCall(FileOp::Size, path_, Fd(), [&] { return ::fstat(Fd(), &st); }) != 0) {
    ThrowIoError(errno, path_);
  }
  return st;
}

std::int64_t File::Position() const {
  const off_t pos =
      SystemCall(FileOp::Position, path_, Fd(), [&] { return ::lseek(Fd(), 0, SEEK_CUR); });
  if (pos < 0) ThrowIoError(errno, path_);
  return pos;
}

void File::Rewind() {
  if (SystemCall(FileOp::Position, path_, Fd(), [&] { return ::lseek(Fd(), 0, SEEK_SET); }) < 0) {
    ThrowIoError(errno, path_);
  }
}

void File::Sync() {
  if (SystemCall(FileOp::Sync, path_, Fd(), [&] { return ::fdatasync(Fd()); }) != 0) {
    ThrowIoError(errno, path_);
  }
}

void File::Close() {
  FileCall call{FileOp::Close, path_, Fd(), 0};
  const int injected = InjectedFault(call);
  const int err = fd_.Close();
  if (injected != 0 && injected != EINTR) ThrowIoError(injected, path_);
  if (err != 0) ThrowIoError(err, path_);
}

bool CopyContents(File& from, File& to, CopyBy how, const std::atomic<std::uint8_t>* stop) {
  // In slices, so that a stop is heard within moments even on a large file.
  constexpr std::size_t kSlice = std::size_t{64} << 20;
  while (how == CopyBy::Kernel) {
    if (stop != nullptr && *stop != 0) return false;
    const ssize_t n = Transfer(FileOp::Copy, to.Path(), to.Fd(), kSlice, [&](std::size_t allowed) {
      return ::copy_file_range(from.Fd(), nullptr, to.Fd(), nullptr, allowed, 0);
    });
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      ThrowIoError(errno, to.Path());
    }
    break;  // not offered for this pair of files: by hand
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  for (std::size_t sliced = 0;; sliced += buffer.size()) {
    if (stop != nullptr && sliced % kSlice == 0 && *stop != 0) return false;
    const std::size_t n = from.Read(buffer.data(), buffer.size());
    if (n == 0) return true;
    to.Write(buffer.data(), n);
  }
}

bool DeleteFromFolder(const Folder& folder, const std::string& name, const struct stat& identity,
                      const std::string& label) {
  const std::string path = label.empty() ? folder.PathOf(name) : label;
  struct stat now {};
  if (::fstatat(folder.Fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      now.st_dev != identity.st_dev || now.st_ino != identity.st_ino) {
    return false;
  }
  return SystemCall(FileOp::Delete, path, -1,
                    [&] { return ::unlinkat(folder.Fd(), name.c_str(), 0); }) == 0;
}

void RequireRegularIfExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    throw NotRegularFileError(path);
  }
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FolderAndName ResolveWriteTarget(const std::string& path) {
  std::string target = path;
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) break;
    const std::string link(buffer.data(), static_cast<std::size_t>(n));
    target = link.front() == '/' || Parent(target).empty()
                 ? link
                 : (std::filesystem::path(Parent(target)) / link).string();
  }
  return SplitPath(target);
}

mode_t CurrentUmask() {
  // umask() sets as it reads, which another thread creating a file could see.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

void RequireReplaceable(const Folder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name);
  if (name.empty() || name == "." || name == "..") ThrowIoError(EISDIR, path);
  struct stat st {};
  if (::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(st.st_mode)) ThrowIoError(EISDIR, path);
  // In a sticky folder (such as /tmp) only the file's or the folder's owner may rename over it:
  // found out now, not after every pass has run.
  struct stat in {};
  const uid_t me = ::geteuid();
  if (::fstat(folder.Fd(), &in) == 0 && (in.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me &&
      in.st_uid != me) {
    ThrowIoError(EACCES, path);
  }
  // The result takes the name by a rename, which a read-only file would not stop; opening it for
  // writing would, and that is what the user expects of a file marked read-only.
  if (::faccessat(folder.Fd(), name.c_str(), W_OK, AT_EACCESS) != 0) ThrowIoError(errno, path);
}

FolderAndName SplitPath(const std::string& path) {
  const std::filesystem::path split(path);
  return {split.parent_path().string(), split.filename().string()};
}

}  // namespace kelvane
