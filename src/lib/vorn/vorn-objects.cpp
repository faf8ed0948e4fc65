/*
 * Stores the objects parameters after the language level has taken its part; the Objects table
 * keeps its length.
 */
#include "lib/vorn/vorn-objects.hpp"

namespace Vorn::Objects {

void OBJECTS_CONTEXT_RECORD::Set_Context(const Parameters::OBJECTS_PARAMETERS_TYPE& Parameters) {
  LANGUAGE_CONTEXT_RECORD::Set_Context(
      static_cast<const Parameters::LANGUAGE_PARAMETERS_TYPE&>(Parameters));
  Objects_Parameters = Parameters;
}

}  // namespace Vorn::Objects
