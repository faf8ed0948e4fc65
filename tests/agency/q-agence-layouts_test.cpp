/*
 * Checks the geometry that Voice_Columns_Layout writes into seven window records and the blank
 * form that Name_Field_Layout returns. The layout call takes lines, columns and a column offset
 * and fills the records in place, so the tests read them back afterwards. Bad input surfaces as
 * Constraint_Error, and a record still holding 0 in Lines or Columns shows how far the call had
 * got.
 */
#include "agency/q-agence-layouts.hpp"

#include <gtest/gtest.h>

#include "lib/q/q-ansi-windows.hpp"
#include "platform/errors.hpp"

namespace {

using Q::Agence::Layouts::Name_Field_Layout;
using Q::Agence::Layouts::Voice_Column_Windows;
using Q::Agence::Layouts::Voice_Columns_Layout;
using Q::Windows::Color;
using Q::Windows::WINDOW_RECORD;

struct Layouts : ::testing::Test {
  Q::Ansi::Windows::Ansi_Windows windows{
      {67, 240, Q::Style_Enum::COLOR_AND_COLOR, [](std::string_view) {}}};
  // The records are built from `windows`, so that member must stay declared above this one.
  Voice_Column_Windows columns{WINDOW_RECORD(windows), WINDOW_RECORD(windows),
                               WINDOW_RECORD(windows), WINDOW_RECORD(windows),
                               WINDOW_RECORD(windows), WINDOW_RECORD(windows),
                               WINDOW_RECORD(windows)};
};

TEST_F(Layouts, ActivityAndPersonListsOfTheDefaultTerminal) {
  const int expected_columns[] = {2, 12, 20, 36, 52, 68, 90};
  // The widths add up to 116, so from column 2 they end at 117, which is 120 - 3.
  const int expected_widths[] = {10, 8, 16, 16, 16, 22, 28};
  // The second pass reuses the records of the first, so the call must also replace values already
  // set.
  for (int offset : {0, 120}) {
    Voice_Columns_Layout(columns, 44, 120, offset);
    for (std::size_t w = 0; w < columns.size(); ++w) {
      SCOPED_TRACE("offset " + std::to_string(offset) + " window " + std::to_string(w + 1));
      const auto& win = columns[w].Win;
      EXPECT_EQ(win.Line, 15);
      EXPECT_EQ(win.Lines, 42);
      EXPECT_EQ(win.Column, offset + expected_columns[w]);
      EXPECT_EQ(win.Columns, expected_widths[w]);
      EXPECT_EQ(win.Frame_Color, Color::CYAN);
      EXPECT_EQ(win.Mark_Color, Color::RED);
    }
    // Side by side without gaps, up to Offset + Columns - 3.
    EXPECT_EQ(columns[6].Win.Column + columns[6].Win.Columns - 1, offset + 120 - 3);
  }
}

TEST_F(Layouts, RangeFailuresBeforeAnyWindowIsSet) {
  struct Case {
    int Lines, Columns;
  };
  // Two cases fail on the lines and two on the columns; the other argument is one that works
  // elsewhere.
  for (Case c : {Case{2, 120}, Case{85, 120}, Case{44, 92}, Case{44, 413}}) {
    Voice_Column_Windows fresh = columns;
    EXPECT_THROW(Voice_Columns_Layout(fresh, c.Lines, c.Columns, 0), platform::Constraint_Error)
        << c.Lines << " x " << c.Columns;
    for (const auto& window : fresh) EXPECT_EQ(window.Win.Lines, 0);
  }
}

TEST_F(Layouts, SeventhWindowOfFourColumnsIsRefusedAfterTheOthers) {
  // The seventh window starts at 90 and ends at Columns - 3: 120 columns leave it 28, 96 leave it
  // 4.
  EXPECT_THROW(Voice_Columns_Layout(columns, 44, 96, 0), platform::Constraint_Error);
  for (std::size_t w = 0; w < 6; ++w) EXPECT_EQ(columns[w].Win.Lines, 42);
  EXPECT_EQ(columns[6].Win.Columns, 0);  // Initialize stops at the width
}

TEST(Voice_Columns_Layout, ColumnBeyond320StopsAtThatWindow) {
  Q::Ansi::Windows::Ansi_Windows wide{{67, 320, Q::Style_Enum::COLOR_AND_COLOR, {}}};
  Voice_Column_Windows columns{WINDOW_RECORD(wide), WINDOW_RECORD(wide), WINDOW_RECORD(wide),
                               WINDOW_RECORD(wide), WINDOW_RECORD(wide), WINDOW_RECORD(wide),
                               WINDOW_RECORD(wide)};
  // Offset 240: windows 1 to 6 start at 242 .. 308, window 7 would start at 330.
  EXPECT_THROW(Voice_Columns_Layout(columns, 44, 100, 240), platform::Constraint_Error);
  EXPECT_EQ(columns[5].Win.Column, 308);
  EXPECT_EQ(columns[6].Win.Lines, 0);
}

TEST(Name_Field_Layout, EveryCallGivesAFreshBlankForm) {
  auto form = Name_Field_Layout();
  // Text, Last and Current are all changed first, so a form shared between calls would show here.
  form.Fields[1].Text[0] = L'x';
  form.Fields[1].Last = 1;
  form.Current = 2;
  form = Name_Field_Layout();
  EXPECT_EQ(form.Current, 1);
  const int lines[] = {1, 1, 2};
  const int cols[] = {1, 8, 9};
  for (std::size_t f = 0; f < 3; ++f) {
    // Ids count from 0, while Current counts from 1.
    EXPECT_EQ(form.Fields[f].Id, f);
    EXPECT_EQ(form.Fields[f].Text, std::wstring(45, L' '));
    EXPECT_EQ(form.Fields[f].Last, 0);
    EXPECT_EQ(form.Fields[f].Line, lines[f]);
    EXPECT_EQ(form.Fields[f].Column, cols[f]);
  }
}

}  // namespace
