// The table of up to ten typed attributes that every tree object carries (class objects and
// engine elements alike): its capacity, the count in use and the slots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/q/q-attributes.hpp"
#include "platform/errors.hpp"
#include "platform/time.hpp"

namespace Q::Attribute_Tables {

inline constexpr std::int32_t Slots = 10;

// Slots 1 .. Attribute_Count are in use, in order; Attribute_Count never exceeds
// Attribute_Max. Each slot starts as a default record stamped with the clock reading taken
// when the table is made. Slots are only built when first reached (most objects have few or
// no attributes), so an empty table costs a few words; reaching a slot through the const
// Slot may build it too, so a table is read and changed by one thread at a time (its
// owner's lock), as the objects that hold it are.
struct Attribute_Table {
  std::int32_t Attribute_Max = Slots;
  std::int32_t Attribute_Count = 0;

  Attribute_Table() : made_(platform::Time::Clock()) {}
  // Stamped with Made instead: a reader that makes many tables at once reads the clock once.
  explicit Attribute_Table(platform::Time Made) : made_(Made) {}

  // Slot Index, 1 .. 10; platform::Constraint_Error outside.
  Q::Attributes::ATTRIBUT_RECORD& Slot(std::int32_t Index) { return Reach(Index); }
  const Q::Attributes::ATTRIBUT_RECORD& Slot(std::int32_t Index) const { return Reach(Index); }

 private:
  Q::Attributes::ATTRIBUT_RECORD& Reach(std::int32_t Index) const {
    if (Index < 1 || Index > Slots) throw platform::Constraint_Error();
    const auto needed = static_cast<std::size_t>(Index);
    if (slots_.size() < needed) {
      slots_.reserve(static_cast<std::size_t>(Slots));
      while (slots_.size() < needed) {
        slots_.emplace_back();
        slots_.back().Date_Value = made_;
      }
    }
    return slots_[needed - 1];
  }

  platform::Time made_;
  mutable std::vector<Q::Attributes::ATTRIBUT_RECORD> slots_;
};

}  // namespace Q::Attribute_Tables
