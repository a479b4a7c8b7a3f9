#include "cipher/working_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cipher/cipher_runs.h"
#include "cipher/random_source.h"
#include "platform/io_error.h"
#include "platform/system_call.h"

namespace kelvane {

void WipeRound(File& file, JunkBlockType& block, bool sync,
               const std::function<void(std::uint64_t bytes)>& written) {
  file.Rewind();
  RandomSource.SetSeed(WipeSeed);
  FillJunkBlock(block, RandomSource);
  OverwriteWithBlock(file, block, written);
  if (sync) file.Sync();
}

void RemoveLeftoverResults(const Folder& folder, JunkBlockType& block) {
  Descriptor listing(::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.Valid()) return;  // a folder that cannot be listed keeps its leftovers
  DIR* entries = ::fdopendir(listing.Get());
  if (entries == nullptr) return;
  (void)listing.Release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (IsUniqueHiddenName(name)) {
      names.push_back(name);
    }
  }
  ::closedir(entries);
  for (const std::string& name : names) {
    const std::string path = folder.PathOf(name);
    Descriptor fd(::openat(folder.Fd(), name.c_str(),
                           O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600 ||
        ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;  // not ours, or a running run's
    }
    PendingFile leftover(folder, name, File(std::move(fd), path));
    try {
      WipeRound(leftover.Contents(), block, true);
      leftover.Release();
    } catch (const IoError&) {
      // One that cannot be wiped stays as it is; it is not this run's failure.
    }
  }
}

std::optional<PendingFile> CreateNamedWorkingCopy(const Folder& folder, const std::string& label,
                                                  const WorkingCopyBusy& onBusy,
                                                  const std::atomic<std::uint8_t>& stopRequested,
                                                  JunkBlockType& block) {
  const std::string& name = WorkingFileName;
  const std::string& path = label;
  bool waiting = false;
  for (;;) {
    // A link in its place leads nowhere the run should write: it goes, and the name is free.
    struct stat named {};
    if (::fstatat(folder.Fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(named.st_mode) && ::unlinkat(folder.Fd(), name.c_str(), 0) == 0) {
      continue;
    }
    Descriptor fd = OpenRegularFile(folder.Fd(), name, path, O_RDWR | O_CREAT | O_NOFOLLOW,
                                    FileOp::Create, 0600);
    struct stat own {};
    if (::fstat(fd.Get(), &own) != 0) ThrowIoError(errno, path);

    if (SystemCall(FileOp::Lock, path, fd.Get(),
                   [&] { return ::flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
      if (errno != EWOULDBLOCK) ThrowIoError(errno, path);
      if (!waiting) {
        if (!onBusy || !onBusy()) return std::nullopt;
        waiting = true;
      }
      if (stopRequested != 0) return std::nullopt;
      fd.Close();
      // Polled, so that a stop ends the wait as it ends a run.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    // The run that held it may have removed it meanwhile: only the file under the name counts.
    if (::fstatat(folder.Fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != own.st_dev || named.st_ino != own.st_ino) {
      continue;
    }
    PendingFile copy(folder, name, File(std::move(fd), path));
    if (own.st_size == 0 && own.st_nlink == 1) return copy;
    // Left by a run that was killed: it may hold a user's data, so it is overwritten first. A
    // file with other names is no copy of ours: only this name goes.
    try {
      if (own.st_nlink == 1) WipeRound(copy.Contents(), block, true);
    } catch (...) {
      copy.Abandon();
      throw;
    }
    if (!copy.Release()) throw std::runtime_error(text::WorkingFileNotDeleted);
    if (stopRequested != 0) return std::nullopt;
  }
}

}  // namespace kelvane
