// What the Win32 back end does with the system's own controls that the windows' tests cannot see
// through the form library: keys, drops, the message box, the menu bar and where controls stand.
// Runs in the windows' test program, whose main makes the application.

// clang-format off
#include "forms/win32/native.h"
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/backend.h"
#include "forms/combo_box.h"
#include "forms/dialogs.h"
#include "forms/settings.h"
#include "ui/strong_format_window.h"
#include "ui_fixture.h"

namespace forms {
namespace {

using kelvane::testing::WaitFor;
using win32::ControlOf;

// A key as the keyboard sends it, through the message loop and its keyboard handling.
void PressKey(HWND target, WPARAM key) {
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  Application()->ProcessMessages();
}

HGLOBAL DroppedFile(const std::wstring& path) {
  HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(),
              (path.size() + 1) * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return memory;
}

using Names = std::vector<std::string>;

// The controls Tab visits in the form, once round from the first it reaches when the window opens.
Names TabChain(const TForm& form) {
  HWND window = form.Handle().hwnd;
  Names names;
  HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
  for (HWND hwnd = first; hwnd != nullptr && hwnd != window && names.size() < 40;) {
    const TControl* control = ControlOf(hwnd);
    names.push_back(control != nullptr ? control->Name() : "(no control)");
    hwnd = ::GetNextDlgTabItem(window, hwnd, FALSE);
    if (hwnd == first) break;
  }
  return names;
}

// The control whose window is at the top of the form's z-order.
const TControl* TopOf(const TForm& form) {
  return ControlOf(::GetWindow(form.Handle().hwnd, GW_CHILD));
}

class Win32Backend : public ::testing::Test {
 protected:
  Win32Backend() : form(std::make_unique<TForm>("Scratch")) {
    form->SetCaption("Scratch");
    form->SetPosition(40, 40);
    form->SetClientSize(400, 240);
  }
  ~Win32Backend() override {
    SetMessageHook(nullptr);
    form.reset();
    Application()->ProcessMessages();
  }
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(WaitFor([this] { return ::GetActiveWindow() == form->Handle().hwnd; }, 5000));
  }

  std::unique_ptr<TForm> form;
};

TEST_F(Win32Backend, ADroppedFileFillsTheBoxUnlessItIsReadOnly) {
  auto* box = new TEdit(form.get(), "Box", "Box");
  box->SetAcceptFileDrops(true);
  int changes = 0;
  box->OnChange = [&](TObject*) { ++changes; };
  ::SendMessageW(box->Handle().hwnd, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DroppedFile(L"C:\\d\u00e9j\u00e0\\f.txt")), 0);
  EXPECT_EQ(box->Text(), "C:\\d\xC3\xA9j\xC3\xA0\\f.txt");
  EXPECT_EQ(changes, 1);
  box->SetReadOnly(true);
  ::SendMessageW(box->Handle().hwnd, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DroppedFile(L"C:\\other.txt")), 0);
  EXPECT_EQ(box->Text(), "C:\\d\xC3\xA9j\xC3\xA0\\f.txt");
  EXPECT_EQ(changes, 1);
}

TEST_F(Win32Backend, TypingAndSettingTheTextEachRaiseOneChange) {
  auto* box = new TEdit(form.get(), "Box", "Box");
  int changes = 0;
  box->OnChange = [&](TObject*) { ++changes; };
  ::SendMessageW(box->Handle().hwnd, WM_CHAR, L'x', 1);
  EXPECT_EQ(box->Text(), "x");
  EXPECT_EQ(changes, 1);
  box->SetText("x");  // the same text: no change
  EXPECT_EQ(changes, 1);
  box->SetText("abc");
  EXPECT_EQ(changes, 2);
  // Far past the system's default limit of 30000 characters.
  box->SetText(std::string(40000, 'a'));
  EXPECT_EQ(box->Text().size(), 40000u);
}

