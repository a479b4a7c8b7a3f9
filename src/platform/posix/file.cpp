#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "platform/posix/system_call.h"

namespace kelvane {
namespace {

// A pipe, a device or a socket is refused before a byte is read or written; a folder only where
// `folderAllowed` is false.
void RequireRegular(const struct stat& st, const std::string& path, bool folderAllowed) {
  if (!S_ISREG(st.st_mode) && !(folderAllowed && S_ISDIR(st.st_mode))) {
    throw NotRegularFileError(path);
  }
}

}  // namespace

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
  File opened(std::move(fd), path);
  RequireRegular(StatusOf(FileOp::Status, opened.Fd(), path), path, false);
  // Blocking again from here: a regular file never waits, and a partial transfer is not wanted.
  const int raw = opened.Fd();
  const int status = SystemCall(FileOp::Control, path, raw, [&] { return ::fcntl(raw, F_GETFL); });
  if (status < 0 || SystemCall(FileOp::Control, path, raw,
                               [&] { return ::fcntl(raw, F_SETFL, status & ~O_NONBLOCK); }) != 0) {
    ThrowIoError(errno, path);
  }
  return opened.ReleaseDescriptor();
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
    fd = SystemCall(FileOp::OpenPath, shown, -1,
                    [&] { return ::open(shown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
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

File File::OpenInFolder(const Folder& folder, const std::string& name, const std::string& label) {
  const std::string path = label.empty() ? folder.PathOf(name) : label;
  // A path ending in "/" names a folder, which is no file to open.
  return File(OpenRegularFile(folder.Fd(), name.empty() ? "." : name, path, O_RDWR | O_NOFOLLOW,
                              FileOp::Open),
              path);
}

std::size_t File::Read(void* buffer, std::size_t count) {
  const ssize_t n = SystemCall(
      FileOp::Read, path_, Fd(), [&](std::size_t allowed) { return ::read(Fd(), buffer, allowed); },
      count);
  if (n < 0) ThrowIoError(errno, path_);
  return static_cast<std::size_t>(n);
}

void File::Write(const void* buffer, std::size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  do {
    const ssize_t n = SystemCall(
        FileOp::Write, path_, Fd(),
        [&](std::size_t allowed) { return ::write(Fd(), bytes, allowed); }, count);
    if (n < 0) ThrowIoError(errno, path_);
    bytes += n;
    count -= static_cast<std::size_t>(n);
  } while (count > 0);
}

struct stat StatusOf(FileOp op, int fd, const std::string& path) {
  struct stat st {};
  if (SystemCall(op, path, fd, [&] { return ::fstat(fd, &st); }) != 0) ThrowIoError(errno, path);
  return st;
}

namespace {

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::int64_t File::Size() const { return StatusOf(FileOp::Size, Fd(), path_).st_size; }

FileStatus File::Status() const {
  const struct stat st = StatusOf(FileOp::Status, Fd(), path_);
  return {IdOf(st), st.st_size, static_cast<std::uint64_t>(st.st_nlink)};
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

void File::StartWriteback(std::int64_t offset, std::int64_t length) {
  // Its errors come back from the Sync that follows, where they count.
  SystemCall(FileOp::Writeback, path_, Fd(),
             [&] { return ::sync_file_range(Fd(), offset, length, SYNC_FILE_RANGE_WRITE); });
}

void File::Close() {
  const int closed = SystemCall(FileOp::Close, path_, Fd(), [&] {
    errno = fd_.Close();
    return errno == 0 ? 0 : -1;
  });
  if (closed != 0) {
    const int err = errno;
    fd_.Close();  // as the system does: a failed close has released the descriptor all the same
    ThrowIoError(err, path_);
  }
}

std::optional<bool> SystemCopy(File& from, File& to, const std::atomic<std::uint8_t>* stop) {
  for (;;) {
    if (stop != nullptr && *stop != 0) return false;
    const ssize_t n = SystemCall(
        FileOp::Copy, to.Path(), to.Fd(),
        [&](std::size_t allowed) {
          return ::copy_file_range(from.Fd(), nullptr, to.Fd(), nullptr, allowed, 0);
        },
        CopySlice);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      ThrowIoError(errno, to.Path());
    }
    return std::nullopt;  // not offered for this pair of files
  }
}

namespace {

// The status of `name` in the folder `at` without following a link; false when it has none.
bool LookUp(int at, const std::string& name, const std::string& path, struct stat& st,
            int flags = AT_SYMLINK_NOFOLLOW) {
  return SystemCall(FileOp::LookUp, path, -1,
                    [&] { return ::fstatat(at, name.c_str(), &st, flags); }) == 0;
}

// Whether nothing stands at the name: a failure for any other reason says what happened.
bool Missing(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace

bool DeleteFromFolder(const Folder& folder, const std::string& name, const FileId& identity,
                      const std::string& label) {
  const std::string path = label.empty() ? folder.PathOf(name) : label;
  struct stat now {};
  if (!LookUp(folder.Fd(), name, path, now) || IdOf(now) != identity) return false;
  return SystemCall(FileOp::Delete, path, -1,
                    [&] { return ::unlinkat(folder.Fd(), name.c_str(), 0); }) == 0;
}

bool DeleteAndClose(File& file, const Folder& folder, const std::string& name) {
  // A name cannot be removed through a descriptor here: by the name, once checked.
  const FileId identity = file.Status().id;
  file.Close();
  return DeleteFromFolder(folder, name, identity);
}

void RequireRegularIfExists(const std::string& path) {
  struct stat st {};
  if (LookUp(AT_FDCWD, path, path, st, 0)) {
    RequireRegular(st, path, true);
  } else if (!Missing(errno)) {
    ThrowIoError(errno, path);
  }
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  for (const auto& [path, st] : {std::pair{&first, &a}, std::pair{&second, &b}}) {
    if (LookUp(AT_FDCWD, *path, *path, *st, 0)) continue;
    if (Missing(errno)) return false;
    ThrowIoError(errno, *path);
  }
  return IdOf(a) == IdOf(b);
}

FolderAndName ResolveWriteTarget(const std::string& path) {
  std::string target = path;
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (!LookUp(AT_FDCWD, target, target, st)) {
      if (Missing(errno)) break;
      ThrowIoError(errno, target);
    }
    if (!S_ISLNK(st.st_mode)) break;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = SystemCall(FileOp::LookUp, target, -1, [&] {
      return ::readlink(target.c_str(), buffer.data(), buffer.size());
    });
    if (n < 0) ThrowIoError(errno, target);
    if (static_cast<std::size_t>(n) >= buffer.size()) break;
    const std::string link(buffer.data(), static_cast<std::size_t>(n));
    target = link.front() == '/' || Parent(target).empty()
                 ? link
                 : (std::filesystem::path(Parent(target)) / link).string();
  }
  return SplitPath(target);
}

mode_t CurrentUmask() {
  // umask() sets as it reads, which another thread creating a file could see.
  const std::string path = "/proc/self/status";
  std::string status = "\n";
  try {
    File file = File::OpenForReading(path);
    char block[1024];
    while (const std::size_t n = file.Read(block, sizeof block)) status.append(block, n);
    file.Close();
  } catch (const IoError& error) {
    // Without /proc, the mask most systems start with. One that is there but cannot be read is
    // an error: guessing 022 could leave a result readable by others under a private mask.
    if (error.Errno() != ENOENT) throw;
    return 022;
  }
  const std::size_t line = status.find("\nUmask:");
  if (line == std::string::npos) return 022;  // a kernel older than 4.7 does not tell
  return static_cast<mode_t>(std::strtoul(status.c_str() + line + 7, nullptr, 8));
}

void RequireReplaceable(const Folder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name);
  if (NamesNoFile(name)) ThrowIoError(EISDIR, path);
  struct stat st {};
  if (!LookUp(folder.Fd(), name, path, st)) {
    if (Missing(errno)) return;
    ThrowIoError(errno, path);
  }
  if (S_ISDIR(st.st_mode)) ThrowIoError(EISDIR, path);
  // In a sticky folder (such as /tmp) only the file's or the folder's owner may rename over it:
  // found out now, not after every pass has run.
  const uid_t me = ::geteuid();
  if (me != 0 && st.st_uid != me) {
    const struct stat in = StatusOf(FileOp::Status, folder.Fd(), folder.PathOf("."));
    if ((in.st_mode & S_ISVTX) != 0 && in.st_uid != me) ThrowIoError(EACCES, path);
  }
  // The result takes the name by a rename, which a read-only file would not stop; opening it for
  // writing would, and that is what the user expects of a file marked read-only.
  if (SystemCall(FileOp::Access, path, -1,
                 [&] { return ::faccessat(folder.Fd(), name.c_str(), W_OK, AT_EACCESS); }) != 0) {
    ThrowIoError(errno, path);
  }
}

FolderAndName SplitPath(const std::string& path) {
  const std::filesystem::path split(path);
  return {split.parent_path().string(), split.filename().string()};
}

}  // namespace kelvane
