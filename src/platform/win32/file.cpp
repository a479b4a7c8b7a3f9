#include "platform/file.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "platform/win32/system_call.h"
#include "platform/win32/windows_file.h"

namespace kelvane {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the folder part of `path` ends: after its last separator, or after a drive ("C:").
std::size_t NameStart(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) || (i == 1 && path[1] == ':')) start = i + 1;
  }
  return start;
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A name that opens a device, or a stream of a file, instead of a file: "CON", "NUL", "COM1",
// "file:stream".
bool NamesDeviceOrStream(const std::string& path) {
  const std::string name = path.substr(NameStart(path));
  if (name.find(':') != std::string::npos) return true;
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

// A path the system writes into a buffer that must be large enough: `call(buffer, size)` returns
// the length written, or the size needed (with its terminating null) when the buffer is too small.
template <class Call>
std::wstring AskedPath(const std::string& label, HANDLE handle, Call call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = 0;
    if (!SystemCall(FileOp::LookUp, label, handle, [&] {
          length = call(text.data(), static_cast<DWORD>(text.size()));
          return length != 0;
        })) {
      ThrowLastError(label);
    }
    const bool fits = length < text.size();
    text.resize(length);
    if (fits) return text;
  }
}

// Whether the open file was reached through a link: its final name is not the one it was opened
// by. Wine shows the host's symbolic links so, as plain files with no reparse point to tell them
// by; replacing or deleting one there would destroy the file it leads to.
bool ReachedThroughLink(HANDLE handle, const std::string& path) {
  const std::wstring final = AskedPath(path, handle, [&](wchar_t* buffer, DWORD size) {
    return ::GetFinalPathNameByHandleW(handle, buffer, size,
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  const std::wstring given = WidePath(path);
  // A short (8.3) name given for a long one is no link.
  const std::wstring named = AskedPath(
      path, INVALID_HANDLE_VALUE,
      [&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(given.c_str(), buffer, size); });
  const auto lastName = [](const std::wstring& text) {
    const std::size_t separator = text.find_last_of(L"\\/");
    return text.substr(separator == std::wstring::npos ? 0 : separator + 1);
  };
  const std::wstring a = lastName(final);
  const std::wstring b = lastName(named);
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) != CSTR_EQUAL;
}

// The kind of the open file: FILE_TYPE_DISK for a file on a disk.
DWORD TypeOf(HANDLE handle, const std::string& label) {
  DWORD type = FILE_TYPE_UNKNOWN;
  if (!SystemCall(FileOp::Status, label, handle, [&] {
        ::SetLastError(NO_ERROR);
        type = ::GetFileType(handle);
        return type != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
      })) {
    ThrowLastError(label);
  }
  return type;
}

// Win32 drops a dot or a space at a name's end: "a." opens "a", another file than the one named.
bool EndsInDotOrSpace(const std::string& path) {
  const std::string name = path.substr(NameStart(path));
  return !NamesNoFile(name) && (name.back() == '.' || name.back() == ' ');
}

void RequireAllowedName(const std::string& path, const std::string& label) {
  if (EndsInDotOrSpace(path)) throw NameNotAllowedError(label);
  if (NamesDeviceOrStream(path)) throw NotRegularFileError(label);
}

}  // namespace

BY_HANDLE_FILE_INFORMATION InformationOf(FileOp op, HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!SystemCall(op, path, handle, [&] { return ::GetFileInformationByHandle(handle, &info); })) {
    ThrowLastError(path);
  }
  return info;
}

Descriptor OpenRegularFile(const std::string& path, const std::string& label, DWORD access,
                           DWORD share, DWORD disposition, DWORD flags, FileOp op,
                           DWORD fallbackAccess) {
  RequireAllowedName(path, label);
  const std::wstring wide = WidePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const auto open = [&](DWORD asked) {
    return SystemCall(op, label, INVALID_HANDLE_VALUE, [&] {
      handle = ::CreateFileW(wide.c_str(), asked, share, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
      return handle != INVALID_HANDLE_VALUE;
    });
  };
  if (!open(access) && (fallbackAccess == 0 || ::GetLastError() != ERROR_SHARING_VIOLATION ||
                        !open(fallbackAccess))) {
    ThrowLastError(label);
  }
  Descriptor opened(handle);
  // A device, a pipe or a console is no file to overwrite; a link (a reparse point) would lead
  // the rounds to another file than the one deleted.
  if (TypeOf(handle, label) != FILE_TYPE_DISK) throw NotRegularFileError(label);
  const BY_HANDLE_FILE_INFORMATION info = InformationOf(FileOp::Status, handle, label);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ThrowWindowsError(ERROR_ACCESS_DENIED, label);
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw NotRegularFileError(label);
  }
  // Windows refuses to write a file marked read-only; so must a program run with the rights that
  // would override it (as Wine as root is).
  if (((access | fallbackAccess) & GENERIC_WRITE) != 0 &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ThrowWindowsError(ERROR_ACCESS_DENIED, label);
  }
  return opened;
}

