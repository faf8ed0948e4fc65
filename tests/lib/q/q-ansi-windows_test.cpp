/*
 * Pins down what the window drawing sends to a terminal and when it refuses to draw. The drawing
 * calls go through an output function that stores the bytes in memory; tests then either compare
 * the raw escape sequences or replay the writes on a small terminal model and read cells back.
 * Refused drawings are checked for their exception and for an output that stayed empty. The last
 * test configures the one process-wide set of windows, and its checks depend on their order.
 */
#include "lib/q/q-ansi-windows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/q/q-windows.hpp"
#include "platform/wide.hpp"

namespace {

using Q::Style_Enum;
using Q::Ansi::Console::Color;
using namespace Q::Ansi::Windows;
using platform::Constraint_Error;

// Keeps every write of the windows apart.
struct Capture {
  std::vector<std::string> writes;
  // The returned function holds a pointer to this object, so the Capture must stay alive and in
  // place as long as a window set may draw.
  Output_Function Output() {
    return [this](std::string_view bytes) { writes.emplace_back(bytes); };
  }
};

// A terminal that understands cursor moves and foreground colours, enough to read back what a
// drawing left on the screen.
class Screen {
 public:
  Screen(int lines, int columns)
      : chars_(lines, std::string(columns, ' ')), colors_(lines, std::vector<int>(columns, 0)) {}

  // Cursor, colour and intensity live in members and carry over from one call to the next. An
  // escape has to be complete within one call, because its end is searched for in these bytes
  // only.
  void Apply(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        // The first H or m ends the sequence, and the body drops the two leading bytes. For
        // "\x1b[2;1H" starting at 0, end is 5 and the body is the 3 characters "2;1".
        const std::size_t end = bytes.find_first_of("Hm", i);
        const std::string body = bytes.substr(i + 2, end - i - 2);
        const auto semi = body.find(';');
        if (bytes[end] == 'H') {
          line_ = std::stoi(body.substr(0, semi));
          column_ = std::stoi(body.substr(semi + 1));
        } else if (body == "22") {
          bold_ = false;  // normal intensity; the colour stays
        } else {
          // A colour alone keeps the intensity in force, as a real terminal does.
          if (body.rfind("01;", 0) == 0) bold_ = true;
          color_ = std::stoi(semi == std::string::npos ? body : body.substr(semi + 1));
        }
        i = end + 1;
      } else {
        // Bounds-checked access turns a character drawn outside the screen into an exception. One
        // byte fills one cell, so only single-byte text reads back correctly.
        chars_.at(line_ - 1).at(column_ - 1) = bytes[i];
        colors_.at(line_ - 1).at(column_ - 1) = bold_ ? 100 + color_ : color_;
        ++column_;
        ++i;
      }
    }
  }

  std::string Line(int line) const { return chars_.at(line - 1); }
  std::string Text(int line, int column, int length) const {
    return Line(line).substr(column - 1, length);
  }
  // Foreground code of a cell, 100 more when bold.
  int Color_At(int line, int column) const { return colors_.at(line - 1).at(column - 1); }

 private:
  std::vector<std::string> chars_;
  std::vector<std::vector<int>> colors_;
  int line_ = 1, column_ = 1, color_ = 0;
  bool bold_ = false;
};

Window_Type Window(int line, int column, int lines, int columns, Color frame = Color::BLUE,
                   Color mark = Color::RED) {
  return Window_Type{line, column, lines, columns, Frame_Kind::PLAIN_FRAME, frame, mark};
}

class Ansi_Windows_Test : public testing::Test {
 protected:
  Ansi_Windows Make(int lines = 24, int columns = 80,
                    Style_Enum style = Style_Enum::COLOR_AND_COLOR) {
    return Ansi_Windows(Configuration{lines, columns, style, capture.Output()});
  }
  // Replays the writes made so far on a blank screen, in order, so where drawings overlap the
  // later one wins.
  Screen Drawn(int lines = 24, int columns = 80) {
    Screen screen(lines, columns);
    for (const auto& w : capture.writes) screen.Apply(w);
    return screen;
  }
  Capture capture;
};

TEST_F(Ansi_Windows_Test, SmallestWindowIsDrawnBottomTopThenMarkInOneWrite) {
  const auto windows = Make();
  windows.Draw_Window(Window(1, 1, 2, 5));
  ASSERT_EQ(capture.writes.size(), 1u);
  // The mark goes last because the top line already contains an X in the frame's colour, which the
  // mark paints over. Its column is 1 + 5 - 3 = 3. The 22 before a colour switches off bold left
  // by an earlier drawing.
  EXPECT_EQ(capture.writes[0],
            "\x1b[22m\x1b[34m\x1b[2;1H+---+\x1b[1;1H+[X]+\x1b[22m\x1b[31m\x1b[1;3HX");
}

