// Whole work objects: an independent copy of an object, and the default object set that the
// path search expands a node's object into.
#pragma once

#include <array>

#include "model/work-classes.hpp"

namespace Work::Sets {

using Work::Classes::Object_Access;
using Work::Classes::Object_Kind;

inline constexpr int Set_Size = 16;

// The kinds of an object set by position 1 .. 16: UNIVERSE, PROFILE, MACHINE, COMPONENT, JOB,
// HOUSE, CONTENT, CONTACT, ACCOUNT, ACTIVITY, ACCOUNT_LINE, COMPTA_LINE, EVENT, PLANNING, CAR,
// NOTE (Set_Order[Position - 1]). Not the order of the kind values.
extern const std::array<Object_Kind, Set_Size> Set_Order;

// Sixteen new objects, one per kind, by position 1 .. 16. The caller holds them.
class Object_Set {
 public:
  // Position 1 .. 16; platform::Constraint_Error outside.
  const Object_Access& Element(int Position) const;
  auto begin() const { return objects_.begin(); }
  auto end() const { return objects_.end(); }

 private:
  friend Object_Set Default_Object_Set(const Object_Access& Object);
  std::array<Object_Access, Set_Size> objects_;
};

// A new object of the same kind type holding every field of Object: the Name, the kind
// record's texts, the attributes and the children are shared with Object, while the two
// attribute vectors and Children are vectors of the copy's own, so that growing one leaves the
// other as it was. platform::Constraint_Error for a null handle, or an object whose type is not
// its kind's type.
Object_Access Copy_Object(const Object_Access& Object);

// The set of Object's kind: at the position of that kind a Copy_Object of Object, at every
// other position a new default object of the position's kind, made in position order (so the
// EVENT default is dated from its own making). platform::Constraint_Error for a null handle,
// before anything is made.
Object_Set Default_Object_Set(const Object_Access& Object);

}  // namespace Work::Sets