Folder Folder::Open(const std::string& path, const std::string& forFile) {
  const std::string shown = path.empty() ? "." : path;
  const std::wstring wide = WidePath(shown);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!SystemCall(FileOp::Open, shown, INVALID_HANDLE_VALUE, [&] {
        handle = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    DWORD code = ::GetLastError();
    // A missing folder is "path not found"; the name inside stands for the file.
    if (code == ERROR_FILE_NOT_FOUND) code = ERROR_PATH_NOT_FOUND;
    ThrowWindowsError(code, forFile.empty() ? shown : forFile);
  }
  return Folder(std::make_shared<Descriptor>(handle), path, true);
}

std::string Folder::PathOf(const std::string& name) const {
  // "C:" alone is the current folder of that drive.
  if (path_.empty() || IsSeparator(path_.back()) || path_.back() == ':') return path_ + name;
  // Joined as the user joined the folder's own parts, so that a message shows the path as typed.
  const std::size_t last = path_.find_last_of("\\/");
  return path_ + (last == std::string::npos ? '\\' : path_[last]) + name;
}

// A new name is in the folder's journal once the rename returns: there is nothing to push.
void Folder::Sync() const {}

File File::OpenExisting(const std::string& path) {
  return File(OpenRegularFile(path, path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0, FileOp::Open),
              path);
}

File File::OpenForReading(const std::string& path) {
  return File(OpenRegularFile(path, path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              OPEN_EXISTING, 0, FileOp::Open),
              path);
}

File File::CreateOrTruncate(const std::string& path) {
  return File(OpenRegularFile(path, path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 0, FileOp::Create),
              path);
}

File File::OpenInFolder(const Folder& folder, const std::string& name, const std::string& label) {
  const std::string path = label.empty() ? folder.PathOf(name) : label;
  if (NamesNoFile(name)) ThrowWindowsError(ERROR_ACCESS_DENIED, path);
  // DELETE, so that the file can be deleted through this very handle. Another program that holds
  // it sharing reading and writing but not deletion refuses that: the file is still ours to
  // overwrite, and its deletion is tried by name at the end.
  File file(OpenRegularFile(path, path, GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0, FileOp::Open,
                            GENERIC_READ | GENERIC_WRITE),
            path);
  // Through a link, the rounds would destroy another file than the one named.
  if (ReachedThroughLink(file.Fd(), path)) throw NotRegularFileError(path);
  return file;
}

std::size_t File::Read(void* buffer, std::size_t count) {
  DWORD moved = 0;
  if (!SystemCall(
          FileOp::Read, path_, Fd(),
          [&](std::size_t allowed) {
            const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(allowed, 1u << 30));
            return ::ReadFile(Fd(), buffer, asked, &moved, nullptr) != 0;
          },
          count)) {
    ThrowLastError(path_);
  }
  return moved;
}

void File::Write(const void* buffer, std::size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  do {
    DWORD moved = 0;
    if (!SystemCall(
            FileOp::Write, path_, Fd(),
            [&](std::size_t allowed) {
              const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(allowed, 1u << 30));
              return ::WriteFile(Fd(), bytes, asked, &moved, nullptr) != 0;
            },
            count)) {
      ThrowLastError(path_);
    }
    bytes += moved;
    count -= moved;
  } while (count > 0);
}

std::int64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!SystemCall(FileOp::Size, path_, Fd(), [&] { return ::GetFileSizeEx(Fd(), &size) != 0; })) {
    ThrowLastError(path_);
  }
  return size.QuadPart;
}

FileStatus File::Status() const {
  const BY_HANDLE_FILE_INFORMATION info = InformationOf(FileOp::Status, Fd(), path_);
  return {IdOf(info),
          static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                    info.nFileSizeLow),
          info.nNumberOfLinks};
}

std::int64_t File::Position() const {
  LARGE_INTEGER position{};
  if (!SystemCall(FileOp::Position, path_, Fd(), [&] {
        return ::SetFilePointerEx(Fd(), LARGE_INTEGER{}, &position, FILE_CURRENT) != 0;
      })) {
    ThrowLastError(path_);
  }
  return position.QuadPart;
}

