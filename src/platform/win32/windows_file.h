#pragma once

#include <windows.h>

#include <string>

#include "platform/descriptor.h"
#include "platform/file_faults.h"

namespace kelvane {

// What the system knows of the open `handle`.
BY_HANDLE_FILE_INFORMATION InformationOf(FileOp op, HANDLE handle, const std::string& path);

// Opens the regular file at `path` with CreateFileW's `access`, `share`, `disposition` and extra
// `flags`, never through a link, and refuses a device, a console, a pipe, a stream of a file or a
// link before a byte is read or written. `label` names it in errors. Where the open is refused by
// a sharing violation and `fallbackAccess` is given, it is tried again with that access.
Descriptor OpenRegularFile(const std::string& path, const std::string& label, DWORD access,
                           DWORD share, DWORD disposition, DWORD flags, FileOp op,
                           DWORD fallbackAccess = 0);

// Sets or clears the open file's deletion when its last handle closes; false when refused.
bool MarkForDeletion(HANDLE handle, const std::string& label, bool deleted);

}  // namespace kelvane
