// The window record every agent draws through: one window with the geometry it was given, its
// colours chosen by the configured colour style, and the drawing forwarded to the ANSI windows.
#pragma once

#include <string_view>

#include "lib/q/q-ansi-windows.hpp"

namespace Q::Windows {

using Color = Ansi::Windows::Color;

// The geometry given to Initialize.
struct Saved_Geometry {
  int Line = 0;
  int Column = 0;
  int Lines = 0;
  int Columns = 0;
};

// A window record may be copied by value; copies draw through the same windows.
class WINDOW_RECORD {
 public:
  // Draws through the program's configured windows (Ansi::Windows::Set_Up).
  WINDOW_RECORD() = default;
  // Draws through `windows`, which must outlive the record and its copies.
  explicit WINDOW_RECORD(const Ansi::Windows::Ansi_Windows& windows) : windows_(&windows) {}
  virtual ~WINDOW_RECORD() = default;

  // Checks and stores Line (1 .. Term_Lines), Column (1 .. Term_Columns), Lines
  // (2 .. Term_Lines) and Columns (5 .. Term_Columns) in this order; the first value out of
  // range raises platform::Constraint_Error, the fields stored before it keep their new
  // values. Whether the window fits the terminal is checked when it is drawn. Then sets the
  // first frame kind, Saved, and the colours by the style: BLACK_AND_WHITE and BLACK_AND_COLOR
  // make both BLACK, WHITE_AND_COLOR both WHITE, the others keep the colours given.
  virtual void Initialize(int line, int column, int lines, int columns, Color frame_color,
                          Color mark_color);

  // Sets the frame colour, except under BLACK_AND_WHITE and BLACK_AND_COLOR.
  virtual void Set_Frame_Color(Color color);

  // Ansi_Windows::Draw_Window / Draw_Window_Bold of Win.
  virtual void Draw_Window() const;
  virtual void Draw_Window_Bold() const;

  // Line must lie in 1 .. Term_Lines - 2 and Column in 1 .. Term_Columns - 2
  // (platform::Constraint_Error otherwise); under BLACK_AND_WHITE the colour becomes WHITE;
  // then Ansi_Windows::Draw_Text / Draw_Text_Bold of Win.
  virtual void Draw_Text(int line, int column, Color color, std::wstring_view text) const;
  virtual void Draw_Text_Bold(int line, int column, Color color, std::wstring_view text) const;

  Saved_Geometry Saved;
  Ansi::Windows::Window_Type Win;

 private:
  const Ansi::Windows::Ansi_Windows& Windows() const;
  Color Text_Color(int line, int column, Color color) const;

  const Ansi::Windows::Ansi_Windows* windows_ = nullptr;
};

}  // namespace Q::Windows