TEST_F(Ansi_Windows_Test, FrameInteriorAndMarkLandWhereTheyBelong) {
  const auto windows = Make();
  windows.Draw_Window(Window(3, 10, 4, 12, Color::GREEN, Color::YELLOW));
  windows.Draw_Window_Bold(Window(10, 1, 3, 6, Color::CYAN, Color::MAGENTA));
  windows.Draw_Text(Window(10, 1, 3, 6), 1, 1, Color::GREEN, L"ok");
  const Screen screen = Drawn();
  EXPECT_EQ(screen.Text(3, 10, 12), "+-------[X]+");
  EXPECT_EQ(screen.Text(4, 10, 12), "|          |");
  EXPECT_EQ(screen.Text(5, 10, 12), "|          |");
  EXPECT_EQ(screen.Text(6, 10, 12), "+----------+");
  EXPECT_EQ(screen.Line(7), std::string(80, ' '));
  EXPECT_EQ(screen.Color_At(3, 10), 32);
  EXPECT_EQ(screen.Color_At(6, 21), 32);
  EXPECT_EQ(screen.Color_At(3, 19), 33);  // the X, at Column + Columns - 3

  EXPECT_EQ(screen.Text(10, 1, 6), "+-[X]+");
  EXPECT_EQ(screen.Text(11, 1, 6), "|ok  |");
  EXPECT_EQ(screen.Text(12, 1, 6), "+----+");
  EXPECT_EQ(screen.Color_At(10, 1), 136);  // bold frame
  EXPECT_EQ(screen.Color_At(10, 4), 35);   // plain mark
  EXPECT_EQ(screen.Color_At(11, 1), 136);
  EXPECT_EQ(screen.Color_At(11, 2), 32);   // plain text after a bold frame
}

TEST_F(Ansi_Windows_Test, DrawingThatDoesNotFitRaisesItsMessageAndWritesNothing) {
  const auto windows = Make(24, 80);
  const Window_Type twelve = Window(5, 10, 5, 12);
  struct Case {
    const char* name;
    std::function<void()> draw;
    const char* message;
  };
  // Several limits are missed by just one: 20 + 6 - 1 = 25 of 24 lines, 75 + 7 - 1 = 81 of 80
  // columns. The order of checks shows too: the 11-character text in the window at column 70 is
  // too wide for the interior and also ends in column 81, and the terminal edge is what gets
  // reported. In "\t\tab" a tab counts 4, so 10 visible columns starting at 3 end at 12, beyond
  // the interior's 10.
  const std::vector<Case> cases = {
      {"below the last line", [&] { windows.Draw_Window(Window(20, 1, 6, 10)); },
       "q-ansi-windows:152 instantiated at main:220"},
      {"left of column 1", [&] { windows.Draw_Window(Window(1, 0, 3, 10)); },
       "q-ansi-windows:152 instantiated at main:220"},
      {"past the right edge", [&] { windows.Draw_Window(Window(1, 75, 3, 7)); },
       "q-ansi-windows:152 instantiated at main:220"},
      {"above line 1", [&] { windows.Draw_Window(Window(0, 1, 3, 10)); },
       "q-ansi-windows:152 instantiated at main:220"},
      {"too narrow", [&] { windows.Draw_Window(Window(1, 1, 3, 4)); },
       "q-ansi-windows:155 instantiated at main:220"},
      {"too low", [&] { windows.Draw_Window(Window(1, 1, 1, 10)); },
       "q-ansi-windows:158 instantiated at main:220"},
      {"bold outside", [&] { windows.Draw_Window_Bold(Window(24, 1, 2, 10)); },
       "q-ansi-windows:237 instantiated at main:220"},
      {"bold too narrow", [&] { windows.Draw_Window_Bold(Window(1, 1, 3, 4)); },
       "q-ansi-windows:240 instantiated at main:220"},
      {"bold too low", [&] { windows.Draw_Window_Bold(Window(1, 1, 1, 10)); },
       "q-ansi-windows:243 instantiated at main:220"},
      {"text past the right edge",
       [&] { windows.Draw_Text(Window(1, 70, 3, 11), 1, 1, Color::WHITE, L"0123456789A"); },
       "q-ansi-windows:351 instantiated at main:220"},
      {"text wider than the interior",
       [&] { windows.Draw_Text(twelve, 1, 1, Color::WHITE, L"0123456789A"); },
       "q-ansi-windows:354 instantiated at main:220"},
      {"text on interior line 0", [&] { windows.Draw_Text(twelve, 0, 1, Color::WHITE, L"a"); },
       "q-ansi-windows:354 instantiated at main:220"},
      {"text under the interior", [&] { windows.Draw_Text(twelve, 4, 1, Color::WHITE, L"a"); },
       "q-ansi-windows:354 instantiated at main:220"},
      {"empty text at interior column 12",
       [&] { windows.Draw_Text(twelve, 1, 12, Color::WHITE, L""); },
       "q-ansi-windows:354 instantiated at main:220"},
      {"bold text past the right edge",
       [&] { windows.Draw_Text_Bold(Window(1, 70, 3, 11), 1, 5, Color::RED, L"0123456"); },
       "q-ansi-windows:373 instantiated at main:220"},
      {"bold text wider than the interior",
       [&] { windows.Draw_Text_Bold(twelve, 2, 3, Color::RED, L"\t\tab"); },
       "q-ansi-windows:376 instantiated at main:220"},
      {"centred past the right edge",
       [&] { windows.Draw_Centered_Text(Window(1, 75, 3, 5), L"abcdef"); },
       "q-ansi-windows:396 instantiated at main:220"},
      // The window itself passes the right edge: centring would carry the text past it.
      {"centred in a window past the right edge",
       [&] { windows.Draw_Centered_Text(Window(1, 60, 3, 60), L"abcdefgh"); },
       "q-ansi-windows:396 instantiated at main:220"},
      {"centred too long", [&] { windows.Draw_Centered_Text(twelve, L"0123456789A"); },
       "q-ansi-windows:399 instantiated at main:220"},
      {"centred in a 2-line window", [&] { windows.Draw_Centered_Text(Window(1, 1, 2, 12), L"ab"); },
       "q-ansi-windows:399 instantiated at main:220"},
  };
  for (const auto& c : cases) {
    try {
      c.draw();
      ADD_FAILURE() << c.name << ": nothing raised";
    } catch (const METRIC_ERROR& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
      EXPECT_STREQ(e.Full_Name(), "Q.ANSI.WINDOWS.METRIC_ERROR");
    }
    // The capture is not cleared between cases, so a stray write fails its own case and the ones
    // after it; the first name reported is the culprit.
    EXPECT_TRUE(capture.writes.empty()) << c.name;
  }
}

