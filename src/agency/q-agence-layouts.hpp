// Window layouts shared by several agents: the seven column windows of a voice list and the
// blank three-field input form of the name entries. Both only compute values; nothing is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/q/q-windows.hpp"

namespace Q::Agence::Layouts {

// The columns of a voice row, left to right: voice number, account number, total HT, total
// TVA, total TTC, date, peer name.
inline constexpr std::size_t Voice_Column_Count = 7;
using Voice_Column_Windows = std::array<Q::Windows::WINDOW_RECORD, Voice_Column_Count>;

// Sets the seven windows side by side on terminal line 15, each Lines - 2 high, at columns
// Offset + 2, 12, 20, 36, 52, 68 and 90 with widths 10, 8, 16, 16, 16, 22 and Columns - 92,
// frames CYAN and close marks RED (through WINDOW_RECORD::Initialize, so the colour style
// applies). platform::Constraint_Error, nothing set, when Lines - 2 is outside 1 .. 82 or
// Columns - 92 outside 1 .. 320; when a window's column is outside 1 .. 320 the windows before
// it are set and it raises Constraint_Error; Initialize adds its own checks (height at least
// 2, width at least 5, position within the terminal) the same way. A window that does not fit
// on the terminal is only found when it is drawn.
void Voice_Columns_Layout(Voice_Column_Windows& Windows, int Lines, int Columns, int Offset);

// Characters a field holds.
inline constexpr std::int32_t Field_Length = 45;

struct Input_Field {
  std::uint8_t Id = 0;                                         // 0 .. 2, its own index
  std::wstring Text = std::wstring(Field_Length, L' ');        // blank-filled, always 45
  std::int32_t Last = 0;                                       // characters typed, 0 .. 45
  std::int32_t Line = 1;                                       // interior line in the form window
  std::int32_t Column = 1;                                     // interior column
};

// A small typed form: typed characters go to Fields[Current]. Field 0 is a placeholder in the
// forms that number their fields from 1. Three fields unless told otherwise.
struct Input_Form {
  Input_Form() = default;
  explicit Input_Form(std::size_t field_count) : Fields(field_count) {}
  std::vector<Input_Field> Fields = std::vector<Input_Field>(3);
  std::uint8_t Current = 0;  // 0 .. Fields.size() - 1
};

// The blank name-entry form: field 0 at line 1 column 1, field 1 at line 1 column 8 (behind
// "Name : "), field 2 at line 2 column 9 (behind "Image : "), texts blank, counts 0, Current 1.
// Every call gives a fresh form.
Input_Form Name_Field_Layout();

}  // namespace Q::Agence::Layouts
