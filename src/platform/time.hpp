// Calendar time from 1901 to 2399 with sub-second precision, and 64-bit nanosecond durations.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using Duration = std::chrono::duration<std::int64_t, std::nano>;

// The parts of a calendar time in one zone.
struct Time_Split {
  int Year = 1901;    // 1901 .. 2399
  int Month = 1;      // 1 .. 12
  int Day = 1;        // 1 .. 31
  int Hour = 0;       // 0 .. 23
  int Minute = 0;     // 0 .. 59
  int Second = 0;     // 0 .. 59
  std::int64_t Microsecond = 0;  // 0 .. 999999
  // Seconds since midnight with the sub-second part, as a duration.
  Duration Day_Seconds() const;
};

// A point in calendar time: microseconds since 1970-01-01 00:00:00 UTC. Every value lies in
// 1901-01-01 00:00:00 .. 2399-12-31 23:59:59.999999 (local time); building one outside raises
// Constraint_Error. Local time is that of the process's TZ at the moment of the call; a value
// is a plain number and may be shared between threads freely.
class Time {
 public:
  constexpr Time() = default;
  static Time From_Microseconds(std::int64_t us);  // range checked
  std::int64_t Microseconds() const { return us_; }

  // The current time.
  static Time Clock();

  // Local time (the TZ of the process) and UTC. Building raises Constraint_Error on a field
  // outside its range (2023-02-29, month 13, hour 24, ...) or a result outside the range above.
  // A local wall time that occurs twice (clocks set back) is its first occurrence; one that
  // never occurs (clocks set forward) is read with the offset in force before the change, so
  // 02:30 on the day Paris moves from 02:00 to 03:00 is 03:30.
  static Time Of_Local(const Time_Split& parts);
  static Time Of_UTC(const Time_Split& parts);
  Time_Split Local() const;
  Time_Split UTC() const;

  // Convenience: local time of year, month, day and wall-clock seconds since midnight
  // (0 .. 86400 s; 86400 s is midnight of the next day). Sub-microseconds are dropped.
  static Time Of_Local(int year, int month, int day, Duration seconds = Duration::zero());

  // Arithmetic raises Constraint_Error when the result leaves the range (for a difference:
  // when it does not fit a Duration, about 292 years). Adding drops sub-microseconds toward
  // the past.
  friend Time operator+(Time t, Duration d);
  friend Time operator-(Time t, Duration d);
  friend Duration operator-(Time a, Time b);
  friend bool operator==(Time a, Time b) = default;
  friend auto operator<=>(Time a, Time b) = default;

 private:
  std::int64_t us_ = 0;
};

// "YYYY-MM-DD HH:MM:SS" of the local time (sub-seconds dropped).
std::string Image(Time t);

// The local time named by "YYYY-MM-DD HH:MM:SS" (blanks around it allowed, also
// "YYYY-MM-DD" alone for midnight); Constraint_Error on any other text or a date that is no date.
Time Time_Value(std::string_view text);

// "YYYY-MM-DD HH:MM:SS" of the UTC time (sub-seconds dropped): how data files write dates, so
// that a file reads back to the same instant in any time zone.
std::string UTC_Image(Time t);

// The instant named by exactly "YYYY-MM-DD HH:MM:SS" read as UTC (no blanks around it); with
// `with_hundredths` the same followed by "." and two digits is read too. Constraint_Error on
// any other text, a date that is no date, or an instant outside the calendar's span.
Time UTC_Time_Value(std::string_view text, bool with_hundredths = false);

// The time a file was last changed; Constraint_Error when it has none (missing file).
Time Modification_Time(const std::string& path);

// Leap years as the Gregorian calendar, for any year. Days in a month of any year;
// Constraint_Error for a month outside 1 .. 12.
bool Is_Leap_Year(int year);
int Days_In_Month(int year, int month);

}  // namespace platform
