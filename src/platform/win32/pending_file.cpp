// Windows has no unnamed files: a pending file is a hidden file of a unique name, marked to be
// deleted when its handle closes until it is published, so that a killed run leaves nothing. The
// working copy keeps its one name, opened so that no other run can open it meanwhile.

#include "platform/pending_file.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <vector>

#include "platform/io_error.h"
#include "platform/win32/system_call.h"
#include "platform/win32/windows_file.h"

namespace kelvane {
namespace {

// Gives the file at `path` one access entry, for the user the process runs as, and none inherited
// from its folder: a file that holds a secret is readable by its owner alone.
DWORD RestrictToUser(const std::wstring& path) {
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return ::GetLastError();
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  const BOOL known = ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
  const DWORD tokenError = ::GetLastError();
  ::CloseHandle(token);
  if (known == 0) return tokenError;
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName =
      static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
  PACL acl = nullptr;
  if (const DWORD error = ::SetEntriesInAclW(1, &access, nullptr, &acl); error != ERROR_SUCCESS) {
    return error;
  }
  std::wstring name = path;
  const DWORD error = ::SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, acl, nullptr);
  ::LocalFree(acl);
  return error;
}

}  // namespace

// Marked to go when its handle closes, it never stays for a later run.
const bool PendingFile::kUnwipedStaysForLater = false;

std::optional<PendingFile> PendingFile::CreateUnnamed(const Folder&, const std::string&) {
  return std::nullopt;
}

PendingFile PendingFile::CreateUniquelyNamed(const Folder& folder, const std::string& label) {
  for (;;) {
    const std::string name = UniqueHiddenName();
    const std::wstring wide = WidePath(folder.PathOf(name));
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!SystemCall(FileOp::Create, label, INVALID_HANDLE_VALUE, [&] {
          handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
          return handle != INVALID_HANDLE_VALUE;
        })) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      ThrowLastError(label);
    }
    // New and empty: nothing of it to wipe should it not be marked to go by itself.
    if (!MarkForDeletion(handle, label, true)) {
      const DWORD code = ::GetLastError();
      Descriptor made(handle);
      (void)SystemCall(FileOp::Close, label, handle, [&] { return made.Close() == 0; });
      (void)SystemCall(FileOp::Delete, label, INVALID_HANDLE_VALUE,
                       [&] { return ::DeleteFileW(wide.c_str()) != 0; });
      ThrowWindowsError(code, label);
    }
    return PendingFile(folder, name, File(Descriptor(handle), label));
  }
}