// A position or length that is itself outside the terminal's range gives a different error from a
// text that starts inside and runs over the edge.
TEST_F(Ansi_Windows_Test, PositionsOutsideTheTerminalFailWithTheConstraintError) {
  const auto windows = Make(24, 80);
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"line before the terminal",
       [&] { windows.Draw_Text(Window(1, 1, 3, 10), -1, 1, Color::RED, L"a"); }},
      {"line after the terminal",
       [&] { windows.Draw_Text(Window(20, 1, 3, 10), 5, 1, Color::RED, L"a"); }},
      {"column after the terminal",
       [&] { windows.Draw_Text_Bold(Window(1, 70, 3, 10), 1, 11, Color::RED, L"a"); }},
      {"text longer than the terminal",
       [&] { windows.Draw_Text(Window(1, 1, 3, 10), 1, 1, Color::RED, std::wstring(81, L'x')); }},
      {"centred line after the terminal",
       [&] { windows.Draw_Centered_Text(Window(24, 1, 3, 10), L"a"); }},
      {"centred column after the terminal",
       [&] { windows.Draw_Centered_Text(Window(1, 80, 3, 10), L""); }},
  };
  for (const auto& [name, draw] : cases) {
    EXPECT_THROW(draw(), Constraint_Error) << name;
    EXPECT_TRUE(capture.writes.empty()) << name;
  }
  // A character that UTF-8 cannot carry in 16 bits fails before anything is written.
  EXPECT_THROW(windows.Draw_Text(Window(1, 1, 3, 10), 1, 1, Color::RED, std::wstring(1, 0x110000)),
               platform::Encoding_Error);
  EXPECT_TRUE(capture.writes.empty());
}

TEST(Ansi_Windows, VisibleLength) {
  // A tab counts 4, so "\tab" is 4 + 2 = 6. An escape counts nothing up to and including its m,
  // while an m outside an escape is an ordinary character. Characters are counted, not UTF-8
  // bytes: the accented text gives 3 although it encodes to 5 bytes.
  const std::pair<std::wstring, int> cases[] = {
      {L"", 0},
      {L"\x1b[1mHello", 5},
      {L"\tab", 6},
      {L"a\x1b[31;1mb\x1b[0m", 2},
      {L"\x1b[1", 0},  // an escape that never ends hides the rest
      {L"mm", 2},
      {L"\u00e9t\u00e9", 3},
  };
  for (const auto& [text, length] : cases)
    EXPECT_EQ(Visible_Length(text), length) << platform::To_UTF8(text);
}

