/*
 * Computes window positions for voice lists and starting fields for name entry, from fixed tables
 * of places.
 */
#include "agency/q-agence-layouts.hpp"

#include <utility>

#include "platform/errors.hpp"

namespace Q::Agence::Layouts {

namespace {

struct Column_Place {
  int Column;  // from the offset
  int Width;   // 0: what the caller's width leaves
};

// Each column starts where the one before ends: 2 + 10 = 12, 12 + 8 = 20, up to 68 + 22 = 90.
constexpr std::array<Column_Place, Voice_Column_Count> Places = {
    {{2, 10}, {12, 8}, {20, 16}, {36, 16}, {52, 16}, {68, 22}, {90, 0}}};

constexpr int First_Line = 15;

void Check(bool ok) {
  if (!ok) PLATFORM_RAISE(platform::Constraint_Error);
}

}  // namespace

void Voice_Columns_Layout(Voice_Column_Windows& Windows, int Lines, int Columns, int Offset) {
  const int height = Lines - 2;
  // The last window starts 90 columns in and takes what is left: 132 columns give it 40. Both
  // sizes are checked before the loop so that a bad one leaves every window untouched.
  const int last_width = Columns - 92;
  Check(height >= 1 && height <= 82);
  Check(last_width >= 1 && last_width <= 320);
  for (std::size_t w = 0; w < Voice_Column_Count; ++w) {
    const int column = Offset + Places[w].Column;
    Check(column >= 1 && column <= 320);
    Windows[w].Initialize(First_Line, column, height, Places[w].Width ? Places[w].Width : last_width,
                          Q::Windows::Color::CYAN, Q::Windows::Color::RED);
  }
}

Input_Form Name_Field_Layout() {
  Input_Form form;
  // Line and column by field index; entry 0 is the placeholder, which is why Current starts at 1.
  const std::array<std::pair<int, int>, 3> places = {{{1, 1}, {1, 8}, {2, 9}}};
  for (std::size_t f = 0; f < form.Fields.size(); ++f) {
    form.Fields[f].Id = static_cast<std::uint8_t>(f);
    form.Fields[f].Line = places[f].first;
    form.Fields[f].Column = places[f].second;
  }
  form.Current = 1;
  return form;
}

}  // namespace Q::Agence::Layouts
