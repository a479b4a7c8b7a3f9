// The current folder is asked and changed through the seam: a chosen file's folder becomes the
// current one where the system allows, and a folder the system cannot tell still holds a run.
#include "platform/current_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cipher/cipher_runs.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::Utf8Path;

TEST(CurrentFolder, AChosenFilesFolderBecomesTheCurrentOneWhereTheSystemAllows) {
  testing::TempDir dir;
  const std::string unicode = "\xC3\xA9\xE2\x82\xAC\xE6\xBC\xA2";  // UTF-8 at the interface
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory(Utf8Path(unicode));
  const struct {
    std::string file;
    testing::SimpleFaultHook fault;
    std::string folder;  // where it ends, in the test's folder
  } cases[] = {
      {"sub/chosen.txt", nullptr, "sub"},
      {(dir.Path() / "sub" / "chosen.txt").string(), nullptr, "sub"},
      {unicode + "/chosen.txt", nullptr, unicode},
      {"sub/chosen.txt", testing::FailNth(FileOp::EnterFolder, 1, testing::AccessDenied.code), ""},
      {"gone/chosen.txt", nullptr, ""},
      {"chosen.txt", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The folder as the library names it once entered: under Wine, equivalent() does not tell
    // folders apart.
    std::filesystem::current_path(dir.Path() / Utf8Path(c.folder));
    const std::filesystem::path expected = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    {
      const testing::ScopedFaults faults(c.fault ? c.fault
                                                 : [](FileOp, const std::string&) { return 0; });
      EnterFolderOf(c.file);
    }
    EXPECT_EQ(std::filesystem::current_path(), expected);
    EXPECT_EQ(Utf8Path(CurrentFolder()), expected);
  }
}

// The working copy is named by its folder in messages; one the system cannot tell is named ".",
// and the run goes on there all the same.
TEST(CurrentFolder, AFolderTheSystemCannotTellIsNamedAsTheCurrentOne) {
  testing::TempDir dir;
  const std::string here = CurrentFolder();
  EXPECT_EQ(Utf8Path(here), std::filesystem::current_path());
  const struct {
    int fault;
    std::string label;
  } cases[] = {
      {0, "working copy in " + here},
      {testing::IoFault.code, "working copy in ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::WriteBytes("input", testing::PatternBytes(1000));
    std::filesystem::remove("output");
    std::vector<std::string> labels;
    testing::RecordingWindow window;
    RunState state;
    RunOutcome outcome{};
    {
      const testing::ScopedFaults faults([&](FileOp op, const std::string& path) {
        if (op == FileOp::CurrentFolder) return c.fault;
        if (path.starts_with(WorkingCopyLabelPrefix)) labels.push_back(path);
        return 0;
      });
      EXPECT_EQ(WorkingCopyLabel(), c.label);
      outcome =
          CipherRuns(window, state).Run({"input", "output", "abc", "abc", Direction::Encrypt});
    }
    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_TRUE(std::filesystem::exists("output"));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), c.label);
  }
}

}  // namespace
}  // namespace kelvane
