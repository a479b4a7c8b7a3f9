// Runs work on a thread of their own: the window keeps answering, shows progress, stops a run
// on Stop or on closing, and shows a run's boxes on its own thread in the run's order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "keystream/wipe.h"
#include "support/keystream_reference.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

// Holds a run at its writes to `path` (or its other calls of `op`) once `limit` of them have gone,
// until the test lets more go: the run stands still while the test looks at the window, with no
// sleeping on either side.
class WritePacer {
 public:
  explicit WritePacer(std::string path, FileOp op = FileOp::Write)
      : path_(std::move(path)), op_(op) {}
  ~WritePacer() { Release(); }

  SimpleFaultHook Hook() {
    return [this](FileOp op, const std::string& path) {
      if (op != op_ || path != path_) return 0;
      std::unique_lock lock(mutex_);
      ++arrived_;
      changed_.wait(lock, [this] { return released_ || written_ < limit_; });
      ++written_;
      return 0;
    };
  }
  void Allow(int writes) {
    std::lock_guard lock(mutex_);
    limit_ = writes;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  int Written() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  // Calls that came, held or not.
  int Arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }

 private:
  std::string path_;
  FileOp op_;
  int arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  int limit_ = 0;
  int written_ = 0;
  bool released_ = false;
};

class RunThreadTest : public WindowsTest {
 protected:
  // An encrypt of 16 MiB with three passes, held after `writes` of its output's blocks.
  void StartHeldEncrypt(int writes) {
    WriteBytes(dir / "plain.bin", PatternBytes(16 << 20));
    ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abcdefghi");
    pacer.Allow(writes);
    Click(Form1->Button6);
    ASSERT_TRUE(WaitFor([&] { return pacer.Written() == writes; }));
    ASSERT_TRUE(Form1->RunInProgress());
  }
  // Whatever of the input the working copy held (all of it, or none when stopped during its
  // set-up) is overwritten by the wipe pattern when it goes. (Windows deletes the copy as it is
  // closed; its wipe is the file layer's test there.)
  void ExpectWorkingCopyWipedAndNoOutput() {
#ifndef _WIN32
    ASSERT_TRUE(working.atRelease.has_value());
    const std::vector<std::uint8_t>& held = *working.atRelease;
    EXPECT_TRUE(held.empty() || held.size() == ((16u << 20) + 254) / 255 * 255) << held.size();
    const auto block = ReferenceKeystream(WipeSeed, 255);
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (held[i] != block[i % 255]) {
        ADD_FAILURE() << "byte " << i << " is no wipe pattern";
        break;
      }
    }
#endif
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"plain.bin"});
  }

  WritePacer pacer{dir / "sealed.bin"};
#ifndef _WIN32
  FileWatch working{WorkingCopyLabel()};
  ScopedFaults faults{Watching({&working}, pacer.Hook())};
#else
  ScopedFaults faults{pacer.Hook()};
#endif
  // Gone first: a test that ends early lets its run go and waits for it, before the hook it is
  // held in goes.
  struct Release {
    WritePacer& pacer;
    ~Release() {
      pacer.Release();
      EXPECT_TRUE(WaitFor([] { return !Form1->RunInProgress(); }));
    }
  } release{pacer};
};

TEST_F(RunThreadTest, ALongRunLeavesTheWindowAnsweringShowsProgressAndStopsOnStop) {
  StartHeldEncrypt(1500);  // about 3 MiB into the first pass

  // The window's own loop keeps turning while the run is held.
  int ticks = 0;
  forms::TTimer timer(nullptr, "Ticks");
  timer.SetInterval(10);
  timer.OnTimer = [&](forms::TObject*) { ++ticks; };
  timer.SetEnabled(true);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }, 10000));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Encrypting file...");
  EXPECT_FALSE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button7->Enabled());
  // From 0.3 s on, the bar beside the status text shows the share done.
  EXPECT_TRUE(WaitFor([] { return Form1->ProgressBar1->Visible(); }, 10000));
  EXPECT_GT(Form1->ProgressBar1->Position(), 0);
  EXPECT_LT(Form1->ProgressBar1->Position(), 100);

  // No other input meanwhile, but Help opens.
  Click(Form1->Button3);
  EXPECT_TRUE(Form1->Button6->Visible());
  EXPECT_TRUE(Form1->Edit1->ReadOnly());
  Type(Form1->Edit1, "x");
  EXPECT_EQ(Form1->Edit1->Text(), dir / "plain.bin");
  Form1->Help1->Click();
  EXPECT_TRUE(Form2->Showing());

  Click(Form1->Button7);
  pacer.Release();
  ASSERT_TRUE(RunEnds());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button9->Enabled());
  EXPECT_FALSE(Form1->Button7->Enabled());
  EXPECT_FALSE(Form1->ProgressBar1->Visible());
  // Stopped within a block: the first pass never finished.
  EXPECT_LT(pacer.Written(), 8192);
  ExpectWorkingCopyWipedAndNoOutput();
}

