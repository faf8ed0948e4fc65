/*
 * Reads a command value from the first word of a typed line, and counts an object's direct
 * children by class to write one line per class in a window. The two functions are independent and
 * keep no state.
 */
#include "agents/organizer/q-organizer-commands.hpp"

#include <array>
#include <string>

#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

Object_Cmd_Enum Value_Object_Cmd(std::wstring_view Line) {
  const std::size_t blank = Line.find(L' ');
  const std::wstring_view word = blank == std::wstring_view::npos ? Line : Line.substr(0, blank);
  if (word.empty()) return Object_Cmd_Enum::NULL_CMD;
  try {
    return platform::Value<Object_Cmd_Enum>(platform::To_Latin1(word));
  } catch (const platform::Constraint_Error&) {
    return Object_Cmd_Enum::NULL_CMD;
  }
}

void Print_Child_Totals(const Q::Classes::Class_Access& Obj,
                        const Q::Ansi::Windows::Window_Type& Win,
                        const Q::Ansi::Windows::Ansi_Windows& Windows) {
  using Q::Ansi::Windows::Color;
  if (!Obj) {
    Windows.Draw_Text(Win, 1, 3, Color::WHITE, L"Obj = null");
    return;
  }
  constexpr int Kinds = 13;
  // One slot more than there are kinds, so a kind's position is its index and slot 0 stays unused;
  // the range test below keeps other positions out of the array.
  std::array<int, Kinds + 1> counts{};
  for (const auto& child : Obj->Data.Children) {
    if (!child) continue;
    const int kind = platform::Pos(child->Kind);
    if (kind >= 1 && kind <= Kinds) ++counts[static_cast<std::size_t>(kind)];
  }
  for (int k = 1; k <= Kinds; ++k) {
    std::string image = platform::Image(platform::Val<Q::Class_Enum>(k));
    std::string line = image;
    // resize also cuts, so the colon stays in the same column even for an image over 16
    // characters.
    line.resize(16, ' ');
    line += " : Total  = " + platform::Image(static_cast<std::int64_t>(counts[static_cast<std::size_t>(k)])) + " " +
            image;
    Windows.Draw_Text(Win, k, 3, Color::WHITE, platform::From_Latin1(line));
  }
}

}  // namespace Q::Organizer