void File::Rewind() {
  if (!SystemCall(FileOp::Position, path_, Fd(), [&] {
        return ::SetFilePointerEx(Fd(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
      })) {
    ThrowLastError(path_);
  }
}

void File::Sync() {
  if (!SystemCall(FileOp::Sync, path_, Fd(), [&] { return ::FlushFileBuffers(Fd()) != 0; })) {
    ThrowLastError(path_);
  }
}

// Windows has no call that starts writing back without waiting for it.
void File::StartWriteback(std::int64_t, std::int64_t) {}

void File::Close() {
  DWORD code = 0;
  if (!SystemCall(FileOp::Close, path_, Fd(), [&] {
        code = static_cast<DWORD>(fd_.Close());
        ::SetLastError(code);
        return code == 0;
      })) {
    code = ::GetLastError();
    fd_.Close();  // a failed close has released the handle all the same
    ThrowWindowsError(code, path_);
  }
}

// Windows offers no copy between open handles: the bytes are written.
std::optional<bool> SystemCopy(File&, File&, const std::atomic<std::uint8_t>*) {
  return std::nullopt;
}

bool MarkForDeletion(HANDLE handle, const std::string& label, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SystemCall(FileOp::Delete, label, handle, [&] {
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
  });
}

bool DeleteFromFolder(const Folder& folder, const std::string& name, const FileId& identity,
                      const std::string& label) {
  const std::string path = folder.PathOf(name);
  const std::string shown = label.empty() ? path : label;
  const std::wstring wide = WidePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!SystemCall(FileOp::LookUp, shown, INVALID_HANDLE_VALUE, [&] {
        handle = ::CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    return false;
  }
  const Descriptor held(handle);
  // Deleted through a handle that is seen to be the very file: no name swapped in meanwhile.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!SystemCall(FileOp::Status, shown, handle,
                  [&] { return ::GetFileInformationByHandle(handle, &info) != 0; }) ||
      IdOf(info) != identity) {
    return false;
  }
  return MarkForDeletion(handle, shown, true);
}

bool DeleteAndClose(File& file, const Folder& folder, const std::string& name) {
  if (!MarkForDeletion(file.Fd(), file.Path(), true)) {
    // A handle opened without the right to delete (the file is shared with another program): by
    // the name, while it still means this file.
    const bool byName = ::GetLastError() == ERROR_ACCESS_DENIED;
    const FileId identity = file.Status().id;
    file.Close();
    return byName && DeleteFromFolder(folder, name, identity, file.Path());
  }
  try {
    file.Close();
  } catch (const IoError&) {
    // The handle is released all the same, and with it the file: gone, as it was to be. What
    // was written had been flushed before.
  }
  return true;
}

namespace {

// The file at `path` opened only to be looked at (following links), or nothing where there is
// none; a failure to tell says what happened.
std::optional<Descriptor> LookAt(const std::string& path) {
  const std::wstring wide = WidePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (SystemCall(FileOp::LookUp, path, INVALID_HANDLE_VALUE, [&] {
        handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    return Descriptor(handle);
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
  ThrowWindowsError(code, path);
}

}  // namespace

void RequireRegularIfExists(const std::string& path) {
  RequireAllowedName(path, path);
  const std::optional<Descriptor> found = LookAt(path);
  if (found && TypeOf(found->Get(), path) != FILE_TYPE_DISK) throw NotRegularFileError(path);
}

bool SameFile(const std::string& first, const std::string& second) {
  const std::optional<Descriptor> a = LookAt(first);
  const std::optional<Descriptor> b = LookAt(second);
  return a && b &&
         IdOf(InformationOf(FileOp::Status, a->Get(), first)) ==
             IdOf(InformationOf(FileOp::Status, b->Get(), second));
}

// An output that is a link is refused (RequireReplaceable): there is nothing to follow.
FolderAndName ResolveWriteTarget(const std::string& path) { return SplitPath(path); }

void RequireReplaceable(const Folder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name);
  if (NamesNoFile(name)) ThrowWindowsError(ERROR_ACCESS_DENIED, path);
  RequireAllowedName(name, path);
  const std::wstring wide = WidePath(path);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (!SystemCall(FileOp::LookUp, path, INVALID_HANDLE_VALUE, [&] {
        attributes = ::GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
      })) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return;
    ThrowWindowsError(code, path);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ThrowWindowsError(ERROR_ACCESS_DENIED, path);
  // Opened for writing as the original program opened its output, so that what it would have
  // met (a file marked read-only, one another program holds without sharing) is met now, with
  // the same code, and not after every pass.
  const Descriptor opened =
      OpenRegularFile(path, path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                      0, FileOp::Access);
  // A link would be replaced, and under Wine the file it leads to deleted with it.
  if (ReachedThroughLink(opened.Get(), path)) throw NotRegularFileError(path);
}

FolderAndName SplitPath(const std::string& path) {
  std::size_t start = NameStart(path);
  std::string folder = path.substr(0, start);
  // The separator goes with the folder only where it is all there is of it ("\", "C:\").
  if (folder.size() > 1 && IsSeparator(folder.back()) && folder[folder.size() - 2] != ':') {
    folder.pop_back();
  }
  return {folder, path.substr(start)};
}

}  // namespace kelvane
