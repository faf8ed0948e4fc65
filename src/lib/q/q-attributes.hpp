// Named values whose type is inferred from their text: Boolean, integer, float, calendar time
// or plain text, with the text image of the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/enums.hpp"
#include "platform/time.hpp"

namespace Q::Attributes {

PLATFORM_ENUM(Kind_Enum, NIL, BOO, INT, FLT, DATE, STR)

// A handle to an 8-bit (Latin-1) text, or absent (null). Copies of a record share their texts;
// a text lives as long as some handle holds it.
using Text = std::shared_ptr<std::string>;

// One value of every supported kind; only the field that matches the attribute's kind means
// anything. Date_Value always holds a time: by default the moment the record was created.
class ALL_TYPES {
 public:
  virtual ~ALL_TYPES() = default;

  bool Boolean_Value = false;
  std::int32_t Integer_Value = 0;
  float Float_Value = 0.0f;
  platform::Time Date_Value = platform::Time::Clock();
  Text String_Value;

  // Equal when every field is: texts by handle identity (the same stored text), floats by
  // numeric value.
  friend bool operator==(const ALL_TYPES&, const ALL_TYPES&) = default;
};

class ATTRIBUT_RECORD : public ALL_TYPES {
 public:
  // A new attribute named `name` whose kind and value are inferred from `value`, tried in
  // this order: Boolean, integer, float, calendar time (UTC), text. Never fails.
  static ATTRIBUT_RECORD Make(std::string_view name, std::string_view value);

  // A copy of the name; Constraint_Error when it is absent.
  virtual std::string Names() const;

  // The image of the value according to Kind, computed afresh from the value field (Image is
  // not read). Constraint_Error for STR with an absent text.
  virtual std::string Images() const;

  friend bool operator==(const ATTRIBUT_RECORD&, const ATTRIBUT_RECORD&) = default;

  Text Name;
  Text Image;  // the value's image as Make formed it
  Kind_Enum Kind = Kind_Enum::NIL;
};

// The unit's operations in call form.
inline ATTRIBUT_RECORD Make(std::string_view name, std::string_view value) {
  return ATTRIBUT_RECORD::Make(name, value);
}
inline std::string Names(const ATTRIBUT_RECORD& attribute) { return attribute.Names(); }
inline std::string Images(const ATTRIBUT_RECORD& attribute) { return attribute.Images(); }

// Splits a line of the form name=value. The separator is the first "="; the name is the word
// touching it on the left (from just after the last blank before it); the value is everything
// after it, leading blanks and further "=" kept, up to the last non-blank. When the line has no
// "=" (or is empty or all blanks), `name` and `value` keep what the caller passed in.
void Parse(std::string_view line, Text& name, Text& value);

// A bounded table of attributes: slots 1 .. Size, of which 1 .. Count are in use. Every slot
// starts as a default record.
class ATTRIBUT_SET {
 public:
  explicit ATTRIBUT_SET(std::size_t size) : slots_(size) {}

  std::size_t Size() const { return slots_.size(); }

  // Slot `index`, 1 .. Size; Constraint_Error outside.
  ATTRIBUT_RECORD& Attributs(std::size_t index);
  const ATTRIBUT_RECORD& Attributs(std::size_t index) const;

  std::size_t Count = 0;

 private:
  std::vector<ATTRIBUT_RECORD> slots_;
};

}  // namespace Q::Attributes
