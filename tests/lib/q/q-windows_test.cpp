/*
 * Draws windows for a terminal of 24 lines and 80 columns without needing one: the output function
 * in the configuration collects the bytes in a vector. A test initializes a window record, draws
 * its frame or some text and compares the escape sequences, or checks that a refused call wrote
 * nothing. Limits are checked in stages: Initialize tests each value by itself, the record tests
 * text positions against the terminal, and drawing tests whether the window fits and the text lies
 * inside it.
 */
#include "lib/q/q-windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Q::Style_Enum;
using Q::Ansi::Console::Color;
using Q::Ansi::Windows::Ansi_Windows;
using Q::Ansi::Windows::Configuration;
using Q::Ansi::Windows::METRIC_ERROR;
using Q::Windows::WINDOW_RECORD;
using platform::Constraint_Error;

class Windows_Test : public testing::Test {
 protected:
  Ansi_Windows Make(Style_Enum style = Style_Enum::COLOR_AND_COLOR) {
    // The function captures the fixture, so the object returned must not be used after the test
    // ends. Each call adds one element, which lets the tests count writes.
    return Ansi_Windows(Configuration{24, 80, style, [this](std::string_view bytes) {
                                        writes.emplace_back(bytes);
                                      }});
  }
  std::vector<std::string> writes;
};

TEST_F(Windows_Test, InitializeChecksEachValueInTurn) {
  const auto windows = Make();
  struct Case {
    int line, column, lines, columns;
  };
  const Case bad[] = {
      {0, 1, 2, 5},  {25, 1, 2, 5},  {1, 0, 2, 5},  {1, 81, 2, 5},
      {1, 1, 1, 5},  {1, 1, 25, 5},  {1, 1, 2, 4},  {1, 1, 2, 81},
  };
  for (const auto& c : bad) {
    WINDOW_RECORD window(windows);
    EXPECT_THROW(window.Initialize(c.line, c.column, c.lines, c.columns, Color::BLUE, Color::RED),
                 Constraint_Error)
        << c.line << " " << c.column << " " << c.lines << " " << c.columns;
  }

  WINDOW_RECORD window(windows);
  // A valid window comes first, so that values kept from it can be told apart from those the
  // failing call stored.
  window.Initialize(1, 1, 24, 80, Color::BLUE, Color::RED);
  // Lines fails: Line and Column already hold their new values, the rest is untouched.
  EXPECT_THROW(window.Initialize(3, 4, 1, 10, Color::GREEN, Color::GREEN), Constraint_Error);
  EXPECT_EQ(window.Win.Line, 3);
  EXPECT_EQ(window.Win.Column, 4);
  EXPECT_EQ(window.Win.Lines, 24);
  EXPECT_EQ(window.Win.Columns, 80);
  EXPECT_EQ(window.Win.Frame_Color, Color::BLUE);
  // Saved still holds the first window although Win.Line is already 3, so a failed call leaves the
  // saved copy alone.
  EXPECT_EQ(window.Saved.Line, 1);
  EXPECT_TRUE(writes.empty());
}