// The system's drop-down list: the keys choose and tell it (CBN_SELCHANGE), the box stands as
// high as asked, with its list below it when dropped.
TEST_F(Win32Backend, ADropDownListChoosesByTheKeysAndStandsAsPlaced) {
  auto* box = new TComboBox(form.get(), "Box", "Alphabet");
  box->SetBounds(16, 20, 150, 24);
  box->SetItems({"printable", "digits", "custom"});
  box->SetItemIndex(0);
  int changes = 0;
  box->OnChange = [&](TObject*) { ++changes; };
  ShowForm();
  box->SetFocus();
  PressKey(box->Handle().hwnd, VK_DOWN);
  EXPECT_EQ(box->Text(), "digits");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box->Width(), 150);
  EXPECT_NEAR(box->Height(), 24, 2);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(box->Handle().hwnd, &info));
  ::SendMessageW(box->Handle().hwnd, CB_SHOWDROPDOWN, TRUE, 0);
  RECT list;
  ::GetWindowRect(info.hwndList, &list);
  EXPECT_GE(list.bottom - list.top, 3 * 13);  // the three items, not a sliver
  ::SendMessageW(box->Handle().hwnd, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(Win32Backend, TheCaretCountsCharactersNotUtf16Units) {
  auto* box = new TEdit(form.get(), "Box", "Box");
  box->SetText(
      "a\xF0\x9F\x98\x80"
      "b");  // a, U+1F600 (two UTF-16 units), b
  EXPECT_EQ(box->SelStart(), 3);
  box->SetSelStart(2);
  EXPECT_EQ(box->SelStart(), 2);
  DWORD start = 0;
  ::SendMessageW(box->Handle().hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  EXPECT_EQ(start, 3u);
}

TEST_F(Win32Backend, EnterPressesTheFocusedOrDefaultButtonButNotFromAMultiLineBox) {
  auto* box = new TEdit(form.get(), "Box", "Box");
  box->SetBounds(8, 8, 100, 24);
  auto* memo = new TMemo(form.get(), "Memo");
  memo->SetBounds(8, 40, 100, 60);
  auto* other = new TButton(form.get(), "Other", "Other");
  other->SetBounds(8, 110, 75, 25);
  auto* button = new TButton(form.get(), "Default", "OK");
  button->SetBounds(100, 110, 75, 25);
  int otherClicks = 0;
  int defaultClicks = 0;
  other->OnClick = [&](TObject*) { ++otherClicks; };
  button->OnClick = [&](TObject*) { ++defaultClicks; };
  form->SetDefaultButton(button);
  ShowForm();

  box->SetFocus();
  PressKey(box->Handle().hwnd, VK_RETURN);
  EXPECT_EQ(defaultClicks, 1);
  memo->SetFocus();
  PressKey(memo->Handle().hwnd, VK_RETURN);
  EXPECT_EQ(defaultClicks, 1);
  other->SetFocus();
  PressKey(other->Handle().hwnd, VK_RETURN);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(defaultClicks, 1);
  button->SetEnabled(false);
  box->SetFocus();
  PressKey(box->Handle().hwnd, VK_RETURN);
  EXPECT_EQ(defaultClicks, 1);

  // A memo that takes typing keeps Enter as a new line, and Tab goes on to the next control.
  memo->SetReadOnly(false);
  memo->SetFocus();
  PressKey(memo->Handle().hwnd, VK_RETURN);
  EXPECT_EQ(defaultClicks, 1);
  EXPECT_TRUE(memo->Focused());
  PressKey(memo->Handle().hwnd, VK_TAB);
  EXPECT_FALSE(memo->Focused());
  EXPECT_EQ(memo->Lines(), (std::vector<String>{"", ""}));
}

TEST_F(Win32Backend, TheArrowsAndTheArrowKeysStepTheUpDown) {
  auto* box = new TEdit(form.get(), "Box", "Box");
  box->SetBounds(8, 8, 40, 24);
  auto* arrows = new TUpDown(form.get(), "Arrows");
  arrows->SetBounds(48, 8, 17, 24);
  arrows->Min = 1;
  arrows->Max = 3;
  arrows->Position = 2;
  arrows->SetAssociate(box);
  box->SetText("2");
  ShowForm();

  box->SetFocus();
  PressKey(box->Handle().hwnd, VK_UP);
  EXPECT_EQ(box->Text(), "3");
  PressKey(box->Handle().hwnd, VK_UP);  // held at Max
  EXPECT_EQ(box->Text(), "3");
  // A click on the lower arrow, through the control's own notice.
  HWND hwnd = arrows->Handle().hwnd;
  ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 18));
  ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(8, 18));
  EXPECT_EQ(box->Text(), "2");
  PressKey(box->Handle().hwnd, VK_DOWN);
  PressKey(box->Handle().hwnd, VK_DOWN);
  EXPECT_EQ(box->Text(), "1");
}

