// The growable vectors of the work library: handles in insertion order, indexed from 1.
//
// A vector holds handles, not objects: a copy of a vector holds the same handles in storage of
// its own, so growing one copy never changes the other. Whole-vector equality compares the
// elements pairwise with the element equality the vector is given, in index order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/errors.hpp"

namespace Work {

template <class Element_Type, class Element_Equal>
class Vectors {
 public:
  std::int32_t Length() const { return static_cast<std::int32_t>(items_.size()); }
  bool Is_Empty() const { return items_.empty(); }
  void Append(Element_Type Item) { items_.push_back(std::move(Item)); }
  // Forgets every handle; the objects live on with their other holders.
  void Clear() { items_.clear(); }
  // Item becomes element Index (1 .. Length + 1), the later ones moving up;
  // platform::Constraint_Error outside.
  void Insert(std::int32_t Index, Element_Type Item) {
    if (Index < 1 || Index > Length() + 1) throw platform::Constraint_Error();
    items_.insert(items_.begin() + (Index - 1), std::move(Item));
  }
  // Removes element Index (1 .. Length), the later ones moving down; platform::Constraint_Error
  // outside.
  void Delete(std::int32_t Index) {
    if (Index < 1 || Index > Length()) throw platform::Constraint_Error();
    items_.erase(items_.begin() + (Index - 1));
  }

  // Element Index, 1 .. Length; platform::Constraint_Error outside.
  const Element_Type& Element(std::int32_t Index) const {
    if (Index < 1 || Index > Length()) throw platform::Constraint_Error();
    return items_[static_cast<std::size_t>(Index - 1)];
  }
  // platform::Constraint_Error on an empty vector.
  const Element_Type& First_Element() const { return Element(1); }
  const Element_Type& Last_Element() const { return Element(Length()); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // Same length and every pair equal by Element_Equal; what Element_Equal raises (a null
  // attribute, say) reaches the caller.
  friend bool operator==(const Vectors& Left, const Vectors& Right) {
    if (Left.items_.size() != Right.items_.size()) return false;
    for (std::size_t i = 0; i < Left.items_.size(); ++i)
      if (!Element_Equal{}(Left.items_[i], Right.items_[i])) return false;
    return true;
  }

 private:
  std::vector<Element_Type> items_;
};

}  // namespace Work
