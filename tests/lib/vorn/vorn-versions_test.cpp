/*
 * Checks how a Store keeps its values in a folder, one file per value, each a raw little-endian
 * image. The tests cover the values held when the folder is empty, the exact bytes written and
 * their reading by a second store, images refused without touching the value, and a failed write
 * that leaves the old file. Each of these works in its own Temp_Dir, so no file passes from one to
 * another. The last test needs no files and splits a local time into a date and its seconds.
 */
#include "lib/vorn/vorn-versions.hpp"

#include <gtest/gtest.h>

#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Vorn::Versions;
using vorn_test::Get_File;
using vorn_test::Put_File;
using vorn_test::Temp_Dir;

// Takes ints so that a list can mix values such as 0xE9 with characters such as 'A'; the cast
// turns each into one byte. Zero bytes stay in the string, where a plain literal converted to
// std::string would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(VornVersions, ValuesWithoutFilesAreTheInitialOnes) {
  Temp_Dir dir;
  Store store(dir.Path());
  store.Version = {1, 1, 1, 'c'};
  store.Read_Version();  // no file: memory untouched
  EXPECT_EQ(store.Version, (Version_Type{1, 1, 1, 'c'}));
  Store fresh(dir.Path());
  EXPECT_EQ(fresh.Version, (Version_Type{3, 6, 14, 'r'}));
  EXPECT_FALSE(fresh.New_Action);
  EXPECT_FALSE(fresh.New_Description);
  EXPECT_TRUE(fresh.New_Version);
  EXPECT_EQ(fresh.Start_Date, Date_Type{});
  // Neither building a store nor reading a missing file may create one.
  EXPECT_TRUE(vorn_test::Names_In(dir.Path()).empty());
}

TEST(VornVersions, WritesExactImagesInNamedFiles) {
  Temp_Dir dir;
  Store store(dir.Path());
  store.Start_Date = {2025, 3, 4, std::chrono::seconds(1)};
  store.Shared_Timer = {{2025, 3, 4, std::chrono::nanoseconds(5)}, true};
  store.Shared_Alarm.Armed = true;
  store.Date_Locked = true;
  store.Write_Version();
  store.Write_Start_Date();
  store.Write_Shared_Timer();
  store.Write_Shared_Alarm();
  store.Write_Date_Locked();

  // Three four-byte numbers, low byte first, then the release letter: 0x0E is 14 and 0x72 is 'r',
  // the initial version, since the test never sets another.
  EXPECT_EQ(Get_File(dir / "vorn.versions.version"),
            Bytes({3, 0, 0, 0, 6, 0, 0, 0, 0x0E, 0, 0, 0, 0x72}));
  // The year is 0x07E9, 2025. After the 12 bytes of the day come eight bytes of nanoseconds:
  // 0x3B9ACA00 is 1,000,000,000, the one second set above.
  EXPECT_EQ(Get_File(dir / "vorn.versions.start_date"),
            Bytes({0xE9, 0x07, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0}));
  const std::string timer = Get_File(dir / "vorn.versions.shared_timer");
  ASSERT_EQ(timer.size(), 21u);
  // Skips the 12 bytes of the day; what is left is the eight-byte count, 5 ns, and the flag, 21
  // bytes in all.
  EXPECT_EQ(timer.substr(12), Bytes({5, 0, 0, 0, 0, 0, 0, 0, 1}));
  const std::string alarm = Get_File(dir / "vorn.versions.shared_alarm");
  ASSERT_EQ(alarm.size(), 41u);
  EXPECT_EQ(alarm.substr(0, 4), Bytes({0x6D, 0x07, 0, 0}));  // 1901
  EXPECT_EQ(alarm.back(), 1);
  EXPECT_EQ(Get_File(dir / "vorn.versions.date_locked"), Bytes({1}));

  // A second store on the same folder, so the values compared below come from the files and not
  // from the first store's memory.
  Store other(dir.Path());
  other.Read_Start_Date();
  other.Read_Shared_Timer();
  other.Read_Shared_Alarm();
  other.Read_Date_Locked();
  EXPECT_EQ(other.Start_Date, store.Start_Date);
  EXPECT_EQ(other.Shared_Timer, store.Shared_Timer);
  EXPECT_EQ(other.Shared_Alarm, store.Shared_Alarm);
  EXPECT_TRUE(other.Date_Locked);
}

