/*
 * Splits times into local calendar fields and writes fields as text, with integer arithmetic
 * throughout. The platform library gives the date and the seconds of the day; Split_Day_Seconds
 * breaks the latter into hours, minutes and seconds, and Time_Image joins the images of all the
 * fields. Weekday works from the date numbers alone, while leap years and month lengths come from
 * the platform library. The overloads that take a time split it locally first, then call the ones
 * that take numbers. No state is kept between calls.
 */
#include "lib/grelm/grelm-date_handler.hpp"

#include <chrono>
#include <cstdint>

#include "lib/grelm/grelm-images.hpp"
#include "lib/grelm/grelm-mixed_case.hpp"
#include "platform/errors.hpp"

namespace Grelm::Date_Handler {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Width 0 asks for no padding: 7 gives "07" with zero_fill and "7" without.
std::string Padded(int value, bool zero_fill) {
  return Images::Image(value, zero_fill ? 2 : 0, zero_fill, 10);
}

}  // namespace

Day_Fields Split_Day_Seconds(platform::Duration Day_Seconds) {
  if (Day_Seconds < platform::Duration::zero() || Day_Seconds > seconds(86400))
    throw platform::Constraint_Error();
  Day_Fields f;
  // A full day returns the zero defaults; the division below would give hour 24.
  if (Day_Seconds >= seconds(86400)) return f;
  const std::int64_t ns = nanoseconds(Day_Seconds).count();
  // Each step takes the whole units and passes on the remainder: 47229.26 s gives hour 13 and
  // leaves 429.26 s, which gives minute 7 and 9.26 s.
  f.Hour = static_cast<int>(ns / (3600 * kNanosPerSecond));
  const std::int64_t rest = ns - f.Hour * 3600 * kNanosPerSecond;
  f.Minute = static_cast<int>(rest / (60 * kNanosPerSecond));
  f.Seconds = nanoseconds(rest - f.Minute * 60 * kNanosPerSecond);
  return f;
}

Time_Fields Split_Time(platform::Time Date) {
  // One split supplies both the date and the time of day, so the fields belong to the same
  // instant.
  const platform::Time_Split s = Date.Local();
  const Day_Fields d = Split_Day_Seconds(s.Day_Seconds());
  return {s.Year, s.Month, s.Day, d.Hour, d.Minute, d.Seconds};
}

std::string Year_Of_Century_Image(int Year, bool Zero_Fill) {
  // The remainder of a negative year is negative in C++; adding 100 brings it back to 0 .. 99, so
  // -1 gives 99 and 2024 gives 24.
  return Padded((Year % 100 + 100) % 100, Zero_Fill);
}

std::string Year_Image(int Year, bool Zero_Fill, int Width) {
  return Images::Image(Year, Width, Zero_Fill, 10);
}

std::string Month_Number_Image(int Month, bool Zero_Fill) { return Padded(Month, Zero_Fill); }
std::string Day_Number_Image(int Day, bool Zero_Fill) { return Padded(Day, Zero_Fill); }
std::string Hour_24_Image(int Hour, bool Zero_Fill) { return Padded(Hour, Zero_Fill); }
std::string Minute_Image(int Minute, bool Zero_Fill) { return Padded(Minute, Zero_Fill); }

std::string Month_Name_Image(int Month, Casing_Enum Casing, const Month_Table& Names) {
  // Checked before the lookup, since month 1 reads entry 0 and month 0 would read ahead of the
  // table.
  if (Month < 1 || Month > 12) throw platform::Constraint_Error();
  std::string name(Names[Month - 1]);
  switch (Casing) {
    case Casing_Enum::LOWER:
      for (char& c : name) c = detail::Lower_Latin_1(c);
      break;
    case Casing_Enum::MIXED:
      name = Mixed_Case(name);
      break;
    case Casing_Enum::UPPER:
      for (char& c : name) c = detail::Upper_Latin_1(c);
      break;
    case Casing_Enum::AS_IS:
      break;
  }
  return name;
}

std::string Hour_12_Image(int Hour, const Meridian_Table& Suffixes, bool Zero_Fill) {
  const Meridian_Enum meridian = Hour <= 11 ? Meridian_Enum::AM : Meridian_Enum::PM;
  const int h = Hour <= 0 ? 12 : Hour > 12 ? Hour - 12 : Hour;
  // The suffix brings its own leading space, as in " pm"; nothing is inserted between number and
  // suffix.
  return Padded(h, Zero_Fill) + std::string(Suffixes[platform::Pos(meridian)]);
}

