/*
 * Checks the date formatting and calendar functions against literal tables, plus one sweep over a
 * long run of dates. Instants are built from UTC fields by Utc, or from local fields by Of_Local.
 * Where the result depends on the local zone, a Zone object is constructed first and stays in
 * scope during the conversion. Functions that take plain numbers are tested without a zone.
 * Arguments just outside a range are expected to throw Constraint_Error.
 */
#include "lib/grelm/grelm-date_handler.hpp"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "support/zone.hpp"

#include "platform/errors.hpp"

namespace Grelm::Date_Handler {
namespace {

using namespace std::chrono_literals;
using platform::Constraint_Error;
using platform::Duration;
using platform::Time;

using test_support::Zone;

// Builds an instant from UTC fields, so the expected local text follows from the zone offset
// alone. Microseconds come last and default to 0 because few cases need a fraction.
Time Utc(int y, int mo, int d, int h, int mi, int s, std::int64_t us = 0) {
  platform::Time_Split p;
  p.Year = y;
  p.Month = mo;
  p.Day = d;
  p.Hour = h;
  p.Minute = mi;
  p.Second = s;
  p.Microsecond = us;
  return Time::Of_UTC(p);
}

// Each row shifts the UTC fields by the zone offset and rounds the seconds to hundredths. 12:07
// UTC in January is 13:07 in Paris and 07:07 in New York. In July Paris is two hours ahead, so
// 22:00 on the 31st becomes midnight on 1 August. Halves round up: 4999 microseconds give .00,
// while 58 s and 5000 microseconds give 58.01.
TEST(Date_Handler, TimeImageIsLocal) {
  struct Case {
    const char* tz;
    int y, mo, d, h, mi, s;
    std::int64_t us;  // all fields in UTC
    const char* image;
  };
  const Case cases[] = {
      {"Europe/Paris", 2024, 1, 5, 12, 7, 9, 256000, "2024 Jan 05 13:07:09.26"},
      {"America/New_York", 2024, 1, 5, 12, 7, 9, 256000, "2024 Jan 05 07:07:09.26"},
      {"Europe/Paris", 2024, 7, 31, 22, 0, 0, 4999, "2024 Aug 01 00:00:00.00"},
      {"UTC", 1901, 1, 1, 0, 0, 0, 0, "1901 Jan 01 00:00:00.00"},
      {"UTC", 2399, 12, 31, 23, 59, 58, 5000, "2399 Dec 31 23:59:58.01"},
  };
  for (const Case& c : cases) {
    // The zone has to be in place before Time_Image runs, and its scope is one case, so the rows
    // cannot share a zone by accident.
    Zone zone(c.tz);
    EXPECT_EQ(Time_Image(Utc(c.y, c.mo, c.d, c.h, c.mi, c.s, c.us)), c.image) << c.tz;
  }
}

TEST(Date_Handler, SplitTimeUsesTheLocalCalendar) {
  Zone zone("Europe/Paris");
  // 23:30 UTC on 31 December is already the next year in Paris.
  const Time_Fields f = Split_Time(Utc(2023, 12, 31, 23, 30, 7, 500000));
  EXPECT_EQ(f.Year, 2024);
  EXPECT_EQ(f.Month, 1);
  EXPECT_EQ(f.Day, 1);
  EXPECT_EQ(f.Hour, 0);
  EXPECT_EQ(f.Minute, 30);
  // Seconds is a duration that carries the fraction: 7 s and 500000 microseconds make 7500 ms.
  EXPECT_EQ(f.Seconds, 7500ms);

  // 7199.5 s into the local day is 1 h (3600 s), 59 min (3540 s) and 59.5 s.
  const Time_Fields g = Split_Time(Time::Of_Local(2024, 2, 29, 7199500ms));
  EXPECT_EQ(g.Day, 29);
  EXPECT_EQ(g.Hour, 1);
  EXPECT_EQ(g.Minute, 59);
  EXPECT_EQ(g.Seconds, 59500ms);
}

// The fraction stays in the seconds without rounding, so the last nanosecond of the day is still
// 23:59. A full 86400 s is accepted and wraps to 0:00:00 rather than giving hour 24.
TEST(Date_Handler, SplitDaySeconds) {
  struct Case {
    Duration day_seconds;
    int hour;
    int minute;
    Duration seconds;
  };
  const Case cases[] = {
      {86399s + 999999999ns, 23, 59, 59s + 999999999ns},
      {0s, 0, 0, 0s},
      {7199500ms, 1, 59, 59500ms},
      {3600s, 1, 0, 0s},
      {86400s, 0, 0, 0s},
  };
  for (const Case& c : cases) {
    const Day_Fields f = Split_Day_Seconds(c.day_seconds);
    EXPECT_EQ(f.Hour, c.hour) << c.day_seconds.count();
    EXPECT_EQ(f.Minute, c.minute) << c.day_seconds.count();
    EXPECT_EQ(f.Seconds, c.seconds) << c.day_seconds.count();
  }
  // The accepted range is closed, 0 to 86400 s; one nanosecond beyond either end throws.
  EXPECT_THROW(Split_Day_Seconds(-1ns), Constraint_Error);
  EXPECT_THROW(Split_Day_Seconds(86400s + 1ns), Constraint_Error);
}

// aft is the number of digits after the point, and 0 drops the point as well. Halves round up:
// 9.995 gives 10.00 and 9.994 gives 9.99. Exactly 60 s prints as 00.00, but 59.999999999 s gets
// there only by rounding and prints as 60.000. Digits finer than a nanosecond are filled with
// zeros.
TEST(Date_Handler, SecondsImage) {
  struct Case {
    Duration seconds;
    bool zero_fill;
    int aft;
    std::string image;
  };
  const Case cases[] = {
      {9256ms, true, 2, "09.26"},
      {9256ms, false, 2, "9.26"},
      {9999ms, true, 2, "010.00"},  // the zero is decided before rounding
      {9995ms, false, 2, "10.00"},
      {9994ms, false, 2, "9.99"},
      {60s, true, 2, "00.00"},
      {59s + 999999999ns, false, 3, "60.000"},
      {5500ms, false, 0, "6"},
      {5500ms, true, 0, "06"},
      {5499ms, true, 0, "05"},
      {0s, false, 1, "0.0"},
      {1ns, true, 9, "00.000000001"},
      {12345678900ns, false, 12, "12.345678900000"},
      {42s, false, 255, "42." + std::string(255, '0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Seconds_Image(c.seconds, c.zero_fill, c.aft), c.image)
        << c.seconds.count() << "ns aft " << c.aft;
  }
  // aft may be 0 to 255; the last table row uses the upper end.
  EXPECT_THROW(Seconds_Image(1s, false, 256), Constraint_Error);
  EXPECT_THROW(Seconds_Image(1s, false, -1), Constraint_Error);
  EXPECT_THROW(Seconds_Image(-1ns, false, 2), Constraint_Error);
}

// The year of the century is the year modulo 100, so 1900 gives 00. The width given to Year_Image
// is a minimum: 24 is filled to four places, while 2024 at width 2 keeps its four digits.
TEST(Date_Handler, FieldImages) {
  EXPECT_EQ(Year_Of_Century_Image(2024, true), "24");
  EXPECT_EQ(Year_Of_Century_Image(2005, true), "05");
  EXPECT_EQ(Year_Of_Century_Image(2005, false), "5");
  EXPECT_EQ(Year_Of_Century_Image(1900, true), "00");
  EXPECT_EQ(Year_Image(999, true, 4), "0999");
  EXPECT_EQ(Year_Image(2024, false, 2), "2024");
  EXPECT_EQ(Year_Image(24, false, 4), "  24");
  EXPECT_THROW(Year_Image(2024, true, 256), Constraint_Error);
  EXPECT_EQ(Month_Number_Image(3, true), "03");
  EXPECT_EQ(Month_Number_Image(11, false), "11");
  EXPECT_EQ(Day_Number_Image(5, false), "5");
  EXPECT_EQ(Hour_24_Image(0, true), "00");
  EXPECT_EQ(Minute_Image(7, true), "07");
  EXPECT_EQ(Minute_Image(123, true), "123");  // not range checked, never cut
}

// Casing must also work on Latin-1 letters: UPPER turns byte E9 into C9, and MIXED leaves FB in
// the middle of a word in lower case.
TEST(Date_Handler, MonthNameImage) {
  struct Case {
    int month;
    Casing_Enum casing;
    const Month_Table* names;
    std::string image;
  };
  // The last name is split into two literals because a hex escape takes in every hex digit that
  // follows, and the c and e of "cembre" are hex digits.
  static constexpr Month_Table kFrench = {"janvier", "f\xE9vrier", "mars", "avril", "mai",
                                          "juin", "juillet", "ao\xFBt", "septembre",
                                          "octobre", "novembre", "d\xE9" "cembre"};
  const Case cases[] = {
      {3, Casing_Enum::LOWER, &Month_Names, "march"},
      {3, Casing_Enum::UPPER, &Month_Abbreviations, "MAR"},
      {9, Casing_Enum::MIXED, &Month_Names, "September"},
      {1, Casing_Enum::AS_IS, &Month_Abbreviations, "Jan"},
      {12, Casing_Enum::AS_IS, &Month_Names, "December"},
      {2, Casing_Enum::UPPER, &kFrench, "F\xC9VRIER"},
      {8, Casing_Enum::MIXED, &kFrench, "Ao\xFBt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Month_Name_Image(c.month, c.casing, *c.names), c.image) << c.month;
  // Months count from 1, so 0 and 13 are the nearest values outside the table.
  EXPECT_THROW(Month_Name_Image(0, Casing_Enum::AS_IS, Month_Names), Constraint_Error);
  EXPECT_THROW(Month_Name_Image(13, Casing_Enum::AS_IS, Month_Names), Constraint_Error);
}

// Hours 0 and 12 both show as 12, and hours from 12 on take the second suffix. The suffix is
// joined on without a blank: 18 with the short table gives 6p, so the blank in "12 am" comes from
// Meridian_Suffixes.
TEST(Date_Handler, Hour12Image) {
  struct Case {
    int hour;
    bool zero_fill;
    std::string image;
  };
  const Case cases[] = {
      {0, false, "12 am"}, {1, true, "01 am"},   {11, false, "11 am"},
      {12, false, "12 pm"}, {13, true, "01 pm"}, {13, false, "1 pm"},
      {23, true, "11 pm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hour_12_Image(c.hour, Meridian_Suffixes, c.zero_fill), c.image) << c.hour;
  static constexpr Meridian_Table kShort = {"a", "p"};
  EXPECT_EQ(Hour_12_Image(18, kShort, false), "6p");
}

// Zeller's congruence against a plain count of days from a known Tuesday (1 January 1901),
// over every date the calendar time covers.
TEST(Date_Handler, WeekdayOfEveryDate) {
  // The running weekday as an enum position from 0 to 6, starting at the Tuesday of 1 January
  // 1901.
  int position = platform::Pos(Weekday_Enum::TUESDAY);
  int mismatches = 0;
  for (int year = 1901; year <= 2399; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= Month_Length(year, month); ++day) {
        // The counter rises only on a mismatch, because && stops before it otherwise. The first
        // four wrong dates are reported and the rest are just counted, which keeps a systematic
        // error from flooding the log.
        if (Weekday(year, month, day) != static_cast<Weekday_Enum>(position) && ++mismatches < 5)
          ADD_FAILURE() << year << "-" << month << "-" << day;
        // Moves on once per day, straight across month and year ends, so a wrong Month_Length
        // would also show up here as shifted weekdays.
        position = (position + 1) % 7;
      }
  EXPECT_EQ(mismatches, 0);
}

// The earliest accepted date is 1 March of year 0. Zeller's congruence counts January and February
// with the year before, which for year 0 would be negative, so those two months throw.
TEST(Date_Handler, WeekdayExamplesAndLimits) {
  EXPECT_EQ(Weekday(2000, 1, 1), Weekday_Enum::SATURDAY);
  EXPECT_EQ(Weekday(2024, 2, 29), Weekday_Enum::THURSDAY);
  EXPECT_EQ(Weekday(2024, 1, 5), Weekday_Enum::FRIDAY);
  EXPECT_EQ(Weekday(1, 1, 1), Weekday_Enum::MONDAY);
  EXPECT_EQ(Weekday(0, 3, 1), Weekday_Enum::WEDNESDAY);
  EXPECT_THROW(Weekday(0, 1, 1), Constraint_Error);
  EXPECT_THROW(Weekday(0, 2, 29), Constraint_Error);
  EXPECT_THROW(Weekday(2024, 13, 1), Constraint_Error);
  EXPECT_THROW(Weekday(2024, 1, 0), Constraint_Error);

  Zone zone("Europe/Paris");
  // Thursday 23:30 UTC is Friday in Paris.
  EXPECT_EQ(Weekday(Utc(2024, 1, 4, 23, 30, 0)), Weekday_Enum::FRIDAY);
}

// Covers the century rule: 2000 divides by 400 and is a leap year, 1900 and 2100 do not and are
// not.
TEST(Date_Handler, LeapYearsAndMonthLengths) {
  struct Case {
    int year;
    bool leap;
  };
  for (const Case c : {Case{2000, true}, Case{2024, true}, Case{1904, true}, Case{1900, false},
                       Case{2023, false}, Case{2100, false}}) {
    EXPECT_EQ(Is_Leap_Year(c.year), c.leap) << c.year;
    EXPECT_EQ(Month_Length(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
  EXPECT_EQ(Month_Length(2023, 4), 30);
  EXPECT_EQ(Month_Length(2023, 12), 31);
  EXPECT_THROW(Month_Length(2023, 0), Constraint_Error);
  EXPECT_THROW(Month_Length(2023, 13), Constraint_Error);

  Zone zone("America/New_York");
  // 1 March 2024 03:00 UTC is still 29 February in New York.
  const Time date = Utc(2024, 3, 1, 3, 0, 0);
  EXPECT_TRUE(Is_Leap_Year(date));
  // The overload for an instant uses the local month: 29 days for February in New York, where the
  // UTC month of March would give 31.
  EXPECT_EQ(Month_Length(date), 29);
  EXPECT_FALSE(Is_Leap_Year(Utc(2100, 6, 1, 0, 0, 0)));
}

}  // namespace
}  // namespace Grelm::Date_Handler
