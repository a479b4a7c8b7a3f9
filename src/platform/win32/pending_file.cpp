// Windows has no unnamed files: a pending file is a hidden file of a unique name, marked to be
// deleted when its handle closes until it is published, so that a killed run leaves nothing. The
// working copy keeps its one name, opened so that no other run can open it meanwhile.

#include "platform/pending_file.h"

#include <windows.h>

#include "platform/io_error.h"
#include "platform/win32/system_call.h"
#include "platform/win32/windows_file.h"

namespace kelvane {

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
      // A link in its place leads nowhere the run should write: it goes, and the name is free.
      const std::wstring wide = WidePath(folder.PathOf(name));
      if (SystemCall(FileOp::Delete, label, INVALID_HANDLE_VALUE,
                     [&] { return ::DeleteFileW(wide.c_str()) != 0; })) {
        continue;
      }
      throw;
    }
    return PendingFile(folder, name, File(std::move(handle), label));
  }
}

// Results of killed runs are deleted by the system as their handles close: there are none.
std::vector<PendingFile> PendingFile::Leftovers(const Folder&) { return {}; }

void PendingFile::LinkUnder(const std::string&) {}

void PendingFile::Publish(const std::string& name) {
  const std::string target = folder_.PathOf(name);
  if (NamesNoFile(name)) ThrowWindowsError(ERROR_ACCESS_DENIED, target);
  const std::string temporary = folder_.PathOf(*name_);
  const HANDLE handle = file_.Fd();
  // What it keeps of its own: a result is no hidden file.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SystemCall(FileOp::Mode, target, handle, [&] {
        return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
      })) {
    ThrowLastError(target);
  }
  file_.Sync();
  // From here it would outlive a kill: only for the moment of the replacement.
  if (!MarkForDeletion(handle, file_.Path(), false)) ThrowLastError(target);
  const std::string label = file_.Path();
  // Whole but not in place after a failure: held again, so that its discard wipes and removes it.
  const auto failed = [&](DWORD code) {
    try {
      file_ = File(OpenRegularFile(temporary, label, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                   OPEN_EXISTING, 0, FileOp::Open),
                   label);
    } catch (...) {
    }
    ThrowWindowsError(code, target);
  };
  try {
    file_.Close();
  } catch (const IoError& error) {
    failed(static_cast<DWORD>(error.Code()));
  }
  const std::wstring from = WidePath(temporary);
  const std::wstring to = WidePath(target);
  const bool replaced = SystemCall(FileOp::Rename, target, INVALID_HANDLE_VALUE, [&] {
    // Over an existing file, the system's replacement keeps that file's attributes and security.
    if (::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr) != 0) {
      return true;
    }
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (!replaced) failed(::GetLastError());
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
