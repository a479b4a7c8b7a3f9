// The program's resources, linked into this test program as into kelvane.exe: the manifest, the
// icon, the logo and the version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string Resource(const wchar_t* name, const wchar_t* type) {
  HRSRC found = ::FindResourceW(nullptr, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  const auto* bytes = static_cast<const char*>(::LockResource(loaded));
  return std::string(bytes, ::SizeofResource(nullptr, found));
}

// The ANSI code page the system is set to, as the registry holds it.
UINT SystemAnsiCodePage() {
  wchar_t value[16] = {};
  DWORD size = sizeof(value);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage",
                     L"ACP", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return 0;
  }
  return static_cast<UINT>(std::wcstoul(value, nullptr, 10));
}

TEST(ProgramResources, TheManifestAsksForTheCurrentControlsAndDpiButKeepsTheCodePage) {
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm<"), std::string::npos);
  // The passwords' code page follows the process's ANSI one: a manifest must not change it.
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
  EXPECT_EQ(::GetACP(), SystemAnsiCodePage());
}

TEST(ProgramResources, TheIconTheLogoAndTheVersion) {
  HINSTANCE self = ::GetModuleHandleW(nullptr);
  EXPECT_NE(::LoadImageW(self, L"MAINICON", IMAGE_ICON, 32, 32, 0), nullptr);
  auto* logo =
      static_cast<HBITMAP>(::LoadImageW(self, L"LOGO", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(logo, nullptr);
  BITMAP size{};
  ::GetObjectW(logo, sizeof(size), &size);
  EXPECT_EQ(size.bmWidth, 348);
  EXPECT_EQ(size.bmHeight, 139);
  ::DeleteObject(logo);

  const std::string version = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
  ASSERT_FALSE(version.empty());
  const std::wstring expected = L"ProductVersion";
  const std::wstring text(reinterpret_cast<const wchar_t*>(version.data()), version.size() / 2);
  const auto at = text.find(expected);
  ASSERT_NE(at, std::wstring::npos);
  // The value follows its key, aligned to four bytes.
  const auto value = text.find(KELVANE_VERSION_W, at);
  EXPECT_NE(value, std::wstring::npos);
}

}  // namespace
