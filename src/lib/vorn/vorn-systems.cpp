/*
 * Sets the objects-level parameters through the base class, then stores the whole parameter value
 * at this level.
 */
#include "lib/vorn/vorn-systems.hpp"

namespace Vorn::Systems {

void SYSTEM_CONTEXT_RECORD::Set_Context(const Parameters::SYSTEM_PARAMETERS_TYPE& Parameters) {
  OBJECTS_CONTEXT_RECORD::Set_Context(
      static_cast<const Parameters::OBJECTS_PARAMETERS_TYPE&>(Parameters));
  System_Parameters = Parameters;
}

}  // namespace Vorn::Systems