// A close the moment a run starts is for that run: it is not lost to the run's set-up.
TEST_F(RunThreadTest, ClosingRightAfterTheClickStillStops) {
  WriteBytes(dir / "plain.bin", PatternBytes(16 << 20));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abcdefghi");
  pacer.Release();
  EXPECT_TRUE(RunUntilQuit([] {
    Form1->Button6->Click();
    Form1->Close();
  }));
  EXPECT_TRUE(messages.empty());
  ExpectWorkingCopyWipedAndNoOutput();
}

// The close box, Exit and File > Exit end the program alike, during a run too.
enum class Ending { CloseBox, ExitButton, ExitMenu };

void EndTheProgram(Ending ending) {
  switch (ending) {
    case Ending::CloseBox:
      Form1->Close();
      break;
    case Ending::ExitButton:
      Form1->Button8->Click();
      break;
    case Ending::ExitMenu:
      Form1->About1->Click();
      break;
  }
}

constexpr Ending kEndings[] = {Ending::CloseBox, Ending::ExitButton, Ending::ExitMenu};

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
  const char* names[] = {"CloseBox", "ExitButton", "ExitMenu"};
  return names[static_cast<int>(info.param)];
}

class EndingAnEncrypt : public RunThreadTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingAnEncrypt, StopsItThenCloses) {
  StartHeldEncrypt(100);
  EXPECT_TRUE(RunUntilQuit([&] {
    EndTheProgram(GetParam());
    EXPECT_TRUE(Form1->Showing());  // not before the run has ended
    pacer.Release();
  }));
  EXPECT_FALSE(Form1->Showing());
  EXPECT_TRUE(messages.empty());
  ExpectWorkingCopyWipedAndNoOutput();
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingAnEncrypt, ::testing::ValuesIn(kEndings), EndingName);

// A Stop while a run copies its input, enabled by an earlier run that failed: the window is
// restored as any Stop restores it.
TEST_F(WindowsTest, AStopDuringTheSetUpRestoresTheWindow) {
  WriteBytes(dir / "plain.bin", PatternBytes(100000));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "missing/sealed.bin", "abc");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_TRUE(Form1->Button7->Enabled());

  // The input goes into the working copy by the kernel's copy on Linux, by writes on Windows.
#ifdef _WIN32
  WritePacer copy(WorkingCopyLabel(), FileOp::Write);
#else
  WritePacer copy(WorkingCopyLabel(), FileOp::Copy);
#endif
  ScopedFaults faults(copy.Hook());
  ChooseFilesAndPassword(Form1->Button2, "plain.bin", "opened.bin", "abc");
  Click(Form1->Button9);
  ASSERT_TRUE(WaitFor([&] { return copy.Arrived() == 1; }));
  Click(Form1->Button7);
  copy.Release();
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
  EXPECT_TRUE(Form1->Button6->Enabled());
  EXPECT_TRUE(Form1->Button9->Enabled());
  EXPECT_FALSE(Form1->Button7->Enabled());
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"plain.bin"});
}

