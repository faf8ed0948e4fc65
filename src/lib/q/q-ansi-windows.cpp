/*
 * Turns window and text requests into strings of ANSI bytes and hands each finished string to the
 * configured output. The public drawing calls are thin: plain and bold variants meet in Draw_Frame
 * and Draw_Any_Text, which pick the error messages and colour sequence by a flag, while centred
 * text has its own path. Each path checks the geometry against the terminal size, appends colour,
 * cursor moves and characters to a local string, and ends in Write. Set_Up must run before
 * Configured, which hands out the one shared object.
 */
#include "lib/q/q-ansi-windows.hpp"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Q::Ansi::Windows {
namespace {

using platform::Constraint_Error;

// The messages name the checks of the windows as the main procedure sets them up.
struct Frame_Messages {
  const char* outside;
  const char* narrow;
  const char* low;
};
constexpr Frame_Messages Plain_Frame_Messages = {"q-ansi-windows:152 instantiated at main:220",
                                                 "q-ansi-windows:155 instantiated at main:220",
                                                 "q-ansi-windows:158 instantiated at main:220"};
constexpr Frame_Messages Bold_Frame_Messages = {"q-ansi-windows:237 instantiated at main:220",
                                                "q-ansi-windows:240 instantiated at main:220",
                                                "q-ansi-windows:243 instantiated at main:220"};

// Both texts go into METRIC_ERROR: right_edge when the text passes the terminal, interior when it
// only fails to fit inside the frame.
struct Text_Messages {
  const char* right_edge;
  const char* interior;
};
constexpr Text_Messages Plain_Text_Messages = {"q-ansi-windows:351 instantiated at main:220",
                                               "q-ansi-windows:354 instantiated at main:220"};
constexpr Text_Messages Bold_Text_Messages = {"q-ansi-windows:373 instantiated at main:220",
                                              "q-ansi-windows:376 instantiated at main:220"};
constexpr Text_Messages Centered_Messages = {"q-ansi-windows:396 instantiated at main:220",
                                             "q-ansi-windows:399 instantiated at main:220"};

// Top-left, top-right, bottom-right, bottom-left, horizontal, vertical; the same for both kinds.
constexpr const char* Frame_Characters[] = {"++++-|", "++++-|"};

constexpr int Max_Term_Lines = 82;
constexpr int Max_Term_Columns = 320;

// A plain colour first ends the bold of an earlier bold drawing: the colour sequence alone
// leaves the terminal bold, and the text or mark meant to be plain would come out bold.
std::string Plain_Color(Color c) {
  return Console::Text_Attribute_Sequence(Console::Text_Attribute::NORMAL_TEXT) +
         Console::Foreground_Sequence(c);
}

// The bold sequence carries its own intensity code, so only the plain branch has to reset
// intensity first.
std::string Color_Sequence(Color c, bool bold) {
  return bold ? Console::Foreground_Bold_Sequence(c) : Plain_Color(c);
}

std::mutex set_up_lock;
// Owns the object for the rest of the program; the atomic pointer below lets readers reach it
// without taking the lock.
std::unique_ptr<const Ansi_Windows> configured_windows;
std::atomic<const Ansi_Windows*> configured{nullptr};

}  // namespace

// Example: ESC "[31mHi" followed by a tab gives 2 + 4 = 6. Only "m" ends an escape, so after an
// ESC with no later "m" the rest of the text counts nothing.
int Visible_Length(std::wstring_view text) {
  int length = 0;
  bool in_escape = false;
  for (wchar_t c : text) {
    if (in_escape) {
      if (c == L'm') in_escape = false;
    } else if (c == 27) {
      in_escape = true;
    } else {
      length += c == L'\t' ? 4 : 1;
    }
  }
  return length;
}

Ansi_Windows::Ansi_Windows(Configuration configuration)
    : configuration_(std::move(configuration)) {
  // The checks read the member because the parameter has already been moved from.
  if (configuration_.Term_Lines < 1 || configuration_.Term_Lines > Max_Term_Lines ||
      configuration_.Term_Columns < 1 || configuration_.Term_Columns > Max_Term_Columns)
    throw Constraint_Error();
}

void Ansi_Windows::Write(const std::string& bytes) const {
  if (configuration_.Output)
    configuration_.Output(bytes);
  else
    platform::Write_Output(bytes);
}

void Ansi_Windows::Draw_Window(const Window_Type& win) const { Draw_Frame(win, false); }

void Ansi_Windows::Draw_Window_Bold(const Window_Type& win) const { Draw_Frame(win, true); }

