#include "forms/forms.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "forms/backend.h"
#include "forms/combo_box.h"
#include "forms/clipboard.h"
#include "forms/dialogs.h"
#include "forms/settings.h"
#include "forms/threads.h"
#include "ui/ui_fixture.h"

namespace kelvane::testing {
namespace {

TEST(DefaultErrorBox, TakesItsCaptionFromTheProgramFileNotTheFirstArgument) {
  EXPECT_EQ(forms::Application()->Title(), kProgramTitle);
}

TEST(DefaultErrorBox, TheCaptionIsTheNameUpToItsFirstDotWithTheRestLowered) {
  // The first letter is left as the file name has it.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Program Files\\Kelvane\\KELVANE.EXE", "Kelvane"},
      {"/usr/bin/kelvane", "kelvane"},
      {"C:\\bin\\kelVANE.exe", "kelvane"},
      {"D:\\tools/Other.v2.exe", "Other"},
      {"kelvane-cli.exe", "kelvane-cli"},
  };
  for (const auto& [path, title] : cases) {
    EXPECT_EQ(forms::backend::TitleFromProgramPath(path), title) << path;
  }
}

// What a thread queues arrives on the main thread in its order, a Synchronize returns once its
// call has run there, and the end comes last.
TEST(Thread, CallsReachTheMainThreadInOrder) {
  std::vector<int> seen;
  const std::thread::id mainThread = std::this_thread::get_id();
  bool allOnMain = true;
  forms::TThread* self = nullptr;
  forms::TThread thread([&] {
    for (int i = 0; i < 100; ++i) {
      forms::TThread::Queue(self, [&, i] {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        seen.push_back(i);
      });
    }
    int answered = 0;
    forms::TThread::Synchronize(self, [&] { answered = static_cast<int>(seen.size()); });
    // The queued calls before it have run by then.
    if (answered != 100) seen.push_back(-1);
  });
  self = &thread;
  bool ended = false;
  thread.OnTerminate = [&](forms::TObject*) {
    ended = true;
    seen.push_back(1000);
  };
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return ended; }, 10000));
  std::vector<int> expected;
  for (int i = 0; i < 100; ++i) expected.push_back(i);
  expected.push_back(1000);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(allOnMain);
}

TEST(Thread, CallsQueuedByAThreadThatIsGoneNeverRun) {
  bool ran = false;
  {
    forms::TThread* self = nullptr;
    forms::TThread thread([&] { forms::TThread::Queue(self, [&] { ran = true; }); });
    self = &thread;
    thread.Start();
    while (!thread.Finished()) std::this_thread::yield();
  }
  forms::Application()->ProcessMessages();
  EXPECT_FALSE(ran);
}

// A drop-down list's choice as the program makes it: OnChange once for each change, none for the
// same choice again; a place outside the items chooses none, and new items leave none chosen.
TEST(ComboBox, TheChoiceItsTextAndItsChanges) {
  forms::TForm form("ComboScratch");
  form.SetClientSize(300, 120);
  auto* box = new forms::TComboBox(&form, "Box", "Alphabet");
  box->SetBounds(16, 20, 150, 24);
  EXPECT_EQ((std::vector<int>{box->Left(), box->Top(), box->Width()}),
            (std::vector<int>{16, 20, 150}));
  int changes = 0;
  box->OnChange = [&](forms::TObject* sender) {
    EXPECT_EQ(sender, box);
    ++changes;
  };
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->Text(), "");
  const std::vector<forms::String> items = {"printable", "letters and digits", "caf\xC3\xA9"};
  box->SetItems(items);
  EXPECT_EQ(box->Items(), items);
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(changes, 0);

  const struct {
    int chosen;
    int index;
    forms::String text;
    int changes;
  } steps[] = {
      {2, 2, "caf\xC3\xA9", 1}, {2, 2, "caf\xC3\xA9", 1}, {0, 0, "printable", 2},
      {3, -1, "", 3},           {-1, -1, "", 3},          {1, 1, "letters and digits", 4},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.chosen);
    box->SetItemIndex(step.chosen);
    EXPECT_EQ(box->ItemIndex(), step.index);
    EXPECT_EQ(box->Text(), step.text);
    EXPECT_EQ(changes, step.changes);
  }
  // A disabled list keeps its choice, and the program may still change it.
  box->SetEnabled(false);
  box->SetItemIndex(0);
  EXPECT_EQ(box->Text(), "printable");
  EXPECT_EQ(changes, 5);
  box->SetItems({"digits"});
  EXPECT_EQ(box->Items(), std::vector<forms::String>{"digits"});
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(changes, 6);
}

