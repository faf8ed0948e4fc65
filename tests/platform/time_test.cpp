/*
 * Checks time values counted in microseconds: built from local fields, UTC fields or text, split
 * back, shifted by durations, and read from a file or the system clock. Tests whose result depends
 * on local time create a Zone first and keep it in scope, because local fields, images and even
 * the accepted range follow the zone in force. Parts makes the input fields and Expect_Split
 * compares the fields that come out, so a value can be followed from fields to instant and back.
 */
#include "platform/time.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/zone.hpp"

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

using test_support::Zone;

// Checks nothing, so tests can also use it for fields that name no date; omitted arguments give
// midnight.
Time_Split Parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, std::int64_t us = 0) {
  Time_Split p;
  p.Year = y;
  p.Month = mo;
  p.Day = d;
  p.Hour = h;
  p.Minute = mi;
  p.Second = s;
  p.Microsecond = us;
  return p;
}

// Uses EXPECT rather than ASSERT, so one wrong field doesn't hide the others. Callers set a
// SCOPED_TRACE, since a failure here shows this helper's lines and not the case.
void Expect_Split(const Time_Split& s, int y, int mo, int d, int h, int mi, int sec,
                  std::int64_t us) {
  EXPECT_EQ(s.Year, y);
  EXPECT_EQ(s.Month, mo);
  EXPECT_EQ(s.Day, d);
  EXPECT_EQ(s.Hour, h);
  EXPECT_EQ(s.Minute, mi);
  EXPECT_EQ(s.Second, sec);
  EXPECT_EQ(s.Microsecond, us);
}

// The first and last instants of the range, in zones far on either side of UTC: images read
// back unchanged and one microsecond beyond either edge is refused.
TEST(Time, RangeEdgesInEveryZone) {
  // The sign in Etc names is inverted: Etc/GMT-14 is 14 hours ahead of UTC, Etc/GMT+12 is 12
  // behind. The range is bound to local years, so the microsecond count of each edge changes with
  // the zone.
  for (const char* tz : {"Europe/Paris", "UTC", "Etc/GMT-14", "Etc/GMT+12"}) {
    SCOPED_TRACE(tz);
    Zone zone(tz);
    const Time first = Time_Value("1901-01-01 00:00:00");
    EXPECT_EQ(Image(first), "1901-01-01 00:00:00");
    Expect_Split(first.Local(), 1901, 1, 1, 0, 0, 0, 0);
    EXPECT_THROW(Time::From_Microseconds(first.Microseconds() - 1), Constraint_Error);
    EXPECT_THROW(first - 1us, Constraint_Error);

    const Time last = Time::Of_Local(Parts(2399, 12, 31, 23, 59, 59, 999999));
    EXPECT_EQ(Image(last), "2399-12-31 23:59:59");
    // The image drops the fraction, so reading it back gives the start of that second, 999999
    // microseconds before last.
    EXPECT_EQ(Time_Value(Image(last)), last - 999999us);
    Expect_Split(last.Local(), 2399, 12, 31, 23, 59, 59, 999999);
    EXPECT_THROW(Time::From_Microseconds(last.Microseconds() + 1), Constraint_Error);
    EXPECT_THROW(last + 1us, Constraint_Error);
    // A full day of seconds means the next midnight, here 2400-01-01, which is out of range; on an
    // earlier day it is accepted.
    EXPECT_THROW(Time::Of_Local(2399, 12, 31, 86400s), Constraint_Error);
  }
}

