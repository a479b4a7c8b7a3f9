#include "platform/pending_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <random>

#include "platform/io_error.h"
#include "platform/system_call.h"

namespace kelvane {

namespace {
constexpr std::string_view kHiddenPrefix = ".kelvane-";
constexpr std::size_t kRandomLetters = 6;
}  // namespace

std::string UniqueHiddenName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string name(kHiddenPrefix);
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    name += kLetters[engine() % (sizeof kLetters - 1)];
  }
  return name;
}

bool IsUniqueHiddenName(std::string_view name) {
  return name.size() == kHiddenPrefix.size() + kRandomLetters && name.starts_with(kHiddenPrefix);
}

std::optional<PendingFile> PendingFile::CreateUnnamed(const Folder& folder,
                                                      const std::string& label, mode_t mode) {
  Descriptor fd(SystemCall(FileOp::CreateUnnamed, label, -1, [&] {
    return ::openat(folder.Fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  }));
  if (!fd.Valid()) {
    // EISDIR: a kernel that does not know O_TMPFILE takes it for O_DIRECTORY.
    if (errno == EOPNOTSUPP || errno == EISDIR) return std::nullopt;
    ThrowIoError(errno, label);
  }
  return PendingFile(folder, std::nullopt, File(std::move(fd), label));
}

PendingFile PendingFile::CreateUniquelyNamed(const Folder& folder, const std::string& label,
                                             mode_t mode) {
  for (;;) {
    const std::string name = UniqueHiddenName();
    Descriptor fd(SystemCall(FileOp::Create, label, -1, [&] {
      return ::openat(folder.Fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
    }));
    if (!fd.Valid()) {
      if (errno == EEXIST) continue;
      ThrowIoError(errno, label);
    }
    PendingFile pending(folder, name, File(std::move(fd), label));
    const int locked = SystemCall(FileOp::Lock, label, pending.file_.Fd(),
                                  [&] { return ::flock(pending.file_.Fd(), LOCK_EX | LOCK_NB); });
    if (locked != 0) {
      const int err = errno;
      pending.Abandon();
      ThrowIoError(err, label);
    }
    return pending;
  }
}

void PendingFile::LinkUnder(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file_.Fd());
  const int linked = SystemCall(FileOp::Link, file_.Path(), file_.Fd(), [&] {
    const int viaProc =
        ::linkat(AT_FDCWD, self.c_str(), folder_.Fd(), name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the direct form, which needs a capability ordinary users lack.
    if (viaProc != 0 && errno == ENOENT) {
      return ::linkat(file_.Fd(), "", folder_.Fd(), name.c_str(), AT_EMPTY_PATH);
    }
    return viaProc;
  });
  if (linked != 0) ThrowIoError(errno, file_.Path());
}

void PendingFile::Publish(const std::string& name) {
  const std::string target = folder_.PathOf(name);
  struct stat existing {};
  const bool replaces = !name.empty() && name != "." && name != ".." &&
                        ::fstatat(folder_.Fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (name.empty() || name == "." || name == ".." || (replaces && S_ISDIR(existing.st_mode))) {
    ThrowIoError(EISDIR, target);
  }
  const int fd = file_.Fd();
  // Only a file's bits are taken over: a link put in its place meanwhile has bits of no meaning.
  // Whoever may read the file now may read what replaces it, and nobody else.
  const bool keepsFile = replaces && S_ISREG(existing.st_mode);
  const mode_t mode = keepsFile ? existing.st_mode & 07777 : 0666 & ~CurrentUmask();
  if (SystemCall(FileOp::Mode, target, fd, [&] { return ::fchmod(fd, mode); }) != 0) {
    ThrowIoError(errno, target);
  }
  // Only root may give a file away; for others it stays theirs, as any rewrite by them would.
  if (keepsFile && ::geteuid() == 0) (void)!::fchown(fd, existing.st_uid, existing.st_gid);
  file_.Sync();

  std::string temporary;
  if (name_) {
    temporary = *name_;
  } else {
    for (;;) {
      temporary = UniqueHiddenName();
      try {
        LinkUnder(temporary);
        break;
      } catch (const IoError& error) {
        if (error.Errno() != EEXIST) throw;
      }
    }
  }
  const int renamed = SystemCall(FileOp::Rename, target, -1, [&] {
    return ::renameat(folder_.Fd(), temporary.c_str(), folder_.Fd(), name.c_str());
  });
  if (renamed != 0) {
    const int err = errno;
    if (!name_) ::unlinkat(folder_.Fd(), temporary.c_str(), 0);
    ThrowIoError(err, target);
  }
  name_.reset();  // the name is the result's now, not this pending file's to remove
  file_.Close();
  folder_.Sync();
}

bool PendingFile::Release() {
  bool removed = true;
  if (name_) {
    removed = DeleteFromFolder(folder_, *name_, file_.Status(), file_.Path());
    name_.reset();
  }
  file_.Close();
  return removed;
}

void PendingFile::Abandon() noexcept {
  try {
    if (name_) DeleteFromFolder(folder_, *name_, file_.Status(), file_.Path());
  } catch (...) {
    // The failure that ended the run is the one to report.
  }
  name_.reset();
  try {
    if (file_.IsOpen()) file_.Close();
  } catch (...) {
  }
}

}  // namespace kelvane