// A save dialog takes a file that exists only once the question says yes; no shows the dialog
// again. Without the prompt, and for a new name, nothing is asked.
TEST_F(WindowsTest, TheSaveDialogAsksBeforeItTakesAFileThatExists) {
  WriteBytes(dir / "there.txt", {1});
  forms::TSaveDialog dialog(Form1, "SaveDialog");
  dialog.Title = "Save It";
  AnswerFileDialog(dir / "there.txt");
  AnswerQuestion(false);
  AnswerFileDialog(dir / "there.txt");
  AnswerQuestion(true);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, dir / "there.txt");
  EXPECT_EQ(questions,
            (std::vector<std::pair<String, String>>(
                2, {"Save It", "there.txt already exists.\nDo you want to replace it?"})));
  // Shown again, it starts at the name it was last given.
  EXPECT_EQ(dialogStartFiles, (std::vector<String>{"", dir / "there.txt"}));

  questions.clear();
  AnswerFileDialog(dir / "new.txt");
  ASSERT_TRUE(dialog.Execute());
  dialog.OverwritePrompt = false;
  AnswerFileDialog(dir / "there.txt");
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, dir / "there.txt");
  AnswerFileDialog(std::nullopt);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, dir / "there.txt");
  EXPECT_TRUE(questions.empty());
}

// An open dialog that takes several files gives them all; one that does not, the first only.
TEST_F(WindowsTest, AnOpenDialogTakesSeveralFilesOnlyWhenItMaySelectSeveral) {
  forms::TOpenDialog dialog(Form1, "OpenDialog");
  for (const bool several : {true, false}) {
    SCOPED_TRACE(several);
    dialog.MultiSelect = several;
    AnswerFilesDialog({dir / "a.txt", dir / "b.txt"});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, dir / "a.txt");
    const std::vector<String> expected = several ? std::vector<String>{dir / "a.txt", dir / "b.txt"}
                                                 : std::vector<String>{dir / "a.txt"};
    EXPECT_EQ(dialog.Files, expected);
  }
}

// Settings read back what was written, in the test's own place, and go on Clear.
TEST_F(WindowsTest, SettingsAreReadBackUntilCleared) {
  forms::TSettings settings("Kelvane forms test");
  EXPECT_EQ(settings.ReadString("Some/Key"), std::nullopt);
  settings.WriteString("Some/Key", "C:\\\xc3\xa9t\xc3\xa9 files\\key.txt");
  settings.WriteString("Other", "");
  EXPECT_EQ(forms::TSettings("Kelvane forms test").ReadString("Some/Key"),
            std::optional<String>("C:\\\xc3\xa9t\xc3\xa9 files\\key.txt"));
  EXPECT_EQ(settings.ReadString("Other"), std::optional<String>(""));
  EXPECT_EQ(forms::TSettings("Another program").ReadString("Some/Key"), std::nullopt);
  settings.Clear();
  EXPECT_EQ(settings.ReadString("Some/Key"), std::nullopt);
}

TEST_F(WindowsTest, TheClipboardHoldsTheTextSetLast) {
  forms::SetClipboardText("age1first");
  forms::SetClipboardText("ssh-ed25519 AAAA \xe2\x82\xac");
  EXPECT_EQ(forms::ClipboardText(), "ssh-ed25519 AAAA \xe2\x82\xac");
}

TEST_F(WindowsTest, AMemoTakesTypingOnlyWhenNotReadOnly) {
  forms::TMemo memo(Form1, "Memo");
  EXPECT_TRUE(memo.ReadOnly());
  memo.SetReadOnly(false);
  EXPECT_FALSE(memo.ReadOnly());
  memo.SetLines({"one", "", "three"});
  EXPECT_EQ(memo.Lines(), (std::vector<String>{"one", "", "three"}));
  memo.SetReadOnly(true);
  EXPECT_TRUE(memo.ReadOnly());
}

}  // namespace
}  // namespace kelvane::testing