TEST_F(Windows_Test, SmallestWindowAndAWindowPastTheBottom) {
  const auto windows = Make();
  WINDOW_RECORD window(windows);
  window.Initialize(1, 1, 2, 5, Color::BLUE, Color::RED);
  EXPECT_EQ(window.Saved.Lines, 2);
  EXPECT_EQ(window.Saved.Columns, 5);
  EXPECT_EQ(window.Win.Frame, Q::Ansi::Windows::Frame_Kind::PLAIN_FRAME);
  window.Draw_Window();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[22m\x1b[34m\x1b[2;1H+---+\x1b[1;1H+[X]+\x1b[22m\x1b[31m\x1b[1;3HX");

  // Initialize takes a window whose last line is one past the terminal; drawing refuses it.
  WINDOW_RECORD low(windows);
  low.Initialize(20, 1, 6, 10, Color::BLUE, Color::RED);  // last line 25 of 24
  // The exception is caught by hand because its text is compared too, not just its type.
  try {
    low.Draw_Window();
    ADD_FAILURE() << "drawn past the last line";
  } catch (const METRIC_ERROR& e) {
    EXPECT_STREQ(e.what(), "q-ansi-windows:152 instantiated at main:220");
  }
  EXPECT_THROW(low.Draw_Window_Bold(), METRIC_ERROR);
  // The one write is that of the smallest window; both refused drawings sent nothing.
  EXPECT_EQ(writes.size(), 1u);
}

TEST_F(Windows_Test, StyleDecidesFrameMarkAndTextColours) {
  struct Case {
    Style_Enum style;
    Color frame, mark;   // after Initialize (BLUE, RED)
    Color after_set;     // frame after Set_Frame_Color (GREEN)
    const char* text;    // colour sequence of Draw_Text (YELLOW)
  };
  // Both BLACK styles force a black frame and mark and ignore a later Set_Frame_Color.
  // WHITE_AND_COLOR forces white at Initialize but accepts GREEN afterwards; the other three take
  // the colours they are given. Text keeps its yellow (33) except under BLACK_AND_WHITE, which
  // turns it white (37).
  const Case cases[] = {
      {Style_Enum::BLACK_AND_WHITE, Color::BLACK, Color::BLACK, Color::BLACK, "\x1b[37m"},
      {Style_Enum::BLACK_AND_COLOR, Color::BLACK, Color::BLACK, Color::BLACK, "\x1b[33m"},
      {Style_Enum::COLOR_AND_WHITE, Color::BLUE, Color::RED, Color::GREEN, "\x1b[33m"},
      {Style_Enum::WHITE_AND_COLOR, Color::WHITE, Color::WHITE, Color::GREEN, "\x1b[33m"},
      {Style_Enum::COLOR_AND_COLOR, Color::BLUE, Color::RED, Color::GREEN, "\x1b[33m"},
      {Style_Enum::WHITE_AND_WHITE, Color::BLUE, Color::RED, Color::GREEN, "\x1b[33m"},
  };
  for (const auto& c : cases) {
    // The vector is shared by the cases, so it is emptied to make entries 0 and 1 belong to this
    // style.
    writes.clear();
    const auto windows = Make(c.style);
    WINDOW_RECORD window(windows);
    window.Initialize(2, 3, 4, 20, Color::BLUE, Color::RED);
    const std::string style = platform::Image(c.style);
    EXPECT_EQ(window.Win.Frame_Color, c.frame) << style;
    EXPECT_EQ(window.Win.Mark_Color, c.mark) << style;
    window.Set_Frame_Color(Color::GREEN);
    EXPECT_EQ(window.Win.Frame_Color, c.after_set) << style;
    EXPECT_EQ(window.Win.Mark_Color, c.mark) << style;
    window.Draw_Text(1, 2, Color::YELLOW, L"hi");
    window.Draw_Text_Bold(2, 2, Color::YELLOW, L"hi");
    ASSERT_EQ(writes.size(), 2u) << style;
    EXPECT_EQ(writes[0], "\x1b[22m" + std::string(c.text) + "\x1b[3;5Hhi") << style;
    // Bold and colour share one sequence, so substr(2) cuts the escape character and bracket off
    // the expected colour, leaving "33m" to follow "01;".
    EXPECT_EQ(writes[1], "\x1b[01;" + std::string(c.text).substr(2) + "\x1b[4;5Hhi") << style;
  }
}

TEST_F(Windows_Test, RecordTextPositionIsCheckedAgainstTheTerminal) {
  const auto windows = Make();
  WINDOW_RECORD window(windows);
  window.Initialize(1, 1, 24, 80, Color::BLUE, Color::RED);
  // Outside 1 .. Term_Lines - 2 and 1 .. Term_Columns - 2: the constraint error, where the
  // plain window would raise METRIC_ERROR for line 0.
  const std::pair<int, int> bad[] = {{0, 1}, {23, 1}, {1, 0}, {1, 79}};
  // On 24 lines and 80 columns the last positions allowed are 22 and 78, so 23 and 79 are the
  // first ones refused.
  for (const auto& [line, column] : bad) {
    EXPECT_THROW(window.Draw_Text(line, column, Color::RED, L"a"), Constraint_Error)
        << line << "," << column;
    EXPECT_THROW(window.Draw_Text_Bold(line, column, Color::RED, L"a"), Constraint_Error)
        << line << "," << column;
  }
  EXPECT_THROW(windows.Draw_Text(window.Win, 0, 1, Color::RED, L"a"), METRIC_ERROR);
  // In range for the terminal but outside this window's interior.
  WINDOW_RECORD small(windows);
  small.Initialize(1, 1, 4, 10, Color::BLUE, Color::RED);
  EXPECT_THROW(small.Draw_Text(3, 1, Color::RED, L"a"), METRIC_ERROR);
  EXPECT_TRUE(writes.empty());
  small.Draw_Text(2, 8, Color::RED, L"a");
  EXPECT_EQ(writes.size(), 1u);
}

TEST_F(Windows_Test, CopiesDrawTheSameWindowThroughTheSameConfiguration) {
  const auto windows = Make();
  WINDOW_RECORD window(windows);
  window.Initialize(5, 6, 3, 8, Color::CYAN, Color::RED);
  WINDOW_RECORD copy = window;
  window.Draw_Window_Bold();
  copy.Draw_Window_Bold();
  ASSERT_EQ(writes.size(), 2u);
  // The copy keeps position, size and colours, and its output reaches the same vector.
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_EQ(writes[0].substr(0, 8), "\x1b[01;36m");
}

}  // namespace
