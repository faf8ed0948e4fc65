// The table of up to ten typed attributes that every tree object carries (class objects and
// engine elements alike): its capacity, the count in use and the slots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/q/q-attributes.hpp"
#include "platform/errors.hpp"
#include "platform/time.hpp"

namespace Q::Attribute_Tables {

inline constexpr std::int32_t Slots = 10;

// Slots 1 .. Attribute_Count are in use, in order; Attribute_Count never exceeds
// Attribute_Max. Each slot starts as a default record stamped with the clock reading taken
// when the table is made. Slots are only built when first reached (most objects have few or
// no attributes), so an empty table costs a few words (the slots hang off one pointer, kept
// out of the object: a tree holds hundreds of thousands of tables); reaching a slot through the const
// Slot may build it too, so a table is read and changed by one thread at a time (its
// owner's lock), as the objects that hold it are.
struct Attribute_Table {
  std::int32_t Attribute_Max = Slots;
  std::int32_t Attribute_Count = 0;

  Attribute_Table() : made_(platform::Time::Clock()) {}
  // Stamped with Made instead: a reader that makes many tables at once reads the clock once.
  explicit Attribute_Table(platform::Time Made) : made_(Made) {}

  // Copies hold their own slots.
  Attribute_Table(const Attribute_Table& Other)
      : Attribute_Max(Other.Attribute_Max),
        Attribute_Count(Other.Attribute_Count),
        made_(Other.made_),
        slots_(Other.slots_ ? std::make_unique<Slot_Vector>(*Other.slots_) : nullptr) {}
  Attribute_Table(Attribute_Table&&) noexcept = default;
  Attribute_Table& operator=(const Attribute_Table& Other) {
    if (this != &Other) *this = Attribute_Table(Other);
    return *this;
  }
  Attribute_Table& operator=(Attribute_Table&&) noexcept = default;

  // Slot Index, 1 .. 10; platform::Constraint_Error outside.
  Q::Attributes::ATTRIBUT_RECORD& Slot(std::int32_t Index) { return Reach(Index); }
  const Q::Attributes::ATTRIBUT_RECORD& Slot(std::int32_t Index) const { return Reach(Index); }

 private:
  Q::Attributes::ATTRIBUT_RECORD& Reach(std::int32_t Index) const {
    if (Index < 1 || Index > Slots) throw platform::Constraint_Error();
    const auto needed = static_cast<std::size_t>(Index);
    if (!slots_) {
      slots_ = std::make_unique<Slot_Vector>();
      slots_->reserve(static_cast<std::size_t>(Slots));
    }
    while (slots_->size() < needed) {
      slots_->emplace_back();
      slots_->back().Date_Value = made_;
    }
    return (*slots_)[needed - 1];
  }

  using Slot_Vector = std::vector<Q::Attributes::ATTRIBUT_RECORD>;
  platform::Time made_;
  mutable std::unique_ptr<Slot_Vector> slots_;
};

}  // namespace Q::Attribute_Tables
