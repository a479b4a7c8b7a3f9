#include "platform/path_style.h"

#include <windows.h>

#include "platform/win32/system_call.h"

namespace kelvane {

PathStyle SystemPathStyle() { return PathStyle::Windows; }

std::string NameKey(std::string_view name) {
  const std::wstring wide = Wide(name);
  if (wide.empty()) return {};
  // As the file system compares names: without regard to case, in no language's terms.
  std::wstring upper(wide.size(), L'\0');
  const int size = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                   static_cast<int>(wide.size()), upper.data(),
                                   static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (size <= 0) return std::string(name);
  upper.resize(static_cast<std::size_t>(size));
  return Utf8(upper);
}

}  // namespace kelvane