std::string Seconds_Image(platform::Duration Seconds, bool Zero_Fill, int Aft) {
  if (Seconds < platform::Duration::zero() || Aft < 0 || Aft > 255)
    throw platform::Constraint_Error();
  std::int64_t ns = nanoseconds(Seconds).count();
  if (ns >= 60 * kNanosPerSecond) ns = 0;
  // Adding half a second before the integer division rounds to the nearest second: 9.5 s gives 10.
  if (Aft == 0) return Padded(static_cast<int>((ns + kNanosPerSecond / 2) / kNanosPerSecond), Zero_Fill);

  // Exact decimal arithmetic on the nanosecond count: up to 9 decimals are rounded from it,
  // further decimals are zeros.
  const int kept = Aft < 9 ? Aft : 9;
  std::int64_t unit = 1;
  for (int i = kept; i < 9; ++i) unit *= 10;
  // With Aft 2 the unit is 10,000,000 ns, so 9.256 s becomes 926 hundredths, later split into 9
  // and 26. With 9 decimals the unit is 1 and nothing is rounded.
  const std::int64_t scaled = (ns + unit / 2) / unit;  // in units of 10^-kept s
  std::int64_t per_second = 1;
  for (int i = 0; i < kept; ++i) per_second *= 10;

  std::string fraction = std::to_string(scaled % per_second);
  // Restores the zeros that to_string drops: 9.05 s leaves 5 hundredths, which must read "05". The
  // remainder has at most `kept` digits, so the subtraction cannot wrap.
  fraction.insert(0, static_cast<std::size_t>(kept) - fraction.size(), '0');
  fraction.append(static_cast<std::size_t>(Aft - kept), '0');
  std::string result = std::to_string(scaled / per_second) + "." + fraction;
  if (Zero_Fill && ns < 10 * kNanosPerSecond) result.insert(0, 1, '0');
  return result;
}

std::string Time_Image(platform::Time Date) {
  const Time_Fields f = Split_Time(Date);
  return Images::Image(f.Year, 4, true, 10) + " " +
         Month_Name_Image(f.Month, Casing_Enum::MIXED, Month_Abbreviations) + " " +
         Padded(f.Day, true) + " " + Padded(f.Hour, true) + ":" + Padded(f.Minute, true) + ":" +
         Seconds_Image(f.Seconds, true, 2);
}

Weekday_Enum Weekday(int Year, int Month, int Day) {
  // The day is not held against the month's length: 30 February 2024 is accepted and gives the
  // weekday of 1 March.
  if (Month < 1 || Month > 12 || Day < 1 || Day > 31) throw platform::Constraint_Error();
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (Month <= 2) {
    Month += 12;
    Year -= 1;
  }
  if (Year < 0) throw platform::Constraint_Error();
  const int c = Year / 100;
  const int k = Year % 100;
  // For 5 January 2024, counted as month 13 of 2023: 5 + 36 + 23 + 5 + 5 - 40 = 34, and 34 modulo
  // 7 is 6, Friday.
  const int h = Day + (26 * (Month + 1)) / 10 + k + k / 4 + Year / 400 - 2 * c;
  // The century term can make the sum negative, hence the second modulo.
  const int zeller = (h % 7 + 7) % 7;  // 0 Saturday, 1 Sunday, .. 6 Friday
  // Moves the count to the enum's order, which starts at SUNDAY: 1 becomes 0, and 0 (Saturday)
  // becomes 6.
  return platform::Val<Weekday_Enum>((zeller + 6) % 7);
}

Weekday_Enum Weekday(platform::Time Date) {
  const platform::Time_Split s = Date.Local();
  return Weekday(s.Year, s.Month, s.Day);
}

// The platform:: qualifier is needed: without it the call would find this function again and never
// end.
bool Is_Leap_Year(int Year) { return platform::Is_Leap_Year(Year); }
bool Is_Leap_Year(platform::Time Date) { return Is_Leap_Year(Date.Local().Year); }

int Month_Length(int Year, int Month) { return platform::Days_In_Month(Year, Month); }

int Month_Length(platform::Time Date) {
  const platform::Time_Split s = Date.Local();
  return Month_Length(s.Year, s.Month);
}

}  // namespace Grelm::Date_Handler