TEST_F(Ansi_Windows_Test, TextIsWrittenUnchangedAtItsInteriorPosition) {
  const auto windows = Make();
  const Window_Type twelve = Window(5, 10, 4, 12);
  windows.Draw_Text(twelve, 1, 1, Color::GREEN, L"0123456789");  // fills the interior
  // Column 11 is one past the interior, yet an empty text fits because it ends at 11 + 0 - 1 = 10.
  // Colour and cursor move are sent even so.
  windows.Draw_Text(twelve, 2, 11, Color::GREEN, L"");            // empty text at column 11
  // The escape inside the text passes through and takes no room: ab, a tab and c make 2 + 4 + 1 =
  // 7 columns, from 2 to 8.
  windows.Draw_Text_Bold(twelve, 2, 2, Color::YELLOW, L"\x1b[4mab\tc");
  windows.Draw_Text(twelve, 1, 1, Color::RED, L"d\u00e9j\u00e0");
  ASSERT_EQ(capture.writes.size(), 4u);
  EXPECT_EQ(capture.writes[0], "\x1b[22m\x1b[32m\x1b[6;11H0123456789");
  EXPECT_EQ(capture.writes[1], "\x1b[22m\x1b[32m\x1b[7;21H");
  EXPECT_EQ(capture.writes[2], "\x1b[01;33m\x1b[7;12H\x1b[4mab\tc");
  EXPECT_EQ(capture.writes[3], "\x1b[22m\x1b[31m\x1b[6;11Hd\xc3\xa9j\xc3\xa0");
}

TEST_F(Ansi_Windows_Test, CentredTextStartsInTheMiddleInWhite) {
  const auto windows = Make();
  // The start is column 10 + 1 plus half the free columns, rounded down: 6 / 2 and 7 / 2 both give
  // 3, so column 14. Nine characters leave 1 free, and 1 / 2 is 0, so column 11.
  windows.Draw_Centered_Text(Window(2, 10, 3, 12), L"abcd");  // 6 free columns: 3 and 3
  windows.Draw_Centered_Text(Window(2, 10, 3, 12), L"abc");   // 7 free: 3 left, 4 right
  windows.Draw_Centered_Text(Window(2, 10, 3, 12), L"012345678");
  ASSERT_EQ(capture.writes.size(), 3u);
  EXPECT_EQ(capture.writes[0], "\x1b[22m\x1b[37m\x1b[3;14Habcd");
  EXPECT_EQ(capture.writes[1], "\x1b[22m\x1b[37m\x1b[3;14Habc");
  EXPECT_EQ(capture.writes[2], "\x1b[22m\x1b[37m\x1b[3;11H012345678");
}

TEST(Ansi_Windows, ConfigurationOutsideTheTerminalLimitsIsRefused) {
  // One step outside each limit: lines run from 1 to 82 and columns from 1 to 320, as the two
  // accepted sets below confirm.
  const std::pair<int, int> bad[] = {{0, 80}, {83, 80}, {24, 0}, {24, 321}};
  for (const auto& [lines, columns] : bad)
    EXPECT_THROW(Ansi_Windows(Configuration{lines, columns, Style_Enum::COLOR_AND_COLOR, {}}),
                 Constraint_Error)
        << lines << "x" << columns;
  const Ansi_Windows largest(Configuration{82, 320, Style_Enum::COLOR_AND_COLOR, {}});
  EXPECT_EQ(largest.Term_Lines(), 82);
  EXPECT_EQ(largest.Term_Columns(), 320);
  const Ansi_Windows smallest(Configuration{1, 1, Style_Enum::BLACK_AND_WHITE, {}});
  EXPECT_EQ(smallest.Style(), Style_Enum::BLACK_AND_WHITE);
}

// The one test that touches the program's configured windows.
TEST(Ansi_Windows, ConfiguredOnceAndUsedByDefaultRecords) {
  // Has to come before Set_Up, which configures the process only once. For the same reason no
  // other test in this program may call Set_Up first.
  EXPECT_THROW(Configured(), platform::Error);
  Capture capture;
  const Ansi_Windows& set = Set_Up(Configuration{30, 100, Style_Enum::WHITE_AND_COLOR, capture.Output()});
  EXPECT_EQ(&Configured(), &set);
  EXPECT_THROW(Set_Up(Configuration{10, 10, Style_Enum::BLACK_AND_WHITE, {}}), platform::Error);
  EXPECT_EQ(Configured().Term_Lines(), 30);

  Q::Windows::WINDOW_RECORD window;
  window.Initialize(1, 1, 2, 5, Color::BLUE, Color::RED);
  // WHITE_AND_COLOR turns the requested blue into white already when the record is initialised,
  // not just when it is drawn.
  EXPECT_EQ(window.Win.Frame_Color, Color::WHITE);
  // No window set is passed: the record draws through the configured one, which is why its bytes
  // reach this capture.
  window.Draw_Window();
  ASSERT_EQ(capture.writes.size(), 1u);
  EXPECT_EQ(capture.writes[0],
            "\x1b[22m\x1b[37m\x1b[2;1H+---+\x1b[1;1H+[X]+\x1b[22m\x1b[37m\x1b[1;3HX");
}

}  // namespace
