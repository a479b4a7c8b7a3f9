#include "platform/io_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/posix/system_call.h"

namespace kelvane {

namespace {

bool ParentFolderExists(std::string_view path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return true;  // relative to the current directory, which exists
  struct stat st {};
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The one table from errno to the Windows code of the same cause.
int WindowsCodeFor(int posixErrno, std::string_view path) {
  switch (posixErrno) {
    case ENOENT:
      // Windows says "path not found" for an empty name or a missing folder.
      if (path.empty() || !ParentFolderExists(path)) return win::PathNotFound;
      return win::FileNotFound;
    case ENOTDIR:  // a path component is a file: the folder does not exist
      return win::PathNotFound;
    case ENAMETOOLONG:
      return win::FilenameTooLong;
    case ELOOP:  // too many symbolic links: the name cannot be resolved
      return win::CantResolveFilename;
    case EMFILE:
    case ENFILE:
      return win::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:   // Windows reports a write-protected medium's files as access denied
    case EISDIR:  // opening a folder as a file is access denied on Windows
    case ETXTBSY:
      return win::AccessDenied;
    case EBADF:
      return win::InvalidHandle;
    case ENOMEM:
      return win::NotEnoughMemory;
    case EXDEV:
      return win::NotSameDevice;
    case EBUSY:  // held by someone else: the nearest Windows cause is a sharing violation
      return win::SharingViolation;
    case EEXIST:
      return win::FileExists;
    case EINVAL:
      return win::InvalidParameter;
    case ENOSPC:
    case EDQUOT:
      return win::DiskFull;
    case EFBIG:
      return win::FileTooLarge;
    case EIO:
      return win::IoDevice;
    default:  // no closer Windows cause; errno stays in the exception for diagnostics
      return win::GenFailure;
  }
}

void ThrowIoError(int posixErrno, std::string_view path) {
  throw IoError(WindowsCodeFor(posixErrno, path), posixErrno, std::string(path));
}

}  // namespace kelvane
