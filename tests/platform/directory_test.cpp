/*
 * Tests the directory functions against a small real tree holding a file, a hidden file and a
 * subdirectory. The fixture builds that tree anew for each test and removes it afterwards. Since
 * the working directory belongs to the whole process, it is saved before a test and put back after
 * it, so that tests which change it do not affect others.
 */
#include "platform/directory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh temporary directory; the working directory is restored afterwards.
class Directory_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    // The process id and the test name keep runs that happen at the same time out of each other's
    // tree.
    root_ = fs::temp_directory_path() /
            ("platform-dir-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "sub");
    platform::Save_File(root_ / "a", "x");
    platform::Save_File(root_ / ".hidden", "x");
    // Resolves links in the temporary path, which must exist by now. Otherwise the path reported
    // by Current_Directory could differ in spelling from root_.
    root_ = fs::canonical(root_);
  }
  void TearDown() override {
    // Leaves the tree before deleting it, so the process is not left in a removed directory.
    fs::current_path(saved_);
    fs::remove_all(root_);
  }
  fs::path saved_, root_;
};

TEST_F(Directory_Test, EntryNamesListsEverything) {
  std::vector<std::string> names = platform::Entry_Names(root_.string());
  // A directory is read in no particular order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".hidden", "a", "sub"}));
  EXPECT_THROW(platform::Entry_Names((root_ / "missing").string()), platform::Directory_Error);
  EXPECT_THROW(platform::Entry_Names((root_ / "a").string()), platform::Directory_Error);
}

TEST_F(Directory_Test, IsDirectory) {
  EXPECT_TRUE(platform::Is_Directory(root_.string()));
  EXPECT_TRUE(platform::Is_Directory((root_ / "sub").string() + "/"));
  EXPECT_FALSE(platform::Is_Directory((root_ / "a").string()));
  EXPECT_FALSE(platform::Is_Directory((root_ / "missing").string()));
  EXPECT_FALSE(platform::Is_Directory(""));
}

// The identity that tells the directory a change made from another of the same name: it
// follows the directory through a rename, and a link is that directory only when followed.
TEST_F(Directory_Test, IdentityFollowsTheDirectoryAndNotItsName) {
  const auto sub = platform::Identity_Of_Directory(root_ / "sub", false);
  ASSERT_TRUE(sub.has_value());
  EXPECT_NE(platform::Identity_Of_Directory(root_, false), sub);
  fs::rename(root_ / "sub", root_ / "moved");
  EXPECT_EQ(platform::Identity_Of_Directory(root_ / "moved", false), sub);
  // The first directory still exists as "moved", so both are present at once and must have
  // different identities.
  fs::create_directory(root_ / "sub");
  EXPECT_NE(platform::Identity_Of_Directory(root_ / "sub", false), sub);
  fs::create_directory_symlink(root_ / "moved", root_ / "link");
  EXPECT_EQ(platform::Identity_Of_Directory(root_ / "link", true), sub);
  EXPECT_FALSE(platform::Identity_Of_Directory(root_ / "link", false).has_value());
  for (const bool follow : {false, true}) {
    EXPECT_FALSE(platform::Identity_Of_Directory(root_ / "a", follow).has_value());
    EXPECT_FALSE(platform::Identity_Of_Directory(root_ / "missing", follow).has_value());
  }
}

TEST_F(Directory_Test, CurrentDirectoryIsAbsoluteWithFinalSlash) {
  platform::Change_Directory(root_.string());
  EXPECT_EQ(platform::Current_Directory(), root_.string() + "/");
  platform::Change_Directory("sub");  // relative to the working directory
  EXPECT_EQ(platform::Current_Directory(), (root_ / "sub").string() + "/");
  // The root already ends in a slash, and no second one may be added.
  platform::Change_Directory("/");
  EXPECT_EQ(platform::Current_Directory(), "/");
}

TEST_F(Directory_Test, FailedChangeKeepsTheWorkingDirectory) {
  platform::Change_Directory(root_.string());
  for (const char* bad : {"missing", "a", ""})
    EXPECT_THROW(platform::Change_Directory(bad), platform::Directory_Error) << bad;
  EXPECT_EQ(platform::Current_Directory(), root_.string() + "/");
}

}  // namespace
