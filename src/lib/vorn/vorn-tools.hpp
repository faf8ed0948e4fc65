// Tools of the Vorn library: the text helpers, wildcard walk and word expansion of the core
// library's directory tools (with a final match that ignores letter case), an integer image
// without a leading blank, the text of a period, and the calendar difference of two times.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/time.hpp"

namespace Vorn::Tools {

// Path without a leading "./" when it has three characters or more; otherwise unchanged.
std::string Without_Dot_Slash(std::string_view Path);

// Text without its double quotes; a text that would become empty comes back unchanged.
std::string Remove_Quotes(std::string_view Text);

// Word expansion of a command text (environment references, then the names each word's walk
// reaches, quoted where they hold blanks). Unlike the core library, the final match of a word
// ("*" followed by the word) ignores letter case; the levels of the walk do not.
std::string Expand_Line(std::string_view Text);
std::string Expand_Words(std::string_view Text, std::string_view Accumulated);
std::string Expand_Word(std::string_view Path, std::string_view Word);

// The walk over a wildcard path: Action receives the full path name of each entry reached at
// the last level, in directory order ("src/" gives "./src/main.c"). Missing levels yield nothing.
void Wildcard_Walk(std::string_view Path, const std::function<void(const std::string&)>& Action);

// Decimal digits of I, a "-" before them when negative, no leading blank: "12", "-5".
std::string Image(std::int64_t I);

// "1y, 2m, 3d, " (the final comma and blank included).
std::string Period_Image(int Years, int Months, int Days);

struct PERIOD_RECORD {
  int Years = 0;
  int Months = 0;
  int Days = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  platform::Duration Sub_Second = platform::Duration::zero();  // 0 .. below 1 s
  friend bool operator==(const PERIOD_RECORD&, const PERIOD_RECORD&) = default;
};

// Years, months, days and time of day from From to To, split in local time. A borrowed month
// counts the days left in the month before To's month after From's day, plus To's day; a time
// of day that needs a day when none is left borrows a month (or a year) first.
// Raises Constraint_Error when From is later than To.
PERIOD_RECORD Elapsed(platform::Time From, platform::Time To);

}  // namespace Vorn::Tools
