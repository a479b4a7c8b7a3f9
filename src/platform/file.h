#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/descriptor.h"
#include "platform/file_faults.h"

namespace kelvane {

// What tells one file from another on this machine.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  bool operator==(const FileId&) const = default;
};

// What the runs ask of an open file.
struct FileStatus {
  FileId id;
  std::int64_t size = 0;
  std::uint64_t links = 0;  // names it has in its folders
};

// An open folder: files are created, named and deleted through it, so that a folder renamed or
// replaced by a link while a run works changes nothing for the run. Copies share the descriptor.
class Folder {
 public:
  // `path` as it is; "" is the current folder. A failure names `forFile`, if given: the file
  // the folder was opened for.
  static Folder Open(const std::string& path, const std::string& forFile = {});

  NativeHandle Fd() const noexcept { return fd_->Get(); }
  const std::string& Path() const noexcept { return path_; }
  // The path of `name` inside it, for messages and error codes.
  std::string PathOf(const std::string& name) const;
  // Pushes the folder's entries (a new name) to the disk.
  void Sync() const;

 private:
  Folder(std::shared_ptr<Descriptor> fd, std::string path, bool readable)
      : fd_(std::move(fd)), path_(std::move(path)), readable_(readable) {}
  std::shared_ptr<Descriptor> fd_;
  std::string path_;
  bool readable_;
};

// An open file that closes itself. Every failing call throws IoError; the destructor closes
// without throwing, so a failure that passes out of a run never leaves a file open.
class File {
 public:
  // An existing regular file, for reading and writing, at position 0; never created or truncated.
  static File OpenExisting(const std::string& path);
  // An existing regular file, for reading only.
  static File OpenForReading(const std::string& path);
  // A new file, or an existing one truncated to zero length, for reading and writing.
  static File CreateOrTruncate(const std::string& path);
  // The regular file `name` in `folder`, for reading and writing, never through a link. `label`
  // names it in errors: the path as the user typed it; its path in the folder if not given.
  static File OpenInFolder(const Folder& folder, const std::string& name,
                           const std::string& label = {});
  // Takes over an open descriptor; `path` names the file in errors.
  File(Descriptor fd, std::string path) noexcept : fd_(std::move(fd)), path_(std::move(path)) {}

  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;

  // Up to `count` bytes at the current position; 0 at the end of the file.
  std::size_t Read(void* buffer, std::size_t count);
  // `count` bytes, or fewer only where the file ends first: reads until the buffer is full.
  std::size_t ReadFully(void* buffer, std::size_t count);
  // All `count` bytes, or IoError: a short write is carried on, never silently dropped.
  void Write(const void* buffer, std::size_t count);
  std::int64_t Size() const;
  std::int64_t Position() const;
  void Rewind();
  // From the open descriptor, so it is the file the run holds, whatever its name now means.
  FileStatus Status() const;
  // Pushes the file's data to the disk.
  void Sync();
  // Starts writing `length` bytes from `offset` to the disk without waiting for them, so that a
  // long write and the Sync after it overlap. Only a hint: a system that cannot is not an error.
  void StartWriteback(std::int64_t offset, std::int64_t length);
  // A failed close loses data the system had accepted, so it throws.
  void Close();

  bool IsOpen() const noexcept { return fd_.Valid(); }
  // Gives up the descriptor, open, to a new owner.
  Descriptor ReleaseDescriptor() noexcept { return std::move(fd_); }
  NativeHandle Fd() const noexcept { return fd_.Get(); }
  const std::string& Path() const noexcept { return path_; }

 private:
  Descriptor fd_;
  std::string path_;
};

// How CopyContents moves the bytes. The kernel's copy is fastest, but on file systems that share
// blocks between files (reflink) it makes `to` share `from`'s blocks instead of writing over its
// own, which are then freed as they were: where old data must be overwritten, write it.
enum class CopyBy { Kernel, Writing };

// Copies are made in slices of this many bytes, so that a stop is heard within moments even on a
// large file.
inline constexpr std::size_t CopySlice = std::size_t{64} << 20;

// The system's own copy of the rest of `from` into `to`, where it offers one for these files:
// true when done, false when `stop` was set first; nothing where it offers none.
std::optional<bool> SystemCopy(File& from, File& to, const std::atomic<std::uint8_t>* stop);

// Copies `from`, from its position to its end, into `to` at its position, overwriting what is
// there; `to` is never cut short first. False when `stop` was set before the copy was done.
bool CopyContents(File& from, File& to, CopyBy how,
                  const std::atomic<std::uint8_t>* stop = nullptr);

// Deletes `name` in `folder`, but only while that name still refers to the file `identity`;
// false when it does not, or the deletion fails. `label` names the file to the seam.
bool DeleteFromFolder(const Folder& folder, const std::string& name, const FileId& identity,
                      const std::string& label = {});

// Deletes the open `file`, which stands as `name` in `folder`, and closes it: through its own
// handle where the system can, else by the name while it still means this file, so that a name or
// folder swapped meanwhile leads nowhere else. False when it could not be deleted.
bool DeleteAndClose(File& file, const Folder& folder, const std::string& name);

// Whether `name` can never name a file in a folder: "", "." and "..".
bool NamesNoFile(const std::string& name);

// Throws NotRegularFileError when `path` names a pipe, a device or a socket; a folder is left to
// fail when it is opened, as "File access denied".
void RequireRegularIfExists(const std::string& path);

// Whether two paths name the same existing file (the same inode, also through links).
bool SameFile(const std::string& first, const std::string& second);

// Where a file written at `path` lands: links are followed to their last target (which need not
// exist yet), as opening the path for writing would. Returns the folder part ("" for the current
// folder) and the name.
struct FolderAndName {
  std::string folder;
  std::string name;
};
FolderAndName ResolveWriteTarget(const std::string& path);

// Throws the IoError that writing over `name` in `folder` would meet: a folder stands there
// (EISDIR), or the file there may not be written (EACCES). Nothing there is fine.
void RequireReplaceable(const Folder& folder, const std::string& name);

// The folder part of `path` ("" for the current folder) and its last name, as given.
FolderAndName SplitPath(const std::string& path);

}  // namespace kelvane
