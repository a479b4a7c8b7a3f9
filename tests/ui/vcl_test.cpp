#include <gtest/gtest.h>

#include <vector>

#include "forms/forms.h"
#include "forms/threads.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

TEST(DefaultErrorBox, TakesItsCaptionFromTheProgramFile) {
  EXPECT_EQ(vcl::Application()->Title(), "Kelvane");
}

// What a thread queues arrives on the main thread in its order, a Synchronize returns once its
// call has run there, and the end comes last.
TEST(Thread, CallsReachTheMainThreadInOrder) {
  std::vector<int> seen;
  const std::thread::id mainThread = std::this_thread::get_id();
  bool allOnMain = true;
  vcl::TThread* self = nullptr;
  vcl::TThread thread([&] {
    for (int i = 0; i < 100; ++i) {
      vcl::TThread::Queue(self, [&, i] {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        seen.push_back(i);
      });
    }
    int answered = 0;
    vcl::TThread::Synchronize(self, [&] { answered = static_cast<int>(seen.size()); });
    // The queued calls before it have run by then.
    if (answered != 100) seen.push_back(-1);
  });
  self = &thread;
  bool ended = false;
  thread.OnTerminate = [&](vcl::TObject*) {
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
    vcl::TThread* self = nullptr;
    vcl::TThread thread([&] { vcl::TThread::Queue(self, [&] { ran = true; }); });
    self = &thread;
    thread.Start();
    while (!thread.Finished()) std::this_thread::yield();
  }
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kelvane::testing