TEST_F(Win32Backend, AProgressBarStandsAtItsStatusBarsRightEndAsTheWindowResizes) {
  auto* bar = new TStatusBar(form.get(), "Bar");
  bar->SetBounds(0, 221, 400, 19);
  bar->SetAlign(TAlign::alBottom);
  auto* progress = new TProgressBar(bar, "Progress");
  progress->SetBounds(0, 0, 150, 13);
  EXPECT_EQ(progress->Width(), 150);
  EXPECT_EQ(progress->Left() + progress->Width(), bar->ClientWidth() - 2);
  EXPECT_EQ(progress->Top(), (bar->ClientHeight() - 13) / 2);
  form->SetClientSize(500, 300);
  EXPECT_EQ(bar->Top(), 300 - 19);
  EXPECT_EQ(bar->Width(), 500);
  EXPECT_EQ(progress->Left() + progress->Width(), bar->ClientWidth() - 2);
}

TEST_F(Win32Backend, ALabelFitsItsTextAndTheClientAreaKeepsItsSizeUnderAMenu) {
  auto* label = new TLabel(form.get(), "Label", "ab");
  const int narrow = label->Width();
  label->SetCaption("a much longer caption");
  EXPECT_GT(label->Width(), narrow);
  const int normal = label->Height();
  label->SetFont({26, true, clGray});
  EXPECT_GT(label->Height(), normal);

  auto* menu = new TMainMenu(form.get(), "Menu");
  auto* file = new TMenuItem(menu, "File", "&File");
  menu->Add(file);
  form->SetMenu(menu);
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->ClientHeight(), 240);
}

TEST_F(Win32Backend, MenuItemsAddedAnyTimeReachTheBarAndTheirCommands) {
  auto* menu = new TMainMenu(form.get(), "Menu");
  auto* file = new TMenuItem(menu, "File", "&File");
  menu->Add(file);
  form->SetMenu(menu);
  auto* open = new TMenuItem(menu, "Open", "Open");
  auto* line = new TMenuItem(menu, "Line", "-");
  auto* quit = new TMenuItem(menu, "Quit", "Quit");
  file->Add(open);
  file->Add(line);
  file->Add(quit);
  auto* help = new TMenuItem(menu, "Help", "&Help");
  menu->Add(help);
  int quits = 0;
  int helps = 0;
  quit->OnClick = [&](TObject*) { ++quits; };
  help->OnClick = [&](TObject*) { ++helps; };

  HMENU bar = ::GetMenu(form->Handle().hwnd);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(::GetMenuItemCount(bar), 2);
  HMENU fileMenu = ::GetSubMenu(bar, 0);
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(::GetMenuItemCount(fileMenu), 3);
  EXPECT_EQ(::GetMenuState(fileMenu, 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  ::SendMessageW(form->Handle().hwnd, WM_COMMAND, ::GetMenuItemID(fileMenu, 2), 0);
  ::SendMessageW(form->Handle().hwnd, WM_COMMAND, ::GetMenuItemID(bar, 1), 0);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(helps, 1);
  delete open;
  EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(::GetMenu(form->Handle().hwnd), 0)), 2);
}

