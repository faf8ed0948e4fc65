// Calendar fields of a time in local time, their text images, and the Gregorian calendar's
// leap years, month lengths and weekdays.
//
// Every operation may be called from any thread: the name tables are constants and splitting
// reads the process's TZ. Failures are platform::Constraint_Error; nothing writes a message.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/enums.hpp"
#include "platform/time.hpp"

namespace Grelm::Date_Handler {

PLATFORM_ENUM(Weekday_Enum, SUNDAY, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY);
PLATFORM_ENUM(Casing_Enum, LOWER, MIXED, UPPER, AS_IS);
PLATFORM_ENUM(Meridian_Enum, AM, PM);

// A name per month: entry 0 is month 1. The texts must outlive the table.
using Month_Table = std::array<std::string_view, 12>;
// A suffix per meridian, indexed by the position of the Meridian_Enum literal.
using Meridian_Table = std::array<std::string_view, 2>;

inline constexpr Month_Table Month_Names = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
inline constexpr Month_Table Month_Abbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr Meridian_Table Meridian_Suffixes = {" am", " pm"};

// A calendar time split in local time; Seconds is at least 0 and below 60 s.
struct Time_Fields {
  int Year = 1901;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  platform::Duration Seconds{0};
};

// A time of day.
struct Day_Fields {
  int Hour = 0;
  int Minute = 0;
  platform::Duration Seconds{0};
};

// Date split with the local calendar.
Time_Fields Split_Time(platform::Time Date);

// Hours, minutes and seconds of a duration within a day (0 .. 86400 s, else Constraint_Error);
// 86400 s itself gives 0, 0 and 0.
Day_Fields Split_Day_Seconds(platform::Duration Day_Seconds);

// Field images. With Zero_Fill the number is written with two digits, leading zero included;
// otherwise as the plain number. The value's range is not checked.
std::string Year_Of_Century_Image(int Year, bool Zero_Fill);  // Year modulo 100
std::string Month_Number_Image(int Month, bool Zero_Fill);
std::string Day_Number_Image(int Day, bool Zero_Fill);
std::string Hour_24_Image(int Hour, bool Zero_Fill);
std::string Minute_Image(int Minute, bool Zero_Fill);

// The year padded to Width (0 .. 255, else Constraint_Error); never cut.
std::string Year_Image(int Year, bool Zero_Fill, int Width);

// Names (Month) in the given casing; Constraint_Error for a Month outside 1 .. 12.
std::string Month_Name_Image(int Month, Casing_Enum Casing, const Month_Table& Names);

// The hour on a 12-hour clock (0 is 12 am, 12 is 12 pm, 13 is 1 pm), padded, then its suffix.
std::string Hour_12_Image(int Hour, const Meridian_Table& Suffixes, bool Zero_Fill);

// Seconds with Aft decimals (rounded, halves away from zero); seconds of 60 or more show as 0.
// With Zero_Fill, a value below 10 s (before rounding) gets one leading "0"; with Aft 0 the
// whole seconds are padded like the other fields. Constraint_Error for Aft outside 0 .. 255
// or negative Seconds.
std::string Seconds_Image(platform::Duration Seconds, bool Zero_Fill, int Aft);

// "2024 Jan 05 13:07:09.26": year, month abbreviation, day, hours, minutes, seconds (local).
std::string Time_Image(platform::Time Date);

// The weekday of a Gregorian date (Zeller's congruence). Constraint_Error for a Month outside
// 1 .. 12, a Day outside 1 .. 31 or a year below 0 (January and February of year 0 included).
Weekday_Enum Weekday(int Year, int Month, int Day);
Weekday_Enum Weekday(platform::Time Date);

bool Is_Leap_Year(int Year);
bool Is_Leap_Year(platform::Time Date);

// Days of the month; Constraint_Error for a Month outside 1 .. 12.
int Month_Length(int Year, int Month);
int Month_Length(platform::Time Date);

}  // namespace Grelm::Date_Handler
