// Framed text windows drawn with ANSI sequences: the frame with its close mark "[X]", and texts
// inside the frame, in colour.
//
// The terminal's size, the colour style and the output are a Configuration that the main
// procedure builds once, after reading its command line, and hands over: an Ansi_Windows object
// keeps it unchanged for its whole life. Set_Up installs the program's one configured object,
// which window records use unless they are bound to another (tests bind their own).
//
// Every drawing operation checks everything first and builds its whole output, then writes it
// in one piece through the configured output: a call that raises has written nothing, and two
// threads that draw at once never interleave inside one call. Callers that draw from several
// threads still keep to one at a time, so that their windows do not overlap half-drawn.
// A plain colour is written with normal intensity first, so that what is meant plain does not
// stay bold after a bold drawing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/q/q-ansi-console.hpp"
#include "lib/q/q.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace Q::Ansi::Windows {

// A window or a text that does not fit. The message names the broken check (for instance
// "q-ansi-windows:152 instantiated at main:220").
PLATFORM_DECLARE_ERROR(METRIC_ERROR, "Q.ANSI.WINDOWS.METRIC_ERROR");

using Color = Console::Color;

// Both kinds draw with the same characters "++++-|".
PLATFORM_ENUM(Frame_Kind, PLAIN_FRAME, SECOND_FRAME)

// A window on the terminal. Line and Column are those of the top-left corner (counted from 1);
// Lines and Columns the outer size, borders included. Interior positions count from 1 at the
// first line under the top border and the first column right of the left border.
struct Window_Type {
  int Line = 0;
  int Column = 0;
  int Lines = 0;
  int Columns = 0;
  Frame_Kind Frame = Frame_Kind::PLAIN_FRAME;
  Color Frame_Color = Color::BLACK;
  Color Mark_Color = Color::BLACK;
};

// Receives each drawing's bytes in one call.
using Output_Function = std::function<void(std::string_view)>;

struct Configuration {
  int Term_Lines = 67;     // 1 .. 82
  int Term_Columns = 240;  // 1 .. 320
  Style_Enum Style = Style_Enum::COLOR_AND_COLOR;
  // Empty: standard output, under the process's one output lock.
  Output_Function Output;
};

// Visible length of a text: a tab counts 4, an ESC and everything up to and including the next
// "m" count nothing, any other character counts 1.
int Visible_Length(std::wstring_view text);

// The drawing operations over one fixed configuration. Immutable: any thread may call it, and
// it must outlive the window records bound to it.
class Ansi_Windows {
 public:
  // platform::Constraint_Error when Term_Lines is outside 1 .. 82 or Term_Columns outside
  // 1 .. 320.
  explicit Ansi_Windows(Configuration configuration);

  int Term_Lines() const { return configuration_.Term_Lines; }
  int Term_Columns() const { return configuration_.Term_Columns; }
  Style_Enum Style() const { return configuration_.Style; }

  // The frame, the close mark and a blank interior; the frame in Frame_Color, the X of the mark
  // in Mark_Color. METRIC_ERROR when the window lies outside the terminal, is narrower than 5
  // columns or lower than 2 lines. The colour last set stays in force.
  void Draw_Window(const Window_Type& win) const;
  // The same with the frame in bold (the mark stays plain).
  void Draw_Window_Bold(const Window_Type& win) const;

  // Text at interior position (line, column) in the colour. Constraint_Error when the position
  // lies outside the terminal or the text is longer than the terminal is wide; METRIC_ERROR
  // when the text passes the terminal's right edge or does not fit the interior.
  void Draw_Text(const Window_Type& win, int line, int column, Color color,
                 std::wstring_view text) const;
  void Draw_Text_Bold(const Window_Type& win, int line, int column, Color color,
                      std::wstring_view text) const;

  // Text in WHITE on interior line 1, centred (an odd free column goes to the right). Same
  // failures; METRIC_ERROR also for a window of fewer than 3 lines.
  void Draw_Centered_Text(const Window_Type& win, std::wstring_view text) const;

 private:
  void Draw_Frame(const Window_Type& win, bool bold) const;
  void Draw_Any_Text(const Window_Type& win, int line, int column, Color color,
                     std::wstring_view text, bool bold) const;
  void Write(const std::string& bytes) const;

  const Configuration configuration_;
};

// Installs the program's configured windows; called once by the main procedure before any
// window is drawn. A second call raises platform::Error and changes nothing.
const Ansi_Windows& Set_Up(Configuration configuration);

// The configured windows; platform::Error before Set_Up.
const Ansi_Windows& Configured();

}  // namespace Q::Ansi::Windows
