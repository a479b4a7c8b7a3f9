#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvane {

// An open file that closes itself. Every failing call throws IoError; the destructor closes
// without throwing, so a failure that passes out of a run never leaves a file open.
class File {
 public:
  // An existing file, for reading and writing, at position 0; never created or truncated.
  static File OpenExisting(const std::string& path);
  // A new file, or an existing one truncated to zero length, for reading and writing.
  static File CreateOrTruncate(const std::string& path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Up to `count` bytes at the current position; 0 at the end of the file.
  std::size_t Read(void* buffer, std::size_t count);
  // All `count` bytes, or IoError: a short write is carried on, never silently dropped.
  void Write(const void* buffer, std::size_t count);
  std::int64_t Size() const;
  std::int64_t Position() const;
  // Pushes the file's data to the disk.
  void Sync();
  // A failed close loses data the system had accepted, so it throws.
  void Close();

  bool IsOpen() const noexcept { return fd_ >= 0; }
  const std::string& Path() const noexcept { return path_; }

 private:
  File(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// Copies `from` over `to` through a fresh owner-only file renamed into place: whatever stood at
// `to` (a file, a symbolic link) is replaced only once the copy is whole, and only the bytes are
// taken over, not the source's permissions.
void ReplaceWithCopy(const std::string& from, const std::string& to);

// The absolute path of `path` with every link and "." or ".." resolved; the file must exist.
std::string RealPath(const std::string& path);

// A new, empty, owner-only file in the folder of `path` (never through a link), for a result
// that replaces `path` only once it is whole; returns its name.
std::string CreateFileBeside(const std::string& path);

// Puts `replacement` in the place of `target` in one step, once its data is on the disk and it
// has taken `target`'s permissions. Whatever fails, `target` stays as it was.
void ReplaceFile(const std::string& replacement, const std::string& target);

// Deletes `path`; reports failure by its result only, as the runs expect.
bool DeleteFile(const std::string& path);

// Throws NotRegularFileError when `path` names a pipe, a device or a socket; a folder is left to
// fail when it is opened, as "File access denied".
void RequireRegularIfExists(const std::string& path);

// Throws NotRegularFileError when `path` is a symbolic link.
void RefuseSymbolicLink(const std::string& path);

// Deletes `path` if it exists; any other failure throws.
void RemoveIfExists(const std::string& path);

}  // namespace kelvane

namespace kelvane {

// Whether two paths name the same existing file (the same inode, also through links).
bool SameFile(const std::string& first, const std::string& second);

}  // namespace kelvane
