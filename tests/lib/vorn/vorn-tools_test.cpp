/*
 * Checks number and period texts, the calendar difference between two times, and the expansion of
 * file patterns in a command line. Elapsed counts whole years, months and days first and then
 * splits the rest into time of day. The expansion tests depend on the working directory, which is
 * a temporary folder.
 */
#include "lib/vorn/vorn-tools.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "lib/vorn/vorn_test_support.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Vorn::Tools;
using std::chrono::seconds;

TEST(VornTools, Images) {
  EXPECT_EQ(Image(0), "0");
  EXPECT_EQ(Image(12), "12");
  EXPECT_EQ(Image(-5), "-5");
  // The smallest int has no positive counterpart, so its digits cannot be produced by negating it.
  EXPECT_EQ(Image(INT_MIN), "-2147483648");
  EXPECT_EQ(Period_Image(1, 2, 3), "1y, 2m, 3d, ");
  EXPECT_EQ(Period_Image(0, 0, 0), "0y, 0m, 0d, ");
}

TEST(VornTools, ElapsedCases) {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  // The last argument counts seconds from local midnight.
  auto at = [](int y, int m, int d, long s) {
    return platform::Time::Of_Local(y, m, d, seconds(s));
  };
  struct Case {
    const char* what;
    platform::Time from, to;
    // Days are borrowed by real month lengths. Nine months after 20 May 2023 is 20 February 2024,
    // and 19 more days reach 10 March because that February has 29.
    PERIOD_RECORD expected;
  } cases[] = {
      {"equal times", at(2024, 5, 5, 100), at(2024, 5, 5, 100), {}},
      {"10 March to 20 May", at(2024, 3, 10, 3600), at(2024, 5, 20, 3600), {0, 2, 10}},
      {"20 May 2023 to 10 March 2024", at(2023, 5, 20, 0), at(2024, 3, 10, 0), {0, 9, 19}},
      {"20 January to 5 February", at(2025, 1, 20, 0), at(2025, 2, 5, 0), {0, 0, 16}},
      {"31 January to 1 March", at(2023, 1, 31, 0), at(2023, 3, 1, 0), {0, 1, 1}},
      {"time borrow", at(2024, 1, 1, 7200), at(2025, 1, 3, 3600), {1, 0, 1, 23}},
      {"time borrow without days", at(2024, 3, 10, 43200), at(2024, 5, 10, 28800),
       {0, 1, 29, 20}},
      {"time of day split", at(2024, 3, 10, 0), at(2024, 3, 10, 3723), {0, 0, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Elapsed(c.from, c.to), c.expected);
  }
  const platform::Time t = at(2024, 6, 1, 500);
  EXPECT_EQ(Elapsed(t, t + std::chrono::milliseconds(1500)).Sub_Second,
            std::chrono::milliseconds(500));
  EXPECT_THROW(Elapsed(t, t - seconds(1)), platform::Constraint_Error);
}

TEST(VornTools, ExpandWordIgnoresLetterCaseOfTheFinalMatch) {
  vorn_test::Temp_Dir dir;
  vorn_test::Put_File(dir / "README.TXT", "");
  vorn_test::Put_File(dir / "my notes.txt", "");
  vorn_test::Scoped_Cwd cwd(dir.Path());
  EXPECT_EQ(Expand_Word("./readme.txt", "./readme.txt"), "README.TXT");
  EXPECT_EQ(Expand_Line("cat ./readme.txt"), "cat README.TXT");
  // The walk itself stays case-sensitive: each pattern reaches only its own spelling.
  EXPECT_EQ(Expand_Line("ls *.TXT"), "ls README.TXT");
  // The name contains a blank, so it is quoted to remain one word of the line.
  EXPECT_EQ(Expand_Line("ls *.txt"), "ls \"my notes.txt\"");
  EXPECT_EQ(Without_Dot_Slash("./a"), "a");
  EXPECT_EQ(Remove_Quotes("\"a b\""), "a b");
  // A pair of quotes with nothing between them is left as it is.
  EXPECT_EQ(Remove_Quotes("\"\""), "\"\"");
}

}  // namespace
