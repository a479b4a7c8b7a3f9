// The console's calls go through the seam as the files' do: a password read from standard input
// ends as the system has it, whether a call fails, is interrupted or moves one byte at a time.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/io_error.h"
#include "platform/standard_streams.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

// Each read is interrupted once before it is let through.
testing::SimpleFaultHook EveryReadInterruptedOnce() {
  return [interrupt = true](FileOp op, const std::string&) mutable {
    if (op != FileOp::Read) return 0;
    interrupt = !interrupt;
    return interrupt ? 0 : InterruptedCall;
  };
}

TEST(Console, APasswordOnStandardInputIsItsFirstLineOrTheSystemsError) {
  const struct {
    const char* name;
    std::string input;
    std::size_t longest;
    testing::SimpleFaultHook fault;
    std::optional<std::string> line;  // nothing where the error is expected
    std::string next;                 // the line read after it: nothing more was taken
  } cases[] = {
      {"a line", "secret\r\nnext\n", 64, nullptr, "secret", "next"},
      {"interrupted", "secret\nnext\n", 64, EveryReadInterruptedOnce(), "secret", "next"},
      {"longer than kept", "secret\nnext\n", 3, nullptr, "secr", "next"},
      {"no line end", "secret", 64, nullptr, "secret", ""},
      {"read fails", "secret\nnext\n", 64,
       testing::FailNth(FileOp::Read, 3, testing::IoFault.code, StandardInputName), std::nullopt,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteBytes("input", std::vector<std::uint8_t>(c.input.begin(), c.input.end()));
    const testing::ScopedStandardInput input("input");
    std::optional<std::string> line;
    int error = 0;
    {
      const testing::ScopedFaults faults(c.fault ? c.fault
                                                 : [](FileOp, const std::string&) { return 0; });
      try {
        line = ReadStandardInputLine(c.longest);
      } catch (const IoError& e) {
        error = e.Errno() != 0 ? e.Errno() : e.Code();
      }
    }
    EXPECT_EQ(line, c.line);
    if (!c.line) {
      EXPECT_EQ(error, testing::IoFault.code);
      continue;
    }
    EXPECT_EQ(ReadStandardInputLine(64), c.next);
  }
}

// The console front end then asks for the password on standard input instead.
TEST(Console, NoTerminalWhereTheSystemOpensNone) {
  std::vector<std::string> opened;
  const testing::ScopedFaults faults([&](FileOp op, const std::string& path) {
    if (op != FileOp::Open) return 0;
    opened.push_back(path);
    return testing::AccessDenied.code;
  });
  EXPECT_FALSE(Terminal::Open().has_value());
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace kelvane