std::optional<PendingFile> PendingFile::OpenLocked(const Folder& folder, const std::string& name,
                                                   const std::string& label) {
  for (;;) {
    Descriptor handle;
    try {
      // No sharing at all: a second run's open fails with a sharing violation until this one
      // has closed it, and then the file is gone, even if this process was killed.
      handle = OpenRegularFile(folder.PathOf(name), label, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                               OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, FileOp::Create);
    } catch (const IoError& error) {
      if (error.Code() == ERROR_SHARING_VIOLATION) return std::nullopt;
      throw;
    } catch (const NotRegularFileError&) {
      // A link in its place leads nowhere the run should write: it goes (opened to delete on
      // close, it may have gone already), and the name is free.
      const std::wstring wide = WidePath(folder.PathOf(name));
      if (SystemCall(FileOp::Delete, label, INVALID_HANDLE_VALUE, [&] {
            return ::DeleteFileW(wide.c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
          })) {
        continue;
      }
      throw;
    }
    return PendingFile(folder, name, File(std::move(handle), label));
  }
}

// Results of killed runs are deleted by the system as their handles close: there are none.
// A pending file goes when its handle closes, killed or not: none is left for a later run.
std::vector<std::string> PendingFile::HiddenNamesIn(const Folder&) { return {}; }

std::optional<PendingFile> PendingFile::OpenLeftover(const Folder&, const std::string&) {
  return std::nullopt;
}

namespace {

// The attributes of the file at `path`, or nothing where there is none.
std::optional<DWORD> AttributesOf(const std::string& path) {
  const std::wstring wide = WidePath(path);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (SystemCall(FileOp::LookUp, path, INVALID_HANDLE_VALUE, [&] {
        attributes = ::GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
      })) {
    return attributes;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) return std::nullopt;
  ThrowWindowsError(code, path);
}

bool MovedOver(const std::wstring& from, const std::wstring& to, const std::string& label,
               DWORD flags) {
  return SystemCall(FileOp::Rename, label, INVALID_HANDLE_VALUE, [&] {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH | flags) != 0;
  });
}

// Writes the whole of `from` over the file at `path`, in place, and cuts it to that length.
void WriteInPlace(File& from, const std::string& path) {
  File into(OpenRegularFile(path, path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0, FileOp::Open),
            path);
  from.Rewind();
  CopyContents(from, into, CopyBy::Writing);
  const HANDLE handle = into.Fd();
  if (!SystemCall(FileOp::Truncate, path, handle, [&] { return ::SetEndOfFile(handle) != 0; })) {
    ThrowLastError(path);
  }
  into.Sync();
  into.Close();
}

// Whether another program holds the file at `path` sharing reading and writing but not its
// deletion: the system's replacement would be refused (and Wine's would leave a file of its own
// behind). A file gone meanwhile is replaced all the same; any other refusal says what happened.
bool HeldWithoutDeleteSharing(const std::string& path) {
  const std::wstring wide = WidePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (SystemCall(FileOp::Open, path, INVALID_HANDLE_VALUE, [&] {
        handle = ::CreateFileW(wide.c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    Descriptor probe(handle);
    return false;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_SHARING_VIOLATION) return true;
  if (code == ERROR_FILE_NOT_FOUND) return false;
  ThrowWindowsError(code, path);
}

}  // namespace

bool PendingFile::PrepareToReplace(const std::string& name, const std::string& target) {
  if (NamesNoFile(name)) ThrowWindowsError(ERROR_ACCESS_DENIED, target);
  const HANDLE handle = file_.Fd();
  // A result is no hidden file, but it takes the attributes of a file it replaces, as Windows'
  // replacement gives them (and Wine's does not).
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  const std::optional<DWORD> former = AttributesOf(target);
  if (former && (*former & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const DWORD kept = *former & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0) basic.FileAttributes = kept;
  }
  if (!SystemCall(FileOp::Mode, target, handle, [&] {
        return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
      })) {
    ThrowLastError(target);
  }
  return former.has_value();
}

bool PendingFile::TakeName(const std::string&, const std::string& target, bool replaces) {
  const std::string temporary = folder_.PathOf(*name_);
  const HANDLE handle = file_.Fd();
  // From here it would outlive a kill: only for the moment of the replacement.
  if (!MarkForDeletion(handle, file_.Path(), false)) ThrowLastError(target);
  const std::string label = file_.Path();
  // Held again, so that its discard wipes and removes it, or so that it can be written in place;
  // false where it cannot be held (its name is then removed, or kept where it is the only copy).
  const auto holdAgain = [&] {
    try {
      file_ = File(OpenRegularFile(temporary, label, GENERIC_READ | GENERIC_WRITE | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, 0, FileOp::Open),
                   label);
      return true;
    } catch (...) {
      return false;
    }
  };
  // Whole but not in place after a failure: it goes.
  const auto failed = [&](DWORD code) {
    if (!holdAgain()) {
      const std::wstring wide = WidePath(temporary);
      (void)SystemCall(FileOp::Delete, label, INVALID_HANDLE_VALUE,
                       [&] { return ::DeleteFileW(wide.c_str()) != 0; });
      name_.reset();
    }
    ThrowWindowsError(code, target);
  };
  // The only whole copy of the result, once the output is gone or cut: it stays, and the error
  // names it.
  const auto kept = [&](const IoError& cause) {
    name_.reset();
    wipe_ = nullptr;
    try {
      if (file_.IsOpen()) file_.Close();
    } catch (...) {
    }
    throw ResultKeptError(cause, target, temporary);
  };
  // Another program holds the output sharing reading and writing: the result is written into it,
  // as the original program wrote its outputs.
  const auto inPlace = [&] {
    try {
      WriteInPlace(file_, target);
    } catch (const IoError& error) {
      kept(error);
    }
    Release();  // the output holds the same bytes now: nothing to wipe
  };
  if (replaces && HeldWithoutDeleteSharing(target)) {
    inPlace();
    return false;
  }
  try {
    file_.Close();
  } catch (const IoError& error) {
    failed(static_cast<DWORD>(error.Code()));
  }
  const std::wstring from = FullWidePath(temporary);
  const std::wstring to = FullWidePath(target);
  if (ownerOnly_) {
    DWORD restricted = ERROR_SUCCESS;
    if (!SystemCall(FileOp::Mode, target, INVALID_HANDLE_VALUE, [&] {
          restricted = RestrictToUser(from);
          ::SetLastError(restricted);
          return restricted == ERROR_SUCCESS;
        })) {
      failed(restricted);
    }
  }
  if (!replaces) {
    if (!MovedOver(from, to, target, 0)) failed(::GetLastError());
  } else if (!SystemCall(FileOp::Replace, target, INVALID_HANDLE_VALUE, [&] {
               // Over an existing file, the system's replacement keeps that file's attributes
               // and security, which a plain move would drop.
               return ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
             })) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The replaced file is gone already, and the result is still under its own name: it is
      // moved into place, or kept.
      if (!MovedOver(from, to, target, MOVEFILE_REPLACE_EXISTING)) {
        kept(IoError(static_cast<int>(::GetLastError()), 0, target));
      }
    } else if (code == ERROR_SHARING_VIOLATION) {
      // Held by then, after all.
      if (!holdAgain()) failed(code);
      inPlace();
      return false;
    } else {
      failed(code);
    }
  }
  return true;
}

bool PendingFile::TakeFreeName(const std::string& name, const std::string& target) {
  // A move that may not replace: the system refuses it where a file has the name by then.
  try {
    return TakeName(name, target, false);
  } catch (const IoError& error) {
    if (error.Code() == ERROR_ALREADY_EXISTS || error.Code() == ERROR_FILE_EXISTS) return false;
    throw;
  }
}

bool PendingFile::RemoveOwnName() { return MarkForDeletion(file_.Fd(), file_.Path(), true); }

}  // namespace kelvane