// A burn of 1 MiB in four rounds, held after two of its writes.
class HeldBurnTest : public WindowsTest {
 protected:
  void StartHeldBurn(SimpleFaultHook more = nullptr) {
    WriteBytes(dir / "victim", PatternBytes(1 << 20));
    faults.emplace([hook = pacer.Hook(), more](FileOp op, const std::string& path) {
      const int fault = more ? more(op, path) : 0;
      return fault != 0 ? fault : hook(op, path);
    });
    Click(Form1->Button3);
    AnswerFileDialog(dir / "victim");
    Click(Form1->Button10);
    Form1->Edit6->SetText("3");
    pacer.Allow(2);
    Click(Form1->Button11);
    ASSERT_TRUE(WaitFor([&] { return pacer.Written() == 2; }));
    forms::Application()->ProcessMessages();  // what the run showed before its writes
  }
  // Closes the window the given way while the burn is held, then lets the burn go on; whether the
  // program ended by itself.
  bool CloseDuringTheBurn(Ending ending) {
    return RunUntilQuit([&] {
      EndTheProgram(ending);
      EXPECT_TRUE(Form1->Showing());
      EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Kelvane will close when the burn has finished");
      pacer.Release();
    });
  }

  WritePacer pacer{dir / "victim"};
  std::optional<ScopedFaults> faults;
  struct Release {
    WritePacer& pacer;
    ~Release() {
      pacer.Release();
      EXPECT_TRUE(WaitFor([] { return !Form1->RunInProgress(); }));
    }
  } release{pacer};
};

class EndingABurn : public HeldBurnTest, public ::testing::WithParamInterface<Ending> {};

// The burn cannot be stopped: the window waits for it, then goes without the success box, which
// nobody would be there to read.
TEST_P(EndingABurn, WaitsForItsEndAndClosesWithoutTheSuccessBox) {
  StartHeldBurn();
  // Its file and Browse take no input meanwhile, nor do the rounds, from the arrows or typing.
  EXPECT_FALSE(Form1->Edit3->Enabled());
  EXPECT_FALSE(Form1->Button10->Enabled());
  Form1->UpDown1->Click(forms::TUpDown::btNext);
  Type(Form1->Edit6, "0");
  EXPECT_EQ(Form1->Edit6->Text(), "3");

  EXPECT_TRUE(CloseDuringTheBurn(GetParam()));
  EXPECT_FALSE(Form1->Showing());
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingABurn, ::testing::ValuesIn(kEndings), EndingName);

// A burn that fails while the window waits to close still tells so before the window goes.
TEST_F(HeldBurnTest, ClosingDuringABurnThatFailsShowsItsBoxThenCloses) {
  // Access denied on Windows, an I/O error on Linux: a refusal on both. Every deletion, for
  // Windows tries the name again when its handle may not delete.
  StartHeldBurn([](FileOp op, const std::string&) { return op == FileOp::Delete ? 5 : 0; });
  EXPECT_TRUE(CloseDuringTheBurn(Ending::CloseBox));
  EXPECT_FALSE(Form1->Showing());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{
                          {forms::TMsgDlgType::mtError, "Error", "File could not be deleted"}}));
}

// A box that waits for an answer holds the run's thread: the progress bar neither stands beside it
// nor comes up behind it when its delay runs out meanwhile.
TEST_F(RunThreadTest, NoProgressBarBesideABoxThatWaitsForAnAnswer) {
  const auto* delay = dynamic_cast<const forms::TTimer*>(Form1->FindComponent("ProgressDelay"));
  ASSERT_NE(delay, nullptr);
  std::vector<std::string> besideBoxes;
  whileBoxShows = [&](const ShownMessage& box) {
    if (Form1->ProgressBar1->Visible()) besideBoxes.push_back(box.text + ": the bar shows");
    if (delay->Enabled()) besideBoxes.push_back(box.text + ": the bar's delay runs");
  };

  // A refusal at the start, while the delay runs.
  WriteBytes(dir / "plain.bin", PatternBytes(1000));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abc");
  Type(Form1->Edit5, "d");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtError);

  // The completion box of a run whose bar showed.
  messages.clear();
  WriteBytes(dir / "plain.bin", PatternBytes(16 << 20));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abc");
  pacer.Allow(1);
  Click(Form1->Button6);
  EXPECT_TRUE(WaitFor([] { return Form1->ProgressBar1->Visible(); }, 10000));
  pacer.Release();
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully Encrypted"}}));
  EXPECT_EQ(besideBoxes, std::vector<std::string>{});
  EXPECT_FALSE(Form1->ProgressBar1->Visible());
}

