/*
 * Checks by a table that trimming removes leading and trailing spaces only: blanks between words
 * stay, and tabs at the ends are kept.
 */
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Text, TrimBlanksCutsOnlyBlanksAtTheEnds) {
  struct Case {
    std::string_view text, trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"word", "word"},
      {" x", "x"},
      {"  two words ", "two words"},
      {"\tkept\t", "\tkept\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Trim_Blanks(c.text), c.trimmed) << c.text;
}

}  // namespace