void Ansi_Windows::Draw_Frame(const Window_Type& win, bool bold) const {
  const Frame_Messages& messages = bold ? Bold_Frame_Messages : Plain_Frame_Messages;
  if (win.Column < 1 || win.Column + win.Columns - 1 > Term_Columns() || win.Line < 1 ||
      win.Line + win.Lines - 1 > Term_Lines())
    throw METRIC_ERROR(messages.outside);
  // Two corners and the three characters of "[X]" need 5 columns; with fewer, the unsigned inner -
  // 3 below would wrap around to a huge count.
  if (win.Columns < 5) throw METRIC_ERROR(messages.narrow);
  if (win.Lines < 2) throw METRIC_ERROR(messages.low);

  // The position of the frame kind is the index, so a new kind needs its own row in
  // Frame_Characters.
  const std::string_view chars = Frame_Characters[platform::Pos(win.Frame)];
  const std::size_t inner = static_cast<std::size_t>(win.Columns - 2);

  std::string out;
  // Only a size hint: each row gets its columns plus room for a cursor move, and the string still
  // grows if that falls short.
  out.reserve(static_cast<std::size_t>(win.Lines) * (static_cast<std::size_t>(win.Columns) + 12) +
              32);
  out += Color_Sequence(win.Frame_Color, bold);

  // Bottom border first, then the top border with its close mark, then the interior lines.
  out += Console::Move_Cursor_Sequence(win.Line + win.Lines - 1, win.Column);
  out += chars[3];
  out.append(inner, chars[4]);
  out += chars[2];

  out += Console::Move_Cursor_Sequence(win.Line, win.Column);
  out += chars[0];
  out.append(inner - 3, chars[4]);
  out += "[X]";
  out += chars[1];

  for (int i = 1; i <= win.Lines - 2; ++i) {
    out += Console::Move_Cursor_Sequence(win.Line + i, win.Column);
    out += chars[5];
    out.append(inner, ' ');
    out += chars[5];
  }

  out += Plain_Color(win.Mark_Color);
  // Overwrites the X already drawn in the frame's colour. With Column 10 and Columns 20 the right
  // corner is at 29 and "[X]" fills 26 to 28, so the X is at 10 + 20 - 3 = 27.
  out += Console::Move_Cursor_Sequence(win.Line, win.Column + win.Columns - 3);
  out += 'X';
  Write(out);
}

void Ansi_Windows::Draw_Text(const Window_Type& win, int line, int column, Color color,
                             std::wstring_view text) const {
  Draw_Any_Text(win, line, column, color, text, false);
}

void Ansi_Windows::Draw_Text_Bold(const Window_Type& win, int line, int column, Color color,
                                  std::wstring_view text) const {
  Draw_Any_Text(win, line, column, color, text, true);
}

void Ansi_Windows::Draw_Any_Text(const Window_Type& win, int line, int column, Color color,
                                 std::wstring_view text, bool bold) const {
  const Text_Messages& messages = bold ? Bold_Text_Messages : Plain_Text_Messages;
  const int at_line = win.Line + line;
  const int at_column = win.Column + column;
  if (at_line < 1 || at_line > Term_Lines() || at_column < 1 || at_column > Term_Columns())
    throw Constraint_Error();
  const int length = Visible_Length(text);
  if (length > Term_Columns()) throw Constraint_Error();
  if (at_column + length - 1 > Term_Columns()) throw METRIC_ERROR(messages.right_edge);
  // With Columns 20 the interior is 18 wide: a text of 4 at column 15 ends at 18 and fits, one of
  // 5 does not.
  if (!(column >= 1 && column + length - 1 <= win.Columns - 2 && line >= 1 &&
        line <= win.Lines - 2))
    throw METRIC_ERROR(messages.interior);

  std::string out = Color_Sequence(color, bold);
  out += Console::Move_Cursor_Sequence(at_line, at_column);
  out += platform::To_UTF8(text);
  Write(out);
}

void Ansi_Windows::Draw_Centered_Text(const Window_Type& win, std::wstring_view text) const {
  const Text_Messages& messages = Centered_Messages;
  const int at_line = win.Line + 1;
  if (at_line < 1 || at_line > Term_Lines() || win.Column + 1 > Term_Columns())
    throw Constraint_Error();
  const int length = Visible_Length(text);
  if (length > Term_Columns()) throw Constraint_Error();
  // Tests the text as if it began at the first interior column, Column + 1, whose last character
  // falls on Column + length.
  if (win.Column + length > Term_Columns()) throw METRIC_ERROR(messages.right_edge);
  if (length >= win.Columns - 1 || win.Lines < 3) throw METRIC_ERROR(messages.interior);
  // Integer division leaves the odd column on the right: Column 10, Columns 20 and length 5 leave
  // 13 free, so 6 go left and the text covers 17 to 21.
  const int start = win.Column + 1 + (win.Columns - 2 - length) / 2;
  // A window that itself passes the right edge would push the centred text past it.
  if (start + length - 1 > Term_Columns()) throw METRIC_ERROR(messages.right_edge);

  std::string out = Plain_Color(Color::WHITE);
  out += Console::Move_Cursor_Sequence(at_line, start);
  out += platform::To_UTF8(text);
  Write(out);
}

const Ansi_Windows& Set_Up(Configuration configuration) {
  std::lock_guard lock(set_up_lock);
  if (configured_windows) throw platform::Error(PLATFORM_UNIT_LINE() + " windows already set up");
  // If the constructor rejects the configuration, the pointer stays null and Set_Up can be called
  // again.
  configured_windows = std::make_unique<const Ansi_Windows>(std::move(configuration));
  // Stored only after construction; the release pairs with the acquire in Configured, so a thread
  // that sees the pointer also sees the complete object.
  configured.store(configured_windows.get(), std::memory_order_release);
  return *configured_windows;
}

const Ansi_Windows& Configured() {
  const Ansi_Windows* windows = configured.load(std::memory_order_acquire);
  if (windows == nullptr) throw platform::Error(PLATFORM_UNIT_LINE() + " windows not set up");
  return *windows;
}

}  // namespace Q::Ansi::Windows
