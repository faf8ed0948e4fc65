#include "lib/grelm/grelm-mixed_case.hpp"

#include <string>

#include <gtest/gtest.h>

namespace Grelm {
namespace {

TEST(Mixed_Case, CapitalisesAfterUnderscoreAndPointOnly) {
  struct Case {
    std::string item;
    std::string mixed;
  };
  const Case cases[] = {
      {"JANUARY", "January"},
      {"my_file.txt", "My_File.Txt"},
      {"HELLO WORLD", "Hello world"},
      {"", ""},
      {"x", "X"},
      {"_a..b_", "_A..B_"},
      {"1ST_PLACE", "1st_Place"},
      // Latin-1 letters: "ÉTÉ_été" and "àÀ"; sharp s and y diaeresis have no upper case in
      // Latin-1, and the multiplication and division signs are no letters.
      {"\xC9T\xC9_\xE9t\xE9", "\xC9t\xE9_\xC9t\xE9"},
      {"\xE0\xC0", "\xC0\xE0"},
      {"\xDF\xFF", "\xDF\xFF"},
      {"a\xD7.\xF7", "A\xD7.\xF7"},
  };
  for (const Case& c : cases) EXPECT_EQ(Mixed_Case(c.item), c.mixed) << c.item;
}

}  // namespace
}  // namespace Grelm
