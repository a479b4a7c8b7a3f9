// native.h first: the system headers need <windows.h> before them.
#include "forms/clipboard.h"

#include <cstring>

#include "forms/win32/native.h"

namespace forms {
namespace {

// The clipboard is the system's, shared by every program: held only while it is read or set.
class OpenClipboard {
 public:
  OpenClipboard() : open_(::OpenClipboard(win32::ActiveOwner()) != FALSE) {}
  ~OpenClipboard() {
    if (open_) ::CloseClipboard();
  }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

}  // namespace

void SetClipboardText(const String& text) {
  const std::wstring wide = win32::Wide(text);
  const OpenClipboard clipboard;
  if (!clipboard || !::EmptyClipboard()) return;
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return;
  void* locked = ::GlobalLock(memory);
  if (locked == nullptr) {
    ::GlobalFree(memory);
    return;
  }
  std::memcpy(locked, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  // Once set, the memory is the system's.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
}

String ClipboardText() {
  const OpenClipboard clipboard;
  if (!clipboard) return {};
  HANDLE memory = ::GetClipboardData(CF_UNICODETEXT);
  if (memory == nullptr) return {};
  const auto* locked = static_cast<const wchar_t*>(::GlobalLock(memory));
  if (locked == nullptr) return {};
  const String text = win32::Narrow(locked);
  ::GlobalUnlock(memory);
  return text;
}

}  // namespace forms
