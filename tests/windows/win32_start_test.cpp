// What the Win32 back end does for a start with files: files dropped on a window, which the
// system hands to the nearest window that takes them, and one program per session, heard through
// a window of its own.

// clang-format off
#include "forms/win32/native.h"
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/single_instance.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

using forms::win32::Wide;

// What Explorer hands over for a drop of `paths`: the list of names, each ended by a zero, and
// one more zero.
HGLOBAL DroppedFiles(const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) list += Wide(path) + L'\0';
  list += L'\0';
  HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return memory;
}

void Drop(const forms::TForm* form, const std::vector<std::string>& paths) {
  ::SendMessageW(form->Handle().hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DroppedFiles(paths)),
                 0);
}

bool TakesDrops(const forms::TControl* control) {
  return (::GetWindowLongPtrW(control->Handle().hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

TEST(Win32Drops, AFormTakesTheFilesDroppedOnItsControlsThatTakeNone) {
  forms::TForm form("Scratch");
  auto* button = new forms::TButton(&form, "Button", "Button");
  auto* box = new forms::TEdit(&form, "Box", "Box");
  box->SetAcceptFileDrops(true);
  // The system gives a drop to the window under the mouse, or else to its nearest ancestor that
  // takes drops.
  EXPECT_TRUE(TakesDrops(&form));
  EXPECT_FALSE(TakesDrops(button));
  EXPECT_TRUE(TakesDrops(box));
  Drop(&form, {"C:\\a.txt"});  // no handler: nothing, and the drop is let go of
  std::vector<std::vector<std::string>> dropped;
  form.OnDropFiles = [&](forms::TObject* sender, const std::vector<std::string>& files) {
    EXPECT_EQ(sender, &form);
    dropped.push_back(files);
  };
  const std::vector<std::string> files{"C:\\d\xC3\xA9j\xC3\xA0\\f.txt", "Z:\\tmp\\b.age"};
  Drop(&form, files);
  EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>{files}));
  EXPECT_EQ(box->Text(), "");
}

TEST_F(WindowsTest, AFileDroppedOnAWindowOpensAsAStartWithItWould) {
  WriteBytes(dir / "a.enc", std::vector<std::uint8_t>(10, 'x'));
  Form1->About2->Click();
  Drop(Form3, {dir / "a.enc"});
  EXPECT_TRUE(Form1->Button9->Visible());
  EXPECT_EQ(Form1->Edit1->Text(), dir / "a.enc");
  EXPECT_EQ(Form1->Edit2->Text(), dir / "a");
  EXPECT_EQ(Form1->ActiveControl(), Form1->Edit4);
  EXPECT_TRUE(messages.empty());
}

TEST(Win32SingleInstance, TheFirstHoldsTheNameInTheSessionAndHearsTheLaterStarts) {
  const std::string name = "kelvane-test-" + std::to_string(::GetCurrentProcessId());
  {
    forms::TSingleInstance running(name);
    std::vector<std::vector<std::string>> heard;
    running.OnMessage = [&](const std::vector<std::string>& message) { heard.push_back(message); };
    ASSERT_TRUE(running.Claim());
    EXPECT_TRUE(running.Claim());
    forms::TSingleInstance later(name);
    EXPECT_FALSE(later.Claim());
    const std::vector<std::string> message{"C:\\Users\\u", "--strong", "d\xC3\xA9j\xC3\xA0.age",
                                           ""};
    EXPECT_TRUE(later.Send(message));
    EXPECT_TRUE(later.Send({"C:\\"}));
    EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{message, {"C:\\"}}));
  }
  // Gone, it holds the name no more, and nobody hears.
  EXPECT_TRUE(forms::TSingleInstance(name).Claim());
  EXPECT_FALSE(forms::TSingleInstance(name + "-other").Send({"C:\\"}));
}

}  // namespace
}  // namespace kelvane::testing
