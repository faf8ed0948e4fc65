#include "platform/time.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "platform/errors.hpp"
#include "platform/text.hpp"

namespace platform {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

static_assert(sizeof(std::time_t) >= 8, "calendar times up to 2399 need a 64-bit time_t");

// Days since 1970-01-01 of a proleptic Gregorian date (fields already checked).
constexpr std::int64_t Days_From_Civil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year, month, day;
};

constexpr Civil Civil_From_Days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

constexpr std::int64_t Floor_Div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2399;

// No zone is a day or more away from UTC, so a time at least a day inside the UTC range of
// years is inside the local range whatever TZ says; only the edges need the zone.
constexpr std::int64_t kSafeLow = Days_From_Civil(kFirstYear, 1, 2) * kSecondsPerDay;
constexpr std::int64_t kSafeHigh = Days_From_Civil(kLastYear, 12, 31) * kSecondsPerDay;
constexpr std::int64_t kHardLow = Days_From_Civil(kFirstYear - 1, 12, 30) * kSecondsPerDay;
constexpr std::int64_t kHardHigh = Days_From_Civil(kLastYear + 1, 1, 2) * kSecondsPerDay;

// Re-reads the zone when TZ changed since the last call, so that a change of it takes effect.
// (tzset itself looks at the zone file on every call: thousands of file-system lookups per
// second when a tree of objects is read.)
void Zone_As_Set() {
  static std::mutex lock;
  static std::optional<std::string> last;
  static bool read = false;
  std::lock_guard guard(lock);
  const char* tz = std::getenv("TZ");
  std::optional<std::string> now = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
  if (read && now == last) return;
  ::tzset();
  last = std::move(now);
  read = true;
}

// Local broken-down time of a second count.
std::tm Local_Tm(std::int64_t seconds) {
  Zone_As_Set();
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) throw Constraint_Error();
  return tm;
}

long Offset_At(std::int64_t seconds) { return Local_Tm(seconds).tm_gmtoff; }

bool In_Range(std::int64_t us) {
  const std::int64_t seconds = Floor_Div(us, kMicrosPerSecond);
  if (seconds < kHardLow || seconds >= kHardHigh) return false;
  if (seconds >= kSafeLow && seconds < kSafeHigh) return true;
  const int year = Local_Tm(seconds).tm_year + 1900;
  return year >= kFirstYear && year <= kLastYear;
}

void Check_Fields(const Time_Split& p) {
  if (p.Year < kFirstYear || p.Year > kLastYear || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > Days_In_Month(p.Year, p.Month) || p.Hour < 0 || p.Hour > 23 || p.Minute < 0 ||
      p.Minute > 59 || p.Second < 0 || p.Second > 59 || p.Microsecond < 0 ||
      p.Microsecond >= kMicrosPerSecond)
    throw Constraint_Error();
}

// The instant whose local wall clock reads `wall` seconds (counted as if the wall clock were
// UTC). Offsets a day before and after bound every candidate, since no zone moves by a day.
std::int64_t Local_To_Instant(std::int64_t wall) {
  const std::array<long, 3> offsets = {Offset_At(wall - kSecondsPerDay), Offset_At(wall),
                                       Offset_At(wall + kSecondsPerDay)};
  bool found = false;
  std::int64_t best = 0;
  for (long offset : offsets) {
    const std::int64_t candidate = wall - offset;
    if (Offset_At(candidate) != offset) continue;
    if (!found || candidate < best) best = candidate;  // first of a repeated hour
    found = true;
  }
  // A wall time skipped by a change of offset: read it with the offset in force before.
  return found ? best : wall - offsets[0];
}

Time_Split Split_Seconds(std::int64_t seconds_of_day, std::int64_t days, std::int64_t micro) {
  const Civil c = Civil_From_Days(days);
  Time_Split s;
  s.Year = c.year;
  s.Month = c.month;
  s.Day = c.day;
  s.Hour = static_cast<int>(seconds_of_day / 3600);
  s.Minute = static_cast<int>(seconds_of_day / 60 % 60);
  s.Second = static_cast<int>(seconds_of_day % 60);
  s.Microsecond = micro;
  return s;
}

Time Checked(std::int64_t us) { return Time::From_Microseconds(us); }

}  // namespace

Duration Time_Split::Day_Seconds() const {
  return std::chrono::hours(Hour) + std::chrono::minutes(Minute) + std::chrono::seconds(Second) +
         std::chrono::microseconds(Microsecond);
}

Time Time::From_Microseconds(std::int64_t us) {
  if (!In_Range(us)) throw Constraint_Error();
  Time t;
  t.us_ = us;
  return t;
}

Time Time::Clock() {
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now());
  return From_Microseconds(now.time_since_epoch().count());
}