// The system's open dialog lists the dialog's filter alone, over every file; a dialog without one
// has no filter in its list of file types at all.
TEST_F(Win32Backend, TheOpenDialogShowsItsFilterOrNone) {
  ShowForm();
  const std::pair<String, std::vector<std::wstring>> cases[] = {{"*.*", {L"*.*"}}, {"", {}}};
  for (const auto& [filter, types] : cases) {
    SCOPED_TRACE(filter);
    TOpenDialog dialog(form.get(), "OpenDialog");
    dialog.Title = "Pick a file";
    dialog.Filter = filter;
    std::optional<std::vector<std::wstring>> listed;
    int ticks = 0;
    TTimer timer(nullptr, "Look");
    timer.SetInterval(50);
    timer.OnTimer = [&](TObject*) {
      HWND shown = ::FindWindowW(L"#32770", L"Pick a file");
      // Bounded: a dialog never seen is closed as the active window, to fail rather than hang.
      if (shown == nullptr && ++ticks < 400) return;
      timer.SetEnabled(false);
      if (shown == nullptr) {
        ::PostMessageW(::GetActiveWindow(), WM_CLOSE, 0, 0);
        return;
      }
      listed.emplace();
      HWND list = ::GetDlgItem(shown, cmb1);
      const LRESULT count = list != nullptr ? ::SendMessageW(list, CB_GETCOUNT, 0, 0) : 0;
      for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(::SendMessageW(list, CB_GETLBTEXTLEN, i, 0), L'\0');
        ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        listed->push_back(text);
      }
      ::PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
    };
    timer.SetEnabled(true);
    EXPECT_EQ(backend::ShowOpenDialog(dialog), std::nullopt);
    ASSERT_TRUE(listed.has_value()) << "no dialog seen";
    EXPECT_EQ(*listed, types);
  }
}

// Tab follows the windows' z-order: the first control of the order given goes to the top, the
// others after it in turn (a panel at the place of its first control), and those left out after
// them, whatever the order they were made in.
TEST_F(Win32Backend, TabTakesTheControlsInTheOrderGivenThenTheOthers) {
  new TButton(form.get(), "Unlisted", "Unlisted");
  auto* third = new TEdit(form.get(), "Third", "Third");
  auto* panel = new TPanel(form.get(), "Panel");
  auto* second = new TButton(panel, "Second", "Second");
  auto* first = new TButton(form.get(), "First", "First");
  form->SetTabOrder({first, second, third});
  EXPECT_EQ(TopOf(*form), first);
  EXPECT_EQ(TabChain(*form), (Names{"First", "Second", "Third", "Unlisted"}));
}

class ProgramWindows : public kelvane::testing::WindowsTest {};

