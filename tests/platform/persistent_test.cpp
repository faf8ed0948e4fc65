/*
 * Stores single values in files named after them and checks what survives a missing file, another
 * process, an interrupted write and damaged content. Set writes the value's binary image through
 * the current file system and Get reads it back and validates it, falling back to the initial
 * value only when no file exists. Each test gets its own temporary folder, so names can repeat
 * between tests.
 */
#include "platform/persistent.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Total = platform::Fixed<std::int64_t, 100, 2, -99999999, 99999999>;
using Small_Total = platform::Fixed<std::int32_t, 100, 2, -99999999, 99999999>;

class Persistent_Values : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "persistent_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Persistent_Values, MissingFileGivesTheInitialValue) {
  platform::Persistent<std::int32_t> count(dir_, "qod.shared.id_count", 42);
  EXPECT_EQ(count.Get(), 42);
  // Get must not create the file; it appears only with the first Set.
  EXPECT_FALSE(fs::exists(count.Path()));
  count.Set(7);
  EXPECT_EQ(count.Get(), 7);
  EXPECT_EQ(count.Path(), dir_ / "qod.shared.id_count");
}

TEST_F(Persistent_Values, FilesHoldTheBinaryImage) {
  platform::Persistent<Total> total(dir_, "q.shared.total_sum");
  total.Set(Total::Value("-12.50"));
  // The stored count is -1250, lowest byte first, in the eight bytes of std::int64_t. The
  // four-byte type below stores 1.00 as 100, or 0x64, in four.
  EXPECT_EQ(platform::Read_File(total.Path()),
            std::string("\x1E\xFB\xFF\xFF\xFF\xFF\xFF\xFF", 8));  // -1250
  platform::Persistent<Small_Total> small(dir_, "small");
  small.Set(Small_Total::Value("1.00"));
  EXPECT_EQ(platform::Read_File(small.Path()), std::string("\x64\0\0\0", 4));
  platform::Persistent<std::wstring> name(dir_, "vorn.versions.new_description");
  name.Set(L"\u00E9");
  // Eight bytes come before the single character, which takes two bytes rather than the size of
  // wchar_t.
  EXPECT_EQ(platform::Read_File(name.Path()), std::string("\1\0\0\0\1\0\0\0\xE9\0", 10));
  EXPECT_EQ(name.Get(), L"\u00E9");
}

TEST_F(Persistent_Values, AValueWrittenByOneProcessIsReadByAnother) {
  platform::Persistent<std::string> version(dir_, "vorn.versions.version", "none");
  platform::Persistent<Total> total(dir_, "q.shared.total_sum");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    // No exception may leave the child, or it would carry on as a second test run; failure is
    // passed to the parent as the exit status.
    try {
      version.Set("2024.3.1");
      total.Set(Total::Value("999.99"));
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  int status = 0;
  // Waiting comes first so that both writes are finished before the parent reads.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent built these objects before the child wrote, so Get has to look at the file and not
  // at something remembered from construction.
  EXPECT_EQ(version.Get(), "2024.3.1");
  EXPECT_EQ(total.Get().Image(), " 999.99");
}

TEST_F(Persistent_Values, AnInterruptedSetKeepsTheOldValue) {
  platform::Persistent<std::string> version(dir_, "vorn.versions.version");
  version.Set("old");
  // The text alone has 18 characters, so each budget runs out before the image is complete.
  for (std::size_t budget : {0, 4, 9}) {
    platform::Failing_File_System failing(budget);
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(version.Set("a much newer value"), platform::Io_Error);
    EXPECT_EQ(version.Get(), "old") << budget;
  }
}

TEST_F(Persistent_Values, DamagedFilesRaiseInsteadOfGivingAValue) {
  // Each refusal begins with the file's name.
  auto message = [](auto& value) {
    try {
      value.Get();
    } catch (const platform::Error& e) {
      return std::string(e.what());
    }
    // Reached when Get returns a value, so that the comparison fails with a readable word.
    return std::string("accepted");
  };
  platform::Persistent<std::int64_t> wide(dir_, "v64");
  platform::Save_File(wide.Path(), "abc");
  // Three bytes cannot fill the eight of std::int64_t: too short is End_Error, while the right
  // length with an impossible value is Constraint_Error.
  EXPECT_THROW(wide.Get(), platform::End_Error);
  EXPECT_EQ(message(wide), "v64: 3 bytes, the value's image is cut short");

  platform::Persistent<bool> flag(dir_, "q.balance.initialized");
  platform::Save_File(flag.Path(), "\x07");
  EXPECT_THROW(flag.Get(), platform::Constraint_Error);
  EXPECT_EQ(message(flag), "q.balance.initialized: not a value of its kind");

  platform::Persistent<Total> total(dir_, "q.shared.total_sum");  // a count beyond the range
  // The bytes are 2147483647, which fits the stored integer but exceeds the type's bound of
  // 99999999, so the range must be checked on reading too.
  platform::Save_File(total.Path(), std::string("\xFF\xFF\xFF\x7F\0\0\0\0", 8));
  EXPECT_THROW(total.Get(), platform::Constraint_Error);
  // rfind from position 0 tests for a prefix, leaving room for further detail after it.
  EXPECT_EQ(message(total).rfind("q.shared.total_sum: not a value of its kind", 0), 0u);

  platform::Persistent<std::string> text(dir_, "text");
  platform::Save_File(text.Path(), std::string("\1\0\0\0\xFF\xFF\0\0ab", 10));
  EXPECT_THROW(text.Get(), platform::Constraint_Error);

  // A folder of that name is no missing value.
  platform::Persistent<std::int32_t> folder(dir_, "vorn.versions.version");
  std::filesystem::create_directory(folder.Path());
  EXPECT_THROW(folder.Get(), platform::Io_Error);
  EXPECT_NE(message(folder).find("vorn.versions.version: Is a directory"), std::string::npos);
}

}  // namespace
