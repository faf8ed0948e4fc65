/*
 * Checks that Cursor_At puts a 0 before a non-negative number, whatever its length, and nothing
 * before a negative one: 5 gives 05, 12 gives 012, -3 stays -3.
 */
#include "lib/q/ansi_control.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Ansi_Control, CursorAtZeroFillsTheLeadingBlank) {
  struct Case {
    int line, column;
    const char* expected;
  };
  const Case cases[] = {
      {5, 10, "\x1b[05;010H"},    {1, 100, "\x1b[01;0100H"}, {12, 240, "\x1b[012;0240H"},
      {0, 0, "\x1b[00;00H"},      {82, 1, "\x1b[082;01H"},   {-3, 7, "\x1b[-3;07H"},
      {9999, -10, "\x1b[09999;-10H"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ansi_Control::Cursor_At(c.line, c.column), c.expected) << c.line << "," << c.column;
}

}  // namespace
