/*
 * Hands text, word-expansion and wildcard work to Q::Tools, and works out calendar periods itself.
 * The expansion calls pass one shared letter-case setting, while the walk is called without it.
 * Elapsed splits both times into local calendar fields and subtracts from years down to days. It
 * settles the time of day last, because that step may still take back a day, a month or a year.
 */
#include "lib/vorn/vorn-tools.hpp"

#include <chrono>

#include "lib/q/q-tools.hpp"
#include "platform/errors.hpp"

namespace Vorn::Tools {

namespace {
constexpr auto Insensitive = platform::Glob_Case::Insensitive;
}

std::string Without_Dot_Slash(std::string_view Path) { return Q::Tools::Without_Dot_Slash(Path); }

std::string Remove_Quotes(std::string_view Text) { return Q::Tools::Remove_Quotes(Text); }

std::string Expand_Line(std::string_view Text) { return Q::Tools::Expand_Line(Text, Insensitive); }

std::string Expand_Words(std::string_view Text, std::string_view Accumulated) {
  return Q::Tools::Expand_Words(Text, Accumulated, Insensitive);
}

std::string Expand_Word(std::string_view Path, std::string_view Word) {
  return Q::Tools::Expand_Word(Path, Word, Insensitive);
}

void Wildcard_Walk(std::string_view Path, const std::function<void(const std::string&)>& Action) {
  Q::Tools::Wildcard_Walk(Path, Action);
}

std::string Image(std::int64_t I) { return std::to_string(I); }

std::string Period_Image(int Years, int Months, int Days) {
  return Image(Years) + "y, " + Image(Months) + "m, " + Image(Days) + "d, ";
}

PERIOD_RECORD Elapsed(platform::Time From, platform::Time To) {
  if (From > To) PLATFORM_RAISE(platform::Constraint_Error);
  const platform::Time_Split a = From.Local();
  const platform::Time_Split b = To.Local();
  // The month before To's month: the one whose length a borrow counts.
  const int before_month = b.Month == 1 ? 12 : b.Month - 1;
  const int before_year = b.Month == 1 ? b.Year - 1 : b.Year;
  // The year matters for February: a To in March 2024 counts 29 days, one in March 2023 counts 28.
  const int before_length = platform::Days_In_Month(before_year, before_month);

  PERIOD_RECORD p;
  p.Years = b.Year - a.Year;
  p.Months = b.Month - a.Month;
  // The day test within one month prepares the month borrow below: 20 May to 5 May of the next
  // year gives 12 months here, then 11.
  if (a.Month > b.Month || (a.Month == b.Month && a.Day > b.Day)) {
    p.Years -= 1;
    p.Months += 12;
  }
  if (a.Day < b.Day) {
    p.Days = b.Day - a.Day;
  } else if (a.Day > b.Day) {
    p.Months -= 1;
    // From's day may lie past the end of that month (31 January to 1 March): nothing is left
    // of it then, and the count starts at the month's end.
    p.Days = std::max(before_length - a.Day, 0) + b.Day;
  }

  platform::Duration s1 = a.Day_Seconds();
  platform::Duration s2 = b.Day_Seconds();
  platform::Duration rest;
  if (s1 <= s2) {
    rest = s2 - s1;
  } else {
    rest = std::chrono::seconds(86400) - s1 + s2;
    // Days is 0 here only when both dates have the same day number. From 10 May 12:00 to 10 June
    // 11:00, the single month becomes May's 31 days, one of which pays for the time of day: 30
    // days and 23 hours.
    if (p.Days == 0) {
      if (p.Months == 0) {
        p.Years -= 1;
        p.Months = 12;
      }
      p.Months -= 1;
      p.Days = before_length;
    }
    p.Days -= 1;
  }

  using namespace std::chrono;
  // Each cast drops the fraction, so every unit is taken out of the rest before the next smaller
  // one is counted.
  p.Hour = static_cast<int>(duration_cast<hours>(rest).count());
  rest -= hours(p.Hour);
  p.Minute = static_cast<int>(duration_cast<minutes>(rest).count());
  rest -= minutes(p.Minute);
  p.Second = static_cast<int>(duration_cast<seconds>(rest).count());
  rest -= seconds(p.Second);
  p.Sub_Second = rest;
  return p;
}

}  // namespace Vorn::Tools
