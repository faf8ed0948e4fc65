/*
 * Assigns and empties fixed-size sets of shared wide lines.
 */
#include "lib/ix/ix-strings.hpp"

#include "platform/errors.hpp"

namespace Ix::Strings {

WIDE_STRING_SET& WIDE_STRING_SET::operator=(const WIDE_STRING_SET& other) {
  if (other.Size() != Size()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Lines = other.Lines;
  Count = other.Count;
  return *this;
}

void WIDE_STRING_SET::Set_Free() {
  // Slots count from 1. Only this set's handles go; a copied set keeps its texts.
  for (std::size_t i = 1; i <= Size(); ++i) Lines(i).reset();
  Count = 0;
}

}  // namespace Ix::Strings
