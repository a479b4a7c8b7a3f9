/*
 * Gives the Win32 back end its shared helpers for text conversion, window classes, fonts, colours
 * and finding the control behind a window handle. RegisterClasses has to run before a window of
 * the library's own classes is created. Register and Unregister keep the map that ControlOf
 * searches, and BackgroundBrushOf goes through it to a control's own brush. A control's native
 * part destroys its windows, brush and picture, while fonts stay cached for reuse.
 */
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "forms/win32/native.h"

namespace forms::win32 {

// The controls take UTF-16; the windows' texts are UTF-8.
std::wstring Wide(std::string_view text) {
  // The first conversion call only measures and the second fills the string. The explicit length
  // leaves out a terminator: the two bytes of "é" become one UTF-16 unit. Empty text measures 0
  // and skips the second call.
  const int length = static_cast<int>(text.size());
  std::wstring wide(
      static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0)),
      L'\0');
  if (!wide.empty()) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(),
                          static_cast<int>(wide.size()));
  }
  return wide;
}

// Measures and then fills, as Wide does; here the one unit of "é" grows to two bytes.
String Narrow(std::wstring_view text) {
  const int length = static_cast<int>(text.size());
  String narrow(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), length,
                                                               nullptr, 0, nullptr, nullptr)),
                '\0');
  if (!narrow.empty()) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, nullptr);
  }
  return narrow;
}

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    HICON icon = ::LoadIconW(Instance(), L"MAINICON");
    // A program without an icon resource of that name gets the system's standard one.
    if (icon == nullptr) icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    HICON small = static_cast<HICON>(
        ::LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    const auto add = [](const wchar_t* name, WNDPROC proc, UINT style, HICON big, HICON little) {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.style = style;
      windowClass.lpfnWndProc = proc;
      windowClass.hInstance = Instance();
      windowClass.hIcon = big;
      windowClass.hIconSm = little;
      windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      windowClass.lpszClassName = name;
      ::RegisterClassExW(&windowClass);
    };
    add(kFormClass, FormProc, 0, icon, small);
    // Redrawn whole on a resize: the panel's border and the picture's place depend on the size.
    add(kPanelClass, PanelProc, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr);
    add(kImageClass, ImageProc, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr);
    add(kMessageClass, MessageWindowProc, 0, nullptr, nullptr);
  });
}

namespace {
// Windows belong to the main thread: the map is only ever touched there.
std::unordered_map<HWND, TControl*>& Controls() {
  static std::unordered_map<HWND, TControl*> controls;
  return controls;
}
}  // namespace

TControl* ControlOf(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  // Looked up with find, as operator[] would add an empty entry for each foreign window asked
  // about.
  const auto found = Controls().find(hwnd);
  return found == Controls().end() ? nullptr : found->second;
}

void Register(HWND hwnd, TControl* control) { Controls()[hwnd] = control; }

void Unregister(HWND hwnd) { Controls().erase(hwnd); }

namespace {

// Being called at all means the face exists; returning 0 ends the enumeration at the first match.
int CALLBACK FontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The first of the usual sans-serif faces the system has: "MS Sans Serif" is a bitmap font that
// does not come at every size.
const std::wstring& FaceName() {
  static const std::wstring face = [] {
    HDC screen = ::GetDC(nullptr);
    // Stays the choice when none of the candidates is found.
    std::wstring chosen = L"Tahoma";
    for (const wchar_t* candidate : {L"Microsoft Sans Serif", L"Tahoma", L"Arial"}) {
      LOGFONTW wanted{};
      wanted.lfCharSet = DEFAULT_CHARSET;
      ::lstrcpynW(wanted.lfFaceName, candidate, LF_FACESIZE);
      bool found = false;
      ::EnumFontFamiliesExW(screen, &wanted, FontFound, reinterpret_cast<LPARAM>(&found), 0);
      if (found) {
        chosen = candidate;
        break;
      }
    }
    ::ReleaseDC(nullptr, screen);
    return chosen;
  }();
  return face;
}

}  // namespace

HFONT FontFor(const TFont& font) {
  // Height and weight alone make the key, so equal fonts share one handle. Callers must not delete
  // it, as later calls return the same one.
  static std::map<std::pair<int, bool>, HFONT> fonts;
  const auto key = std::make_pair(font.Height, font.Bold);
  if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
  // A negative height asks for the characters' own height, in pixels, as the font's size.
  HFONT made = ::CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, FaceName().c_str());
  fonts.emplace(key, made);
  return made;
}

COLORREF ColorRefOf(TColor color) {
  // TColor has red in the high byte and COLORREF has it in the low one: 0xFF8000 becomes 0x0080FF.
  const auto value = static_cast<std::uint32_t>(color);
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

HBRUSH BackgroundBrushOf(HWND hwnd) {
  if (const TControl* control = ControlOf(hwnd)) {
    // The brush stays the control's, and the one below is the system's, so callers delete neither.
    if (control->Handle().backgroundBrush != nullptr) return control->Handle().backgroundBrush;
  }
  return ::GetSysColorBrush(COLOR_BTNFACE);
}

HWND ActiveOwner() {
  // Knows only the calling thread's windows and is null while another program is active; the main
  // form then stands in if it is showing.
  HWND active = ::GetActiveWindow();
  if (active != nullptr) return active;
  if (Application() != nullptr && Application()->MainForm() != nullptr &&
      Application()->MainForm()->Showing()) {
    return Application()->MainForm()->Handle().hwnd;
  }
  return nullptr;
}

}  // namespace forms::win32

namespace forms {

TControl::Native::~Native() {
  if (tooltip != nullptr) ::DestroyWindow(tooltip);
  // The window goes before the brush, which its background may still be painted with until then.
  if (hwnd != nullptr) ::DestroyWindow(hwnd);
  if (backgroundBrush != nullptr) ::DeleteObject(backgroundBrush);
  if (picture != nullptr) ::DeleteObject(picture);
}

}  // namespace forms
