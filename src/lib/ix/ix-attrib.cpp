#include "lib/ix/ix-attrib.hpp"

#include "lib/q/q-attributes.hpp"
#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Ix::Attrib {

ATTRIBUT_RECORD ATTRIBUT_RECORD::Make(std::string_view name, std::string_view value) {
  // The Boolean, integer and float readers are those of the Q attributes; whatever they all
  // reject, a calendar time included, is text here.
  const Q::Attributes::ATTRIBUT_RECORD inferred = Q::Attributes::Make(name, value);
  ATTRIBUT_RECORD a;
  a.Name = std::make_shared<std::string>(name);
  switch (inferred.Kind) {
    case Q::Attributes::Kind_Enum::BOO:
      a.Kind = Kind_Enum::BOO;
      a.Boolean_Value = inferred.Boolean_Value;
      break;
    case Q::Attributes::Kind_Enum::INT:
      a.Kind = Kind_Enum::INT;
      a.Integer_Value = inferred.Integer_Value;
      break;
    case Q::Attributes::Kind_Enum::FLT:
      a.Kind = Kind_Enum::FLT;
      a.Float_Value = inferred.Float_Value;
      break;
    default:
      a.Kind = Kind_Enum::STR;
      a.String_Value = std::make_shared<std::string>(value);
      break;
  }
  return a;
}

std::string ATTRIBUT_RECORD::Names() const {
  if (!Name) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return *Name;
}

std::string ATTRIBUT_RECORD::Images() const {
  switch (Kind) {
    case Kind_Enum::NIL:
      return "";
    case Kind_Enum::BOO:
      return platform::Image(Boolean_Value);
    case Kind_Enum::INT:
      return platform::Image(static_cast<std::int64_t>(Integer_Value));
    case Kind_Enum::FLT:
      return platform::Image_Float(Float_Value);
    case Kind_Enum::STR:
      if (!String_Value) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
      return *String_Value;
  }
  throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
}

void Parse(std::wstring_view line, Text& name, Text& value) {
  // Cut on the wide text, before narrowing: a character outside Latin-1 must not count as a
  // blank when the name is cut.
  if (auto parts = Q::Attributes::Split_Assignment(line)) {
    name = std::make_shared<std::string>(platform::To_Latin1(parts->first));
    value = std::make_shared<std::string>(platform::To_Latin1(parts->second));
  }
}

}  // namespace Ix::Attrib