#ifndef _WIN32
// Where unnamed files are refused and the named working copy cannot be deleted (Linux: Windows
// deletes its working copy as it closes it): its box, then
// the completion box, each shown on the window's thread while the run waits.
TEST_F(WindowsTest, ARunsBoxesComeInItsOrder) {
  WriteBytes(dir / "plain.bin", PatternBytes(5000));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abc");
  const auto refuseDeletion = FailNth(FileOp::Delete, 1, EPERM);
  ScopedFaults faults([&](FileOp op, const std::string& path) {
    return RefuseUnnamed(op) + refuseDeletion(op, path);
  });
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(
      messages,
      (std::vector<ShownMessage>{
          {forms::TMsgDlgType::mtError, "Error",
           "Temporary storage file: encrypt.\xC3\xABnc, could not be deleted"},
          {forms::TMsgDlgType::mtInformation, "Information", "File successfully Encrypted"}}));
  EXPECT_EQ(Form1->StatusBar1->SimpleText(), "Done");
  EXPECT_TRUE(std::filesystem::exists(dir / "sealed.bin"));
}

#endif

}  // namespace
}  // namespace kelvane::testing

#ifdef KELVANE_CLI_PATH
namespace kelvane::testing {
namespace {

// The same request from the window and from the console: the same bytes.
TEST_F(WindowsTest, TheWindowAndTheConsoleWriteTheSameBytes) {
  WriteBytes(dir / "plain.bin", PatternBytes(300000));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "window.bin", "\xC3\xA9t\xC3\xA9-42");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  std::ofstream(dir / "password.txt", std::ios::binary) << "\xC3\xA9t\xC3\xA9-42\n";
  ASSERT_EQ(
      std::system(ConsoleCommand(KELVANE_CLI_PATH, "encrypt --password-stdin plain.bin console.bin",
                                 "password.txt")
                      .c_str()),
      0);
  const auto window = ReadBytes(dir / "window.bin");
  EXPECT_EQ(window.size(), 300000u);
  EXPECT_TRUE(window == ReadBytes(dir / "console.bin"));
  EXPECT_TRUE(window != ReadBytes(dir / "plain.bin"));
}

}  // namespace
}  // namespace kelvane::testing
#endif

namespace kelvane::testing {
namespace {

// A Stop clicked while no run goes (after a failed one) does not cut the next run short.
TEST_F(WindowsTest, AStopWhileIdleDoesNotShortenTheNextRun) {
  WriteBytes(dir / "plain.bin", PatternBytes(100000));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "no-such-folder/out", "abcdef");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  ASSERT_TRUE(Form1->Button7->Enabled());
  Click(Form1->Button7);
  messages.clear();
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abcdef");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  "File successfully Encrypted"}}));
  auto expected = PatternBytes(100000);
  for (const std::int32_t seed : {979899, 100101102}) expected = XorWith(expected, seed);
  EXPECT_TRUE(ReadBytes(dir / "sealed.bin") == expected);
}

// A window that goes mid-run asks its run to stop before it waits for the run's end: a run that
// ends only on a stop would keep it waiting for good otherwise. The run here gives up waiting for
// the stop after a while, so that the wrong order fails the test instead of hanging it.
TEST(WindowRunEnd, AWindowGoingMidRunAsksTheRunToStopBeforeWaitingForIt) {
  RunState state;
  std::atomic<bool> started = false;
  std::atomic<bool> stopSeen = false;
  auto run = std::make_unique<WindowRun>(nullptr, nullptr, state, WindowRun::Shown{});
  run->Start(
      [&](RunObserver&) {
        started = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (state.StopRequested == 0 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::yield();
        }
        stopSeen = state.StopRequested != 0;
      },
      [] { ADD_FAILURE() << "the end is handled for a window that is gone"; });
  ASSERT_TRUE(WaitFor([&] { return started.load(); }, 10000));
  run.reset();
  EXPECT_TRUE(stopSeen);
}

}  // namespace
}  // namespace kelvane::testing
