#include "platform/standard_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

// The wait before each read, and the holding back of the stop signals around it, go through the
// door: where the system refuses them, or a signal interrupts the wait, the read still gets the
// stream's bytes, and a stop asked before the wait still ends it.
TEST(StandardStreams, AWaitTheSystemRefusesOrInterruptsStillReads) {
  const struct {
    const char* name;
    FileOp op;
    int fault;
  } cases[] = {
      {"wait refused", FileOp::Wait, testing::IoFault.code},
      {"wait interrupted", FileOp::Wait, InterruptedCall},
      {"signals not held back", FileOp::Signals, testing::IoFault.code},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteBytes("input", {'a', 'b', 'c'});
    const testing::ScopedStandardInput input("input");
    int seen = 0;
    std::vector<char> read(8);
    std::size_t count = 0;
    {
      // Only the first such call fails: an interrupted wait is made again.
      const testing::ScopedFaults faults(
          [&](FileOp op, const std::string&) { return op == c.op && seen++ == 0 ? c.fault : 0; });
      count = ReadStandardInput(read.data(), read.size(), nullptr);
    }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(std::string(read.data(), count), "abc");

    const std::atomic<std::uint8_t> stop{1};
    const testing::ScopedFaults faults(
        [&](FileOp op, const std::string&) { return op == c.op ? c.fault : 0; });
    EXPECT_THROW(ReadStandardInput(read.data(), read.size(), &stop), StoppedWhileWaiting);
  }
}

}  // namespace
}  // namespace kelvane