TEST(VornVersions, BadImagesFailToReadAndLeaveTheValue) {
  // A valid day without its seconds: a prefix for the date cases, and by itself an image that ends
  // too early.
  const std::string day = Bytes({0xE9, 0x07, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  auto ns = [](std::int64_t v) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    // True when the bytes run out before the value is complete; false when the image is whole but
    // holds a value out of range, such as 0x016F, 367, as the minor number.
    bool end_error;
  } cases[] = {
      {"seconds 86399.5", "vorn.versions.start_date", day + ns(86'399'500'000'000LL), false},
      {"month 13", "vorn.versions.start_date",
       Bytes({0xE9, 0x07, 0, 0, 13, 0, 0, 0, 1, 0, 0, 0}) + ns(0), false},
      {"short date", "vorn.versions.start_date", day, true},
      {"release out of range", "vorn.versions.version",
       Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'A'}), false},
      {"minor 367", "vorn.versions.version", Bytes({1, 0, 0, 0, 0x6F, 1, 0, 0, 3, 0, 0, 0, 'a'}),
       false},
      {"short version", "vorn.versions.version", Bytes({1, 0, 0, 0, 2, 0}), true},
      {"boolean 2", "vorn.versions.new_action", Bytes({2}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_Dir dir;
    Put_File(dir / c.file, c.bytes);
    Store store(dir.Path());
    // Reads all three values although a case supplies one file: the missing ones are skipped, so
    // the error can come only from the case's own image.
    auto read = [&] {
      store.Read_Start_Date();
      store.Read_Version();
      store.Read_New_Action();
    };
    if (c.end_error) EXPECT_THROW(read(), platform::End_Error);
    else EXPECT_THROW(read(), platform::Constraint_Error);
    EXPECT_EQ(store.Version, Initial_Version);
    EXPECT_EQ(store.Start_Date, Date_Type{});
    EXPECT_FALSE(store.New_Action);
  }

  Temp_Dir dir;  // the last second of the day still reads
  Put_File(dir / "vorn.versions.start_date", day + ns(86'399'000'000'000LL));
  Store store(dir.Path());
  store.Read_Start_Date();
  EXPECT_EQ(store.Start_Date.Seconds, std::chrono::seconds(86399));
}

TEST(VornVersions, FailedWriteKeepsThePreviousFile) {
  Temp_Dir dir;
  Store store(dir.Path());
  store.Write_Version();
  const std::string before = Get_File(dir / "vorn.versions.version");
  // Differs from the stored version, so a write that got through would show in the bytes.
  store.Version = {2025, 1, 1, 'a'};
  platform::Failing_File_System failing(5);
  {
    platform::Scoped_File_System scoped(failing);
    EXPECT_THROW(store.Write_Version(), platform::Error);
  }
  EXPECT_EQ(Get_File(dir / "vorn.versions.version"), before);
  // One name means that the failed write left no partial or temporary file beside the old one.
  EXPECT_EQ(vorn_test::Names_In(dir.Path()).size(), 1u);
}

TEST(VornVersions, DateOfSplitsLocalTime) {
  // Fixes the zone so that the result does not depend on the machine; tzset makes the C library
  // take up the new value. 3661 seconds is 01:01:01.
  setenv("TZ", "UTC", 1);
  tzset();
  const platform::Time t = platform::Time::Of_Local(2025, 6, 7, std::chrono::seconds(3661));
  EXPECT_EQ(Date_Of(t), (Date_Type{2025, 6, 7, std::chrono::seconds(3661)}));
}

}  // namespace
