// A current folder deeper than the first answer's room is still told whole.
#include "platform/current_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace kelvane {
namespace {

TEST(CurrentFolder, ADeepFolderIsToldWhole) {
  testing::TempDir dir;
  const std::filesystem::path deep =
      dir.Path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
  std::filesystem::create_directories(deep);
  EnterFolderOf((deep / "chosen.txt").string());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), deep));
  EXPECT_EQ(CurrentFolder(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace kelvane