// Each window's Tab order from the control that takes the focus when it opens, in each view of
// the main window (hidden and disabled controls are passed by).
TEST_F(ProgramWindows, TabTakesEachWindowsControlsInTheirOrder) {
  const Names column = {"Button1", "Button2", "Button3", "Button8"};
  const auto with = [](Names names, const Names& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
  };
  const Names boxes = {"Edit1", "Button4", "Edit2", "Button5", "Edit4", "Edit5"};
  EXPECT_EQ(TopOf(*Form1), Form1->Edit1);
  EXPECT_EQ(TabChain(*Form1), column);
  Form1->Button1->Click();
  EXPECT_EQ(TabChain(*Form1), with(with(boxes, {"Button6"}), column));
  Form1->Button2->Click();
  EXPECT_EQ(TabChain(*Form1), with(with(boxes, column), {"Button9"}));
  Form1->Button3->Click();
  EXPECT_EQ(TabChain(*Form1), with(column, {"Edit3", "Button10", "Edit6", "Button11"}));

  Form1->Help1->Click();
  Form1->About2->Click();
  EXPECT_EQ(TopOf(*Form2), Form2->Button1);
  EXPECT_EQ(TabChain(*Form2), (Names{"Button1", "Memo1"}));
  EXPECT_EQ(TabChain(*Form3), Names{});

  // The Strong Format window's boxes from top to bottom, each Browse after its box; Stop is
  // disabled until a run.
  Form1->StrongFormat1->Click();
  EXPECT_EQ(TopOf(*StrongFormatForm), StrongFormatForm->InputEdit);
  EXPECT_EQ(TabChain(*StrongFormatForm), (Names{"InputEdit",
                                                "InputBrowseButton",
                                                "OutputEdit",
                                                "OutputBrowseButton",
                                                "LegacyPasswordEdit",
                                                "CodePageEdit",
                                                "PassphraseEdit",
                                                "VerifyPassphraseEdit",
                                                "RecipientsMemo",
                                                "RecipientsFileEdit",
                                                "RecipientsFileBrowseButton",
                                                "IdentityEdit",
                                                "IdentityBrowseButton",
                                                "PublicKeyMemo",
                                                "CopyButton",
                                                "NewKeyPairButton",
                                                "BurnCheckBox",
                                                "ArmorCheckBox",
                                                "MoveButton",
                                                "EncryptButton",
                                                "DecryptButton"}));
}

TEST_F(Win32Backend, TheCloseBoxAsksFirst) {
  ShowForm();
  bool allow = false;
  int asked = 0;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asked;
    canClose = allow;
  };
  ::SendMessageW(form->Handle().hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form->Showing());
  allow = true;
  ::SendMessageW(form->Handle().hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->Showing());
}

// The box is modal: the program's windows are disabled while it shows, a thread's calls still
// reach the main thread, Escape closes it, and its text wraps at half the screen's width.
TEST_F(Win32Backend, TheMessageBoxIsModalAnsweredByEscapeAndKeepsThreadsAnswered) {
  TForm other("Other");
  other.SetPosition(500, 40);
  other.Show();
  ShowForm();
  bool formWasDisabled = false;
  bool otherWasDisabled = false;
  bool threadAnswered = false;
  std::wstring caption;
  RECT boxBounds{};
  TTimer timer(nullptr, "Answer");
  timer.SetInterval(50);
  timer.OnTimer = [&](TObject*) {
    HWND box = ::GetActiveWindow();
    if (box == nullptr || box == form->Handle().hwnd) return;
    timer.SetEnabled(false);
    formWasDisabled = !::IsWindowEnabled(form->Handle().hwnd);
    otherWasDisabled = !::IsWindowEnabled(other.Handle().hwnd);
    wchar_t text[64] = {};
    ::GetWindowTextW(box, text, 64);
    caption = text;
    ::GetWindowRect(box, &boxBounds);
    TThread thread([&] { TThread::Synchronize(nullptr, [&] { threadAnswered = true; }); });
    thread.Start();
    thread.WaitFor();
    // To the box's own loop, as the keyboard would.
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  };
  timer.SetEnabled(true);
  backend::ShowMessageBox(std::string(400, 'w') + " " + std::string(400, 'x'), TMsgDlgType::mtError,
                          "Box caption");
  EXPECT_EQ(caption, L"Box caption");
  EXPECT_TRUE(formWasDisabled);
  EXPECT_TRUE(otherWasDisabled);
  EXPECT_TRUE(::IsWindowEnabled(other.Handle().hwnd));
  EXPECT_TRUE(threadAnswered);
  EXPECT_TRUE(::IsWindowEnabled(form->Handle().hwnd));
  const int screen = ::GetSystemMetrics(SM_CXSCREEN);
  EXPECT_LE(boxBounds.right - boxBounds.left, screen / 2 + 120);
  // Centred on the screen.
  EXPECT_NEAR((boxBounds.left + boxBounds.right) / 2, screen / 2, 2);
}

