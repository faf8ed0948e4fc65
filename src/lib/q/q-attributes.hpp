// Named values whose type is inferred from their text: Boolean, integer, float, calendar time
// or plain text, with the text image of the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/enums.hpp"
#include "platform/errors.hpp"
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

// Where Parse cuts a line, for 8-bit and wide text alike: the name and the value, or nothing
// when the line has no "=" or is empty or all blanks.
template <class Char>
std::optional<std::pair<std::basic_string_view<Char>, std::basic_string_view<Char>>>
Split_Assignment(std::basic_string_view<Char> line) {
  using View = std::basic_string_view<Char>;
  const std::size_t eq = line.find(Char('='));
  const std::size_t last = line.find_last_not_of(Char(' '));
  if (eq == View::npos || last == View::npos) return std::nullopt;
  const std::size_t blank = line.substr(0, eq + 1).rfind(Char(' '));
  const std::size_t start = blank == View::npos ? 0 : blank + 1;
  return std::pair{line.substr(start, eq - start), line.substr(eq + 1, last - eq)};
}

// A bounded table of records: slots 1 .. Size, of which 1 .. Count are in use. Every slot
// starts as a default record. Serves this unit's attributes and the Ix ones.
template <class Record>
class Slot_Table {
 public:
  explicit Slot_Table(std::size_t size) : slots_(size) {}

  std::size_t Size() const { return slots_.size(); }

  // Slot `index`, 1 .. Size; Constraint_Error outside.
  Record& Attributs(std::size_t index) { return slots_.at(Checked(index)); }
  const Record& Attributs(std::size_t index) const { return slots_.at(Checked(index)); }

  std::size_t Count = 0;

 private:
  std::size_t Checked(std::size_t index) const {
    if (index < 1 || index > slots_.size()) throw platform::Constraint_Error();
    return index - 1;
  }
  std::vector<Record> slots_;
};

using ATTRIBUT_SET = Slot_Table<ATTRIBUT_RECORD>;

}  // namespace Q::Attributes
