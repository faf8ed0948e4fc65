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
// Constraint_Error.
class Time {
 public:
  constexpr Time() = default;
  static Time From_Microseconds(std::int64_t us);  // range checked
  std::int64_t Microseconds() const { return us_; }

  // The current time.
  static Time Clock();

  // Local time (the TZ of the process) and UTC.
  static Time Of_Local(const Time_Split& parts);  // Constraint_Error on a date that is no date
  static Time Of_UTC(const Time_Split& parts);
  Time_Split Local() const;
  Time_Split UTC() const;

  // Convenience: local time of year, month, day and seconds since midnight.
  static Time Of_Local(int year, int month, int day, Duration seconds = Duration::zero());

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

// The time a file was last changed; Constraint_Error when it has none (missing file).
Time Modification_Time(const std::string& path);

// Days in a month, leap years as the Gregorian calendar.
bool Is_Leap_Year(int year);
int Days_In_Month(int year, int month);

}  // namespace platform
