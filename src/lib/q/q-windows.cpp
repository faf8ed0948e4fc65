/*
 * Holds one window's geometry and colours and passes them to the ANSI windows for drawing.
 * Initialize fills Win, which the drawing calls hand on, so it comes before them. The colour style
 * is not stored: Initialize, Set_Frame_Color and the text calls each ask for it again.
 */
#include "lib/q/q-windows.hpp"

namespace Q::Windows {
namespace {

using platform::Constraint_Error;

// Both bounds are allowed. Returning the value lets Initialize check and store in one statement.
int In_Range(int value, int first, int last) {
  if (value < first || value > last) throw Constraint_Error();
  return value;
}

}  // namespace

const Ansi::Windows::Ansi_Windows& WINDOW_RECORD::Windows() const {
  return windows_ != nullptr ? *windows_ : Ansi::Windows::Configured();
}

void WINDOW_RECORD::Initialize(int line, int column, int lines, int columns, Color frame_color,
                               Color mark_color) {
  const auto& windows = Windows();
  Win.Line = In_Range(line, 1, windows.Term_Lines());
  Win.Column = In_Range(column, 1, windows.Term_Columns());
  Win.Lines = In_Range(lines, 2, windows.Term_Lines());
  Win.Columns = In_Range(columns, 5, windows.Term_Columns());
  Win.Frame = Ansi::Windows::Frame_Kind::PLAIN_FRAME;
  // Reached only when all four checks passed, so after a failure Saved still holds the earlier
  // geometry.
  Saved = {line, column, lines, columns};
  switch (windows.Style()) {
    case Style_Enum::BLACK_AND_WHITE:
    case Style_Enum::BLACK_AND_COLOR:
      frame_color = mark_color = Color::BLACK;
      break;
    case Style_Enum::WHITE_AND_COLOR:
      frame_color = mark_color = Color::WHITE;
      break;
    case Style_Enum::COLOR_AND_WHITE:
    case Style_Enum::COLOR_AND_COLOR:
    case Style_Enum::WHITE_AND_WHITE:
      break;
  }
  Win.Frame_Color = frame_color;
  Win.Mark_Color = mark_color;
}

void WINDOW_RECORD::Set_Frame_Color(Color color) {
  // WHITE_AND_COLOR is not refused, so the white set by Initialize can be replaced here.
  const Style_Enum style = Windows().Style();
  if (style == Style_Enum::BLACK_AND_WHITE || style == Style_Enum::BLACK_AND_COLOR) return;
  Win.Frame_Color = color;
}

void WINDOW_RECORD::Draw_Window() const { Windows().Draw_Window(Win); }

void WINDOW_RECORD::Draw_Window_Bold() const { Windows().Draw_Window_Bold(Win); }

Color WINDOW_RECORD::Text_Color(int line, int column, Color color) const {
  const auto& windows = Windows();
  In_Range(line, 1, windows.Term_Lines() - 2);
  In_Range(column, 1, windows.Term_Columns() - 2);
  return windows.Style() == Style_Enum::BLACK_AND_WHITE ? Color::WHITE : color;
}

void WINDOW_RECORD::Draw_Text(int line, int column, Color color, std::wstring_view text) const {
  // Text_Color is evaluated as an argument, so a bad position raises before anything is drawn.
  Windows().Draw_Text(Win, line, column, Text_Color(line, column, color), text);
}

void WINDOW_RECORD::Draw_Text_Bold(int line, int column, Color color,
                                   std::wstring_view text) const {
  Windows().Draw_Text_Bold(Win, line, column, Text_Color(line, column, color), text);
}

}  // namespace Q::Windows
