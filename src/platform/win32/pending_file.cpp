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

std::optional<PendingFile> PendingFile::CreateUnnamed(const Folder&, const std::string&, mode_t) {
  return std::nullopt;
}

PendingFile PendingFile::CreateUniquelyNamed(const Folder& folder, const std::string& label,
                                             mode_t) {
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
      ::CloseHandle(handle);
      ::DeleteFileW(wide.c_str());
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
std::vector<PendingFile> PendingFile::Leftovers(const Folder&) { return {}; }

void PendingFile::Publish(const std::string& name) {
  const std::string target = folder_.PathOf(name);
  if (NamesNoFile(name)) ThrowWindowsError(ERROR_ACCESS_DENIED, target);
  const std::string temporary = folder_.PathOf(*name_);
  const HANDLE handle = file_.Fd();
  // A result is no hidden file, but it takes the attributes of a file it replaces, as Windows'
  // replacement gives them (and Wine's does not).
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  const DWORD former = ::GetFileAttributesW(WidePath(target).c_str());
  if (former != INVALID_FILE_ATTRIBUTES && (former & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const DWORD kept = former & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0) basic.FileAttributes = kept;
  }
  if (!SystemCall(FileOp::Mode, target, handle, [&] {
        return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
      })) {
    ThrowLastError(target);
  }
  file_.Sync();
  // From here it would outlive a kill: only for the moment of the replacement.
  if (!MarkForDeletion(handle, file_.Path(), false)) ThrowLastError(target);
  const std::string label = file_.Path();
  // Whole but not in place after a failure: held again, so that its discard wipes and removes it;
  // where it cannot be held, at least its name goes.
  const auto failed = [&](DWORD code) {
    try {
      file_ = File(OpenRegularFile(temporary, label, GENERIC_READ | GENERIC_WRITE | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, 0, FileOp::Open),
                   label);
    } catch (...) {
      ::DeleteFileW(WidePath(temporary).c_str());
      name_.reset();
    }
    ThrowWindowsError(code, target);
  };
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
  DWORD code = ERROR_SUCCESS;
  const bool replaced = SystemCall(FileOp::Rename, target, INVALID_HANDLE_VALUE, [&] {
    // Over an existing file, the system's replacement keeps that file's attributes and security;
    // it is tried alone, for a plain move would drop them.
    if (::GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr) != 0) {
      return true;
    }
    code = ::GetLastError();
    // The replaced file is gone already, and the result is still under its own name: it is the
    // only copy now, so it is moved into place, or kept.
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0) return true;
    }
    ::SetLastError(code);
    return false;
  });
  if (!replaced) {
    code = ::GetLastError();
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // Never wiped: the error names the file that holds the result.
      name_.reset();
      wipe_ = nullptr;
      ThrowWindowsError(code, temporary);
    }
    failed(code);
  }
  name_.reset();
  wipe_ = nullptr;
}

bool PendingFile::Release() {
  wipe_ = nullptr;
  bool removed = true;
  if (name_) {
    removed = MarkForDeletion(file_.Fd(), file_.Path(), true);
    name_.reset();
  }
  file_.Close();
  return removed;
}

void PendingFile::Discard() noexcept {
  try {
    if (wipe_ && file_.IsOpen()) wipe_(file_);
  } catch (...) {
  }
  wipe_ = nullptr;
  if (name_ && file_.IsOpen()) MarkForDeletion(file_.Fd(), file_.Path(), true);
  name_.reset();
  try {
    if (file_.IsOpen()) file_.Close();
  } catch (...) {
  }
}

}  // namespace kelvane
