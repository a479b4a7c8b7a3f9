#include "platform/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/io_error.h"
#include "platform/posix/system_call.h"

namespace kelvane {

namespace {

// Takes the file's exclusive lock without waiting; false (errno set) when it cannot.
bool LockedNow(const File& file) {
  const int fd = file.Fd();
  return SystemCall(FileOp::Lock, file.Path(), fd,
                    [&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
}

}  // namespace

// One that could not be overwritten keeps its name, so that a later run finds it and wipes it.
const bool PendingFile::kUnwipedStaysForLater = true;

std::optional<PendingFile> PendingFile::CreateUnnamed(const Folder& folder,
                                                      const std::string& label) {
  constexpr mode_t mode = 0600;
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

PendingFile PendingFile::CreateUniquelyNamed(const Folder& folder, const std::string& label) {
  constexpr mode_t mode = 0600;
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
    if (!LockedNow(pending.file_)) ThrowIoError(errno, label);
    return pending;
  }
}

std::optional<PendingFile> PendingFile::OpenLocked(const Folder& folder, const std::string& name,
                                                   const std::string& label) {
  for (;;) {
    // A link in its place leads nowhere a run should write: it goes, and the name is free.
    struct stat named {};
    // Whether anything stands at the name; a failure to tell says what happened.
    const auto lookUp = [&] {
      if (SystemCall(FileOp::LookUp, label, -1, [&] {
            return ::fstatat(folder.Fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW);
          }) == 0) {
        return true;
      }
      if (errno != ENOENT) ThrowIoError(errno, label);
      return false;
    };
    if (lookUp() && S_ISLNK(named.st_mode) && SystemCall(FileOp::Delete, label, -1, [&] {
                                                return ::unlinkat(folder.Fd(), name.c_str(), 0);
                                              }) == 0) {
      continue;
    }
    File file(OpenRegularFile(folder.Fd(), name, label, O_RDWR | O_CREAT | O_NOFOLLOW,
                              FileOp::Create, 0600),
              label);
    const struct stat own = StatusOf(FileOp::Status, file.Fd(), file.Path());
    if (!LockedNow(file)) {
      if (errno != EWOULDBLOCK) ThrowIoError(errno, label);
      return std::nullopt;
    }
    // The holder before may have removed it meanwhile: only the file under the name counts.
    if (!lookUp() || named.st_dev != own.st_dev || named.st_ino != own.st_ino) continue;
    return PendingFile(folder, name, std::move(file));
  }
}

std::vector<std::string> PendingFile::HiddenNamesIn(const Folder& folder) {
  std::vector<std::string> names;
  // One call to the seam: the listing as a whole is what can fail.
  const int listed = SystemCall(FileOp::Scan, folder.PathOf("."), -1, [&] {
    names.clear();
    const int fd = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    DIR* entries = ::fdopendir(fd);
    if (entries == nullptr) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    while (const dirent* entry = ::readdir(entries)) {
      if (IsUniqueHiddenName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    return 0;
  });
  if (listed != 0) return {};  // a folder that cannot be listed keeps its leftovers
  return names;
}

std::optional<PendingFile> PendingFile::OpenLeftover(const Folder& folder,
                                                     const std::string& name) {
  const std::string path = folder.PathOf(name);
  File file(OpenRegularFile(folder.Fd(), name, path, O_RDWR | O_NOFOLLOW, FileOp::Open), path);
  const struct stat st = StatusOf(FileOp::Status, file.Fd(), file.Path());
  if (st.st_nlink != 1 || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600 ||
      !LockedNow(file)) {
    return std::nullopt;  // not ours, or a running run's
  }
  return PendingFile(folder, name, std::move(file));
}

void PendingFile::LinkUnder(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file_.Fd());
  int linked = SystemCall(FileOp::Link, file_.Path(), file_.Fd(), [&] {
    return ::linkat(AT_FDCWD, self.c_str(), folder_.Fd(), name.c_str(), AT_SYMLINK_FOLLOW);
  });
  // Without /proc, the direct form, which needs a capability ordinary users lack.
  if (linked != 0 && errno == ENOENT) {
    linked = SystemCall(FileOp::Link, file_.Path(), file_.Fd(), [&] {
      return ::linkat(file_.Fd(), "", folder_.Fd(), name.c_str(), AT_EMPTY_PATH);
    });
  }
  if (linked != 0) ThrowIoError(errno, file_.Path());
}

bool PendingFile::PrepareToReplace(const std::string& name, const std::string& target) {
  if (NamesNoFile(name)) ThrowIoError(EISDIR, target);
  struct stat existing {};
  const bool replaces =
      SystemCall(FileOp::LookUp, target, -1, [&] {
        return ::fstatat(folder_.Fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW);
      }) == 0;
  if (!replaces && errno != ENOENT) ThrowIoError(errno, target);
  if (replaces && S_ISDIR(existing.st_mode)) ThrowIoError(EISDIR, target);
  const int fd = file_.Fd();
  // Only a file's bits are taken over: a link put in its place meanwhile has bits of no meaning.
  // Whoever may read the file now may read what replaces it, and nobody else.
  const bool keepsFile = replaces && S_ISREG(existing.st_mode);
  const mode_t mode = ownerOnly_  ? 0600
                      : keepsFile ? existing.st_mode & 07777
                                  : 0666 & ~CurrentUmask();
  if (SystemCall(FileOp::Mode, target, fd, [&] { return ::fchmod(fd, mode); }) != 0) {
    ThrowIoError(errno, target);
  }
  // Only root may give a file away; for others it stays theirs, as any rewrite by them would.
  if (keepsFile && ::geteuid() == 0) {
    // Best effort: a result that stays root's is still whole and readable as before.
    (void)SystemCall(FileOp::Owner, target, fd,
                     [&] { return ::fchown(fd, existing.st_uid, existing.st_gid); });
  }
  return replaces;
}

bool PendingFile::TakeName(const std::string& name, const std::string& target, bool) {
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
    // Named now: the discard removes that name again.
    name_ = temporary;
    ThrowIoError(err, target);
  }
  return true;
}

bool PendingFile::TakeFreeName(const std::string& name, const std::string& target) {
  // A link never replaces: an unnamed file is linked straight under the name.
  if (!name_) {
    try {
      LinkUnder(name);
      return true;
    } catch (const IoError& error) {
      if (error.Errno() == EEXIST) return false;
      throw;
    }
  }
  const int renamed = SystemCall(FileOp::Rename, target, -1, [&] {
    return ::renameat2(folder_.Fd(), name_->c_str(), folder_.Fd(), name.c_str(), RENAME_NOREPLACE);
  });
  if (renamed == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) ThrowIoError(errno, target);
  // A file system that cannot rename so: a link under the name, then the stand-in's name goes.
  const int linked = SystemCall(FileOp::Link, target, file_.Fd(), [&] {
    return ::linkat(folder_.Fd(), name_->c_str(), folder_.Fd(), name.c_str(), 0);
  });
  if (linked != 0) {
    if (errno == EEXIST) return false;
    ThrowIoError(errno, target);
  }
  // Published already: a stand-in's name that stays is a second name of the whole result, no
  // reason to fail it, let alone to wipe it.
  try {
    (void)RemoveOwnName();
  } catch (const IoError&) {
  }
  return true;
}

bool PendingFile::RemoveOwnName() {
  return DeleteFromFolder(folder_, *name_, file_.Status().id, file_.Path());
}

}  // namespace kelvane
