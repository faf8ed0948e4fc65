// The Ix library's typed attributes: named values whose kind (Boolean, integer, float or text)
// is inferred from their text. Unlike the Q attributes there is no calendar kind, so a record
// reads no clock, and Make keeps no image: Images is the only source of the value's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/q/q-attributes.hpp"
#include "platform/enums.hpp"

namespace Ix::Attrib {

PLATFORM_ENUM(Kind_Enum, NIL, BOO, INT, FLT, STR);

// A handle to an 8-bit (Latin-1) text, or absent. Copies of a record share their texts.
using Text = std::shared_ptr<std::string>;

// One value of every kind; only the field matching the attribute's kind means anything.
class ALL_TYPES {
 public:
  virtual ~ALL_TYPES() = default;

  bool Boolean_Value = false;
  std::int32_t Integer_Value = 0;
  float Float_Value = 0.0f;
  Text String_Value;

  // Texts compare by handle identity, floats by numeric value.
  friend bool operator==(const ALL_TYPES&, const ALL_TYPES&) = default;
};

class ATTRIBUT_RECORD : public ALL_TYPES {
 public:
  // A new attribute named `name`, its kind inferred from `value` in this order: Boolean,
  // integer, float, text (a calendar time is text here). `Image` stays absent. Never fails.
  static ATTRIBUT_RECORD Make(std::string_view name, std::string_view value);

  // A copy of the name; Constraint_Error when it is absent.
  virtual std::string Names() const;

  // The image of the value according to Kind: "" for NIL, "TRUE"/"FALSE", " 42", " 3.50000E+00",
  // or the text. Constraint_Error for STR with an absent text.
  virtual std::string Images() const;

  friend bool operator==(const ATTRIBUT_RECORD&, const ATTRIBUT_RECORD&) = default;

  Text Name;
  Text Image;  // never filled by this unit
  Kind_Enum Kind = Kind_Enum::NIL;
};

inline ATTRIBUT_RECORD Make(std::string_view name, std::string_view value) {
  return ATTRIBUT_RECORD::Make(name, value);
}
inline std::string Names(const ATTRIBUT_RECORD& attribute) { return attribute.Names(); }
inline std::string Images(const ATTRIBUT_RECORD& attribute) { return attribute.Images(); }

// Splits a wide line of the form name=value: the separator is the first "=", the name the word
// touching it on the left (from just after the last blank before it), the value everything
// after it up to the last non-blank. Both are stored as new 8-bit texts, a blank standing for
// every character outside Latin-1. A line without "=", empty or all blanks leaves `name` and
// `value` as the caller passed them.
void Parse(std::wstring_view line, Text& name, Text& value);

// A bounded table of attributes: slots 1 .. Size, of which 1 .. Count are in use.
using ATTRIBUT_SET = Q::Attributes::Slot_Table<ATTRIBUT_RECORD>;

}  // namespace Ix::Attrib