TEST(Time, LeapYearsAndMonthLengths) {
  struct Case {
    int year;
    bool leap;
  };
  // Century years are leap only when divisible by 400: 2000 and 2400 are, 1900 and 2100 are not.
  // 1900 and 2400 also show that these calendar helpers work outside the range of Time.
  for (const Case c : {Case{1904, true}, Case{2000, true}, Case{2024, true}, Case{2400, true},
                       Case{1900, false}, Case{2100, false}, Case{2023, false}}) {
    EXPECT_EQ(Is_Leap_Year(c.year), c.leap) << c.year;
    EXPECT_EQ(Days_In_Month(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
  EXPECT_EQ(Days_In_Month(2023, 1), 31);
  EXPECT_EQ(Days_In_Month(2023, 4), 30);
  EXPECT_EQ(Days_In_Month(2023, 12), 31);
  EXPECT_THROW(Days_In_Month(2023, 0), Constraint_Error);
  EXPECT_THROW(Days_In_Month(2023, 13), Constraint_Error);
}

// Fields that name no date, and years outside the range, are refused by both builders.
TEST(Time, BuildingRefusesWhatIsNoDate) {
  Zone zone("Europe/Paris");
  // The year is judged on the fields as given: 1900-12-31 23:59:59 UTC was already 1901 on Paris
  // clocks, yet Of_UTC refuses it too.
  const Time_Split bad[] = {
      Parts(2023, 2, 29),          Parts(2100, 2, 29),          Parts(2024, 4, 31),
      Parts(2024, 13, 1),          Parts(2024, 0, 1),           Parts(2024, 1, 0),
      Parts(2024, 1, 1, 24),       Parts(2024, 1, 1, 0, 60),    Parts(2024, 1, 1, 0, 0, 60),
      Parts(2024, 1, 1, -1),       Parts(2024, 1, 1, 0, 0, 0, 1000000),
      Parts(1900, 12, 31, 23, 59, 59), Parts(2400, 1, 1),       Parts(2024, 1, 1, 0, 0, 0, -1)};
  for (const Time_Split& p : bad) {
    SCOPED_TRACE(::testing::Message() << p.Year << "-" << p.Month << "-" << p.Day << " "
                                      << p.Hour << ":" << p.Minute << ":" << p.Second);
    EXPECT_THROW(Time::Of_Local(p), Constraint_Error);
    EXPECT_THROW(Time::Of_UTC(p), Constraint_Error);
  }
  EXPECT_NO_THROW(Time::Of_Local(Parts(1904, 2, 29)));
  EXPECT_NO_THROW(Time::Of_Local(Parts(2000, 2, 29)));
  EXPECT_THROW(Time::Of_Local(2023, 2, 29), Constraint_Error);
  // A negative offset below one microsecond must be refused, not truncated to zero and taken as
  // midnight.
  EXPECT_THROW(Time::Of_Local(2023, 3, 1, -1ns), Constraint_Error);
  EXPECT_THROW(Time::Of_Local(2023, 3, 1, 86400s + 1us), Constraint_Error);
}

TEST(Time, ValueReadsOnlyTheImageLayout) {
  Zone zone("Europe/Paris");
  EXPECT_EQ(Time_Value("  2024-01-05 13:07:09 "), Time::Of_Local(Parts(2024, 1, 5, 13, 7, 9)));
  EXPECT_EQ(Time_Value("2024-01-05"), Time::Of_Local(Parts(2024, 1, 5)));
  // Some of these have the right length and separators, such as "+024-01-05" and the one ending in
  // "0x": each position must hold a digit, which a lenient number parser would not enforce.
  for (const char* text :
       {"", "2024-01-05 13:07", "2024-1-05 13:07:09", "2024-01-05T13:07:09", "2024/01/05",
        "2024-01-05 13:07:09.5", "2023-02-29 00:00:00", "2024-01-05 24:00:00",
        "2024-01-05 12:60:00", "1900-12-31 23:59:59", "2400-01-01 00:00:00", "+024-01-05",
        "2024-01-05 13:07:0x"}) {
    EXPECT_THROW(Time_Value(text), Constraint_Error) << '"' << text << '"';
  }
}

// The same instant splits to local fields that differ from the UTC ones by the zone's offset
// at that date, and each split builds back the same instant.
TEST(Time, LocalAndUtcDifferByTheZone) {
  struct Case {
    const char* tz;
    Time_Split utc;
    Time_Split local;
  };
  // The New York case of 2300 needs summer time applied far in the future: 12:00 becomes 08:00,
  // not 07:00. The last case is one microsecond before the epoch, a count of -1, so splitting must
  // round down to get 23:59:59.999999.
  const Case cases[] = {
      {"Europe/Paris", Parts(2024, 1, 5, 12, 7, 9, 256000), Parts(2024, 1, 5, 13, 7, 9, 256000)},
      {"Europe/Paris", Parts(2024, 7, 14, 22, 30, 0, 1), Parts(2024, 7, 15, 0, 30, 0, 1)},
      {"America/New_York", Parts(2024, 1, 1, 3, 0, 0, 0), Parts(2023, 12, 31, 22, 0, 0, 0)},
      {"America/New_York", Parts(2300, 7, 1, 12, 0, 0, 0), Parts(2300, 7, 1, 8, 0, 0, 0)},
      {"Etc/GMT-14", Parts(1969, 12, 31, 23, 59, 59, 999999), Parts(1970, 1, 1, 13, 59, 59, 999999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tz << " " << c.utc.Year << "-" << c.utc.Month);
    Zone zone(c.tz);
    const Time t = Time::Of_UTC(c.utc);
    const Time_Split l = t.Local();
    Expect_Split(l, c.local.Year, c.local.Month, c.local.Day, c.local.Hour, c.local.Minute,
                 c.local.Second, c.local.Microsecond);
    const Time_Split u = t.UTC();
    Expect_Split(u, c.utc.Year, c.utc.Month, c.utc.Day, c.utc.Hour, c.utc.Minute, c.utc.Second,
                 c.utc.Microsecond);
    // Works because no case falls in an hour that the clocks repeat; there the local fields alone
    // would name two instants.
    EXPECT_EQ(Time::Of_Local(l), t);
  }
}

// Wall times skipped when clocks go forward are read with the earlier offset; wall times seen
// twice when they go back are their first occurrence.
TEST(Time, DaylightSavingChanges) {
  Zone zone("Europe/Paris");
  // 2024-03-31: 02:00 CET becomes 03:00 CEST (01:00 UTC).
  const Time gap = Time::Of_Local(Parts(2024, 3, 31, 2, 30));
  // 02:30 at the earlier offset of +1 is 01:30 UTC, already past the change, so it shows as 03:30
  // at +2.
  EXPECT_EQ(gap, Time::Of_UTC(Parts(2024, 3, 31, 1, 30)));
  EXPECT_EQ(Image(gap), "2024-03-31 03:30:00");
  EXPECT_EQ(Time::Of_Local(2024, 3, 31, 2h + 30min), gap);
  // 2024-10-27: 03:00 CEST becomes 02:00 CET (01:00 UTC); 02:30 happens at 00:30 and 01:30 UTC.
  const Time first = Time::Of_Local(Parts(2024, 10, 27, 2, 30));
  EXPECT_EQ(first, Time::Of_UTC(Parts(2024, 10, 27, 0, 30)));
  const Time second = Time::Of_UTC(Parts(2024, 10, 27, 1, 30));
  EXPECT_EQ(Image(second), "2024-10-27 02:30:00");
  EXPECT_EQ(second - first, 1h);
  // The convenience form counts wall-clock seconds, not elapsed ones.
  EXPECT_EQ(Image(Time::Of_Local(2024, 3, 31, 12h)), "2024-03-31 12:00:00");
  // This day lasts 23 hours, so 86400 elapsed seconds would end at 01:00.
  EXPECT_EQ(Image(Time::Of_Local(2024, 3, 31, 86400s)), "2024-04-01 00:00:00");
}

TEST(Time, ArithmeticStaysInRange) {
  Zone zone("UTC");
  const Time t = Time::Of_UTC(Parts(2024, 1, 5, 13, 7, 9, 256000));
  EXPECT_EQ(t + 24h, Time::Of_UTC(Parts(2024, 1, 6, 13, 7, 9, 256000)));
  // The exact result is rounded down, not the duration: 256000 - 1.5 = 255998.5 gives 255998,
  // whereas cutting the duration to 1 first would give 255999.
  EXPECT_EQ(t - 1500ns, Time::Of_UTC(Parts(2024, 1, 5, 13, 7, 9, 255998)));
  EXPECT_EQ(t + 1500ns, Time::Of_UTC(Parts(2024, 1, 5, 13, 7, 9, 256001)));
  EXPECT_EQ(Time::Of_UTC(Parts(2024, 3, 1)) - Time::Of_UTC(Parts(2024, 2, 28)), 48h);
  // Five centuries do not fit a 64-bit nanosecond duration: refused, not wrapped around.
  const Time first = Time::Of_UTC(Parts(1901, 1, 1));
  const Time last = Time::Of_UTC(Parts(2399, 12, 31));
  EXPECT_THROW(last - first, Constraint_Error);
  EXPECT_THROW(first - last, Constraint_Error);
  // 289 years still fit, as 64-bit nanoseconds reach about 292.
  EXPECT_EQ(Time::Of_UTC(Parts(2190, 1, 1)) - Time::Of_UTC(Parts(1901, 1, 1)),
            std::chrono::hours(24) * (365 * 289 + 71));  // 72 leap days but 2100
}

TEST(Time, ModificationTimeOfAFile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("time_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "stamp.txt";
  Save_File(path, "x");
  const Time when = Time::Of_UTC(Parts(2031, 5, 6, 7, 8, 9, 123456));
  // UTIME_OMIT leaves the access time alone. The 789 nanoseconds beyond the microsecond must be
  // dropped for the result to equal when.
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(when.Microseconds() / 1000000), 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(Modification_Time(path.string()), when);
  EXPECT_THROW(Modification_Time((dir / "missing").string()), Constraint_Error);
  std::filesystem::remove_all(dir);
}

TEST(Time, ClockFollowsTheSystemClock) {
  // Floored to the resolution of Time; otherwise a clock read within the same microsecond could
  // seem earlier than before.
  const auto before = std::chrono::floor<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const Time now = Time::Clock();
  const auto after = std::chrono::system_clock::now().time_since_epoch();
  EXPECT_GE(now.Microseconds(), before.count());
  EXPECT_LE(std::chrono::microseconds(now.Microseconds()), after);
}

}  // namespace
}  // namespace platform

// The zone is far from UTC, so text wrongly read as local time would show in the hour. Unlike
// Time_Value, this reader refuses a date alone and surrounding spaces, and takes a fraction only
// when hundredths is set.
TEST(Time_UTC_Text, DataFileDatesReadBackInAnyZone) {
  test_support::Zone zone("America/Los_Angeles");
  struct Case {
    const char* text;
    bool hundredths;
    const char* image;  // empty: refused
  } cases[] = {
      {"2024-05-02 08:30:00", false, "2024-05-02 08:30:00"},
      {"2399-12-31 23:59:59", false, "2399-12-31 23:59:59"},
      {"1901-01-02 00:00:00", false, "1901-01-02 00:00:00"},
      {"2024-02-29 23:59:59.99", true, "2024-02-29 23:59:59"},
      {"2024-02-29 23:59:59.99", false, ""},
      {"2023-02-29 10:00:00", false, ""},
      {"2024-05-02", false, ""},
      {" 2024-05-02 08:30:00", false, ""},
      {"2024-05-02T08:30:00", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (*c.image == '\0') {
      EXPECT_THROW(platform::UTC_Time_Value(c.text, c.hundredths), platform::Constraint_Error);
    } else {
      platform::Time t = platform::UTC_Time_Value(c.text, c.hundredths);
      EXPECT_EQ(platform::UTC_Image(t), c.image);
      // The hour digits start at offset 11 and atoi stops at the colon, so "08:30:00" gives 8.
      EXPECT_EQ(t.UTC().Hour, std::atoi(c.text + 11));
    }
  }
  // The image has no fraction, so it is checked here: 50 hundredths are 500000 microseconds.
  EXPECT_EQ(platform::UTC_Time_Value("2024-01-01 00:00:00.50", true).Microseconds() % 1000000,
            500000);
}
