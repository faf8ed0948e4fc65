#include "model/work-attribu.hpp"

#include "platform/errors.hpp"

namespace Work::Attribu {

bool Equal(const Attribute_Access& Left, const Attribute_Access& Right) {
  if (!Left || !Right) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // variant's == compares the alternatives first, then the values with their own ==: numeric
  // for the float, by handle for the text.
  return Left->Kind() == Right->Kind() && Left->Name == Right->Name &&
         Left->Text == Right->Text && Left->Value() == Right->Value();
}

}  // namespace Work::Attribu
