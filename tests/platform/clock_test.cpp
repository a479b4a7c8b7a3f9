// The clock is read through the seam: a key is dated by it in UTC, and a run that cannot read it
// fails before it changes anything.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "age/age_runs.h"
#include "burn/burner.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

TEST(Clock, TheSystemsClockTellsTheDateAndTimeInUtc) {
  using namespace std::chrono;
  // Rounding down before and up after allows for the milliseconds that the rebuilt time leaves
  // out: a clock at 10.7 s reads as 10, which lies between 10 and 11.
  const sys_seconds before = floor<seconds>(system_clock::now());
  const DateTime now = SystemUtcDateTime();
  const sys_seconds after = ceil<seconds>(system_clock::now());
  // sys_days counts in UTC, so a local time returned by mistake would miss the bracket by the
  // zone's offset.
  const sys_seconds read = sys_days(year(now.Year) / month(static_cast<unsigned>(now.Month)) /
                                    day(static_cast<unsigned>(now.Day))) +
                           hours(now.Time.Hour) + minutes(now.Time.Minute) +
                           seconds(now.Time.Second);
  EXPECT_LE(before, read);
  EXPECT_LE(read, after);
  EXPECT_GE(now.Time.Millisecond, 0);
  EXPECT_LT(now.Time.Millisecond, 1000);
}

// Milliseconds are cut off, not rounded: 23:59:07.999 stays at second 07. The cases also take in a
// leap day, the padding of zeros, and 03:14:08 on 2038-01-19, the first second that a signed
// 32-bit count from 1970 cannot hold.
TEST(Clock, AKeyIsDatedByTheClockToTheSecond) {
  const struct {
    DateTime now;
    const char* created;
  } cases[] = {
      {{2024, 2, 29, {23, 59, 7, 999}}, "# created: 2024-02-29T23:59:07Z"},
      {{1999, 12, 31, {0, 0, 0, 0}}, "# created: 1999-12-31T00:00:00Z"},
      {{2038, 1, 19, {3, 14, 8, 500}}, "# created: 2038-01-19T03:14:08Z"},
  };
  for (const auto& c : cases) {
    const testing::ScopedClock clock(c.now);
    std::string text;
    GenerateIdentity("", &text);
    // Only the first line is compared, as that is where the date stands.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.created);
  }
}

TEST(Clock, ARunThatCannotReadTheClockFailsAndChangesNothing) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> kept = testing::PatternBytes(1000);
  testing::WriteBytes("victim", kept);
  testing::RecordingWindow window;
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"burn",
       [&] {
         BurnRuns(window).Run({"victim", "1"});
       }},
      {"keygen", [] { GenerateIdentity("me.key", nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clock reads fail for as long as the hook is installed, while other operations return 0 and
    // go through, so the error can come only from the clock.
    const testing::ScopedFaults faults([](FileOp op, const std::string&) {
      return op == FileOp::Clock ? testing::IoFault.code : 0;
    });
    EXPECT_EQ(testing::ErrorOf(c.run), testing::IoFault.message);
    // The exact listing rules out a me.key or a temporary file left behind, not just damage to the
    // victim.
    EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(testing::ReadBytes("victim"), kept);
  }
  // Checked after both cases: the burn must fail before it makes its first call to the window.
  EXPECT_EQ(window.calls, std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvane
