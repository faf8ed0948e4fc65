// The typed attribute of the work objects and the vector of attribute handles that every work
// object holds twice.
//
// An attribute's kind is fixed when it is made (it is the index of the value it holds). No
// operation of the system fills the vectors yet; they are copied, compared and released with
// the objects that hold them.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "model/work-types.hpp"
#include "model/work-vectors.hpp"
#include "platform/enums.hpp"

namespace Work::Attribu {

using Work::Types::Text_Access;

// Images "BOOL", "INT", "FLT", "CHAR", "STR" (platform::Image).
PLATFORM_ENUM(Attribute_Kind, BOOL, INT, FLT, CHAR, STR)

class ATTRIBUTE_CLASS {
 public:
  // The value: its alternative is the kind (BOOL, INT, FLT, CHAR, STR in that order).
  using Value_Type = std::variant<bool, std::int32_t, float, char, Text_Access>;

  explicit ATTRIBUTE_CLASS(Value_Type Value, Text_Access Name = {}, Text_Access Text = {})
      : Name(std::move(Name)), Text(std::move(Text)), value_(std::move(Value)) {}

  Attribute_Kind Kind() const { return static_cast<Attribute_Kind>(value_.index()); }
  const Value_Type& Value() const { return value_; }

  Text_Access Name;
  Text_Access Text;  // carried beside the value; nothing reads it yet

 private:
  Value_Type value_;  // fixed with the kind
};

using Attribute_Access = std::shared_ptr<ATTRIBUTE_CLASS>;

// Equal when the kinds are equal, the Name and Text handles are the same, and the values are
// equal: BOOL, INT and CHAR by value, FLT by numeric value, STR by reference.
// platform::Constraint_Error when either handle is null.
bool Equal(const Attribute_Access& Left, const Attribute_Access& Right);

struct Attribute_Equal {
  bool operator()(const Attribute_Access& Left, const Attribute_Access& Right) const {
    return Equal(Left, Right);
  }
};

// Handles to attributes, indexed from 1; the vector shares the attributes, it does not own
// them alone.
using Attribute_Vectors = Work::Vectors<Attribute_Access, Attribute_Equal>;

}  // namespace Work::Attribu