// The question box: "No", the default, and "Yes"; Escape answers no. The secret box: its edit box
// shows no character typed, and OK gives what was typed.
TEST_F(Win32Backend, TheQuestionDefaultsToNoAndTheSecretBoxIsMasked) {
  ShowForm();
  struct Seen {
    std::vector<std::wstring> buttons;
    std::wstring defaultButton;
    bool masked = false;
  };
  const auto answer = [](Seen& seen, const std::function<void(HWND box)>& then) {
    auto* timer = new TTimer(nullptr, "Answer");
    timer->SetInterval(50);
    timer->OnTimer = [&seen, then, timer](TObject*) {
      HWND box = ::GetActiveWindow();
      if (box == nullptr ||
          (::GetDlgItem(box, IDOK) == nullptr && ::GetDlgItem(box, IDNO) == nullptr)) {
        return;
      }
      timer->SetEnabled(false);
      for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
           child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t type[32] = {};
        ::GetClassNameW(child, type, 32);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        if (std::wstring(type) == L"Edit") seen.masked = (style & ES_PASSWORD) != 0;
        if (std::wstring(type) != L"Button") continue;
        wchar_t text[32] = {};
        ::GetWindowTextW(child, text, 32);
        seen.buttons.push_back(text);
        if ((style & 0xF) == BS_DEFPUSHBUTTON) seen.defaultButton = text;
      }
      then(box);
    };
    timer->SetEnabled(true);
    return std::unique_ptr<TTimer>(timer);
  };
  Seen question;
  auto first = answer(question, [](HWND box) { ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_FALSE(backend::ShowQuestion("Replace it?", "Save"));
  EXPECT_EQ(question.buttons, (std::vector<std::wstring>{L"No", L"Yes"}));
  EXPECT_EQ(question.defaultButton, L"No");
  Seen yes;
  auto second = answer(yes, [](HWND box) { ::PostMessageW(box, WM_COMMAND, IDYES, 0); });
  EXPECT_TRUE(backend::ShowQuestion("Replace it?", "Save"));

  Seen secret;
  auto third = answer(secret, [](HWND box) {
    HWND edit = ::GetWindow(box, GW_CHILD);
    while (edit != nullptr && (::GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) == 0) {
      edit = ::GetWindow(edit, GW_HWNDNEXT);
    }
    ::SetWindowTextW(edit, L"key w\u00f6rds");
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(backend::ShowSecretBox("Strong Format", "The passphrase:"),
            std::optional<String>("key w\xc3\xb6rds"));
  EXPECT_TRUE(secret.masked);
  EXPECT_EQ(secret.buttons, (std::vector<std::wstring>{L"OK", L"Cancel"}));
  Seen cancelled;
  auto fourth = answer(cancelled, [](HWND box) { ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(backend::ShowSecretBox("Strong Format", "The passphrase:"), std::nullopt);
}

// Settings live under HKEY_CURRENT_USER\Software\<application>, or under the place a test gives;
// Clear leaves no key of them behind.
TEST_F(Win32Backend, SettingsAreRegistryValuesAndClearLeavesNoKey) {
  const auto opens = [](const wchar_t* key) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
      return false;
    ::RegCloseKey(opened);
    return true;
  };
  const String before = SettingsPlace();
  SetSettingsPlace("Software\\Kelvane backend test");
  TSettings settings("Program");
  settings.WriteString("Armor", "1");
  wchar_t value[8] = {};
  DWORD bytes = sizeof value;
  EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Kelvane backend test\\Program", L"Armor",
                           RRF_RT_REG_SZ, nullptr, value, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), L"1");
  settings.Clear();
  EXPECT_FALSE(opens(L"Software\\Kelvane backend test\\Program"));
  EXPECT_FALSE(opens(L"Software\\Kelvane backend test"));
  SetSettingsPlace(before);
}

}  // namespace
}  // namespace forms
