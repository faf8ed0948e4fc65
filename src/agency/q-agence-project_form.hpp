// The project form of the MANAGER agent: six fields (field 0 never shown), the current one
// being typed. The agency holds two, the new-project form and the open project's form; the
// MANAGER lays them out and draws them (agents/projects).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lib/q/q-windows.hpp"

namespace Q::Agence {

inline constexpr int Form_Label_Width = 12;
inline constexpr int Form_Text_Width = 78;

struct PROJECT_FORM_FIELD {
  std::string Label = std::string(Form_Label_Width, ' ');
  std::uint8_t Id = 0;  // 0 .. 5, the field's own index
  std::wstring Text = std::wstring(Form_Text_Width, L' ');
  std::int32_t Length = 0;  // characters of Text in use, 0 .. 78
  Q::Windows::WINDOW_RECORD Window;
  std::int32_t Line = 1;     // the row of the field in its window
  std::int32_t Column = 13;  // where Text starts, after the label
};

// Copied by value.
struct PROJECT_FORM {
  std::array<PROJECT_FORM_FIELD, 6> Fields{};
  std::uint8_t Current = 0;  // the field being typed; fields 1 .. Current are shown
};

}  // namespace Q::Agence