Time Time::Of_Local(const Time_Split& parts) {
  Check_Fields(parts);
  const std::int64_t wall = Days_From_Civil(parts.Year, parts.Month, parts.Day) * kSecondsPerDay +
                            parts.Hour * 3600 + parts.Minute * 60 + parts.Second;
  return Checked(Local_To_Instant(wall) * kMicrosPerSecond + parts.Microsecond);
}

Time Time::Of_Local(int year, int month, int day, Duration seconds) {
  Time_Split date;
  date.Year = year;
  date.Month = month;
  date.Day = day;
  Check_Fields(date);
  if (seconds < Duration::zero() || seconds > std::chrono::seconds(kSecondsPerDay))
    throw Constraint_Error();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(seconds).count();
  const std::int64_t wall =
      Days_From_Civil(year, month, day) * kSecondsPerDay + us / kMicrosPerSecond;
  return Checked(Local_To_Instant(wall) * kMicrosPerSecond + us % kMicrosPerSecond);
}

Time Time::Of_UTC(const Time_Split& parts) {
  Check_Fields(parts);
  const std::int64_t seconds = Days_From_Civil(parts.Year, parts.Month, parts.Day) * kSecondsPerDay +
                               parts.Hour * 3600 + parts.Minute * 60 + parts.Second;
  return Checked(seconds * kMicrosPerSecond + parts.Microsecond);
}

Time_Split Time::Local() const {
  const std::int64_t seconds = Floor_Div(us_, kMicrosPerSecond);
  const std::int64_t wall = seconds + Offset_At(seconds);
  return Split_Seconds(wall - Floor_Div(wall, kSecondsPerDay) * kSecondsPerDay,
                       Floor_Div(wall, kSecondsPerDay), us_ - seconds * kMicrosPerSecond);
}

Time_Split Time::UTC() const {
  const std::int64_t seconds = Floor_Div(us_, kMicrosPerSecond);
  const std::int64_t days = Floor_Div(seconds, kSecondsPerDay);
  return Split_Seconds(seconds - days * kSecondsPerDay, days, us_ - seconds * kMicrosPerSecond);
}

Time operator+(Time t, Duration d) {
  return Checked(t.us_ + std::chrono::floor<std::chrono::microseconds>(d).count());
}

Time operator-(Time t, Duration d) {
  return Checked(t.us_ - std::chrono::ceil<std::chrono::microseconds>(d).count());
}

Duration operator-(Time a, Time b) {
  const std::int64_t us = a.us_ - b.us_;  // both in range: no overflow here
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000;
  if (us > kLimit || us < -kLimit) throw Constraint_Error();
  return std::chrono::microseconds(us);
}

namespace {

std::string Split_Image(const Time_Split& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", s.Year, s.Month, s.Day,
                s.Hour, s.Minute, s.Second);
  return text;
}

// The fields of "YYYY-MM-DD HH:MM:SS"; also "YYYY-MM-DD" alone (midnight) or the full form
// followed by "." and two digits of hundredths, where allowed. Only the layout is checked here:
// building the time refuses dates that do not exist.
Time_Split Split_Text(std::string_view text, bool date_alone, bool hundredths) {
  constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd.dd";
  const bool fits = text.size() == 19 || (date_alone && text.size() == 10) ||
                    (hundredths && text.size() == 22);
  if (!fits) throw Constraint_Error();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) throw Constraint_Error();
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int n = 0;
    for (std::size_t i = at; i < at + length; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  Time_Split parts;
  parts.Year = number(0, 4);
  parts.Month = number(5, 2);
  parts.Day = number(8, 2);
  if (text.size() >= 19) {
    parts.Hour = number(11, 2);
    parts.Minute = number(14, 2);
    parts.Second = number(17, 2);
  }
  if (text.size() == 22) parts.Microsecond = number(20, 2) * 10000LL;
  return parts;
}

}  // namespace

std::string Image(Time t) { return Split_Image(t.Local()); }

Time Time_Value(std::string_view text) {
  return Time::Of_Local(
      Split_Text(Trim_Blanks(text), /*date_alone=*/true, /*hundredths=*/false));
}

std::string UTC_Image(Time t) { return Split_Image(t.UTC()); }

Time UTC_Time_Value(std::string_view text, bool with_hundredths) {
  return Time::Of_UTC(Split_Text(text, /*date_alone=*/false, with_hundredths));
}

Time Modification_Time(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Constraint_Error();
  return Time::From_Microseconds(static_cast<std::int64_t>(st.st_mtim.tv_sec) * kMicrosPerSecond +
                                 st.st_mtim.tv_nsec / 1000);
}

bool Is_Leap_Year(int year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int Days_In_Month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) throw Constraint_Error();
  return kDays[month - 1] + (month == 2 && Is_Leap_Year(year) ? 1 : 0);
}

}  // namespace platform
