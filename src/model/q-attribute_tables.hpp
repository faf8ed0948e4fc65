// The table of up to ten typed attributes that every tree object carries (class objects and
// engine elements alike): its capacity, the count in use and the slots.
#pragma once

#include <array>
#include <cstdint>

#include "lib/q/q-attributes.hpp"
#include "platform/errors.hpp"

namespace Q::Attribute_Tables {

inline constexpr std::int32_t Slots = 10;

// Slots 1 .. Attribute_Count are in use, in order; Attribute_Count never exceeds
// Attribute_Max. Each slot starts as a default record stamped with the clock reading taken
// when the table is made, one reading per slot in slot order.
struct Attribute_Table {
  std::int32_t Attribute_Max = Slots;
  std::int32_t Attribute_Count = 0;
  std::array<Q::Attributes::ATTRIBUT_RECORD, Slots> Attributes;

  // Slot Index, 1 .. 10; platform::Constraint_Error outside.
  Q::Attributes::ATTRIBUT_RECORD& Slot(std::int32_t Index) {
    if (Index < 1 || Index > Slots) throw platform::Constraint_Error();
    return Attributes[static_cast<std::size_t>(Index - 1)];
  }
  const Q::Attributes::ATTRIBUT_RECORD& Slot(std::int32_t Index) const {
    if (Index < 1 || Index > Slots) throw platform::Constraint_Error();
    return Attributes[static_cast<std::size_t>(Index - 1)];
  }
};

}  // namespace Q::Attribute_Tables
