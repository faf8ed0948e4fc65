// 8-bit cursor-position sequences with zero-filled numbers, and a few constant sequences, for
// callers that write 8-bit text to standard output themselves.
#pragma once

#include <string>
#include <string_view>

namespace Ansi_Control {

// ESC "[" line ";" column "H", each number as its image with a leading blank for a value that
// is not negative and every leading blank turned into "0": (5, 10) gives ESC "[05;010H".
// A negative number keeps its minus sign.
std::string Cursor_At(int line, int column);

inline constexpr std::string_view Clear_Screen = "\x1b[2J";
inline constexpr std::string_view Home = "\x1b[;H";
inline constexpr std::string_view Clear_End_Of_Line = "\x1b[0K";
inline constexpr std::string_view Report_Position = "\x1b[6n";
inline constexpr std::string_view Save_Cursor = "\x1b[s";
inline constexpr std::string_view Restore_Cursor = "\x1b[u";
inline constexpr std::string_view Normal = "\x1b[0m";
inline constexpr std::string_view Bold = "\x1b[1m";
inline constexpr std::string_view Underlined = "\x1b[4m";
inline constexpr std::string_view Blinking = "\x1b[5m";
inline constexpr std::string_view Reversed = "\x1b[7m";

}  // namespace Ansi_Control
