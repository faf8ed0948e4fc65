// Objects-system level of the Vorna context.
#pragma once

#include "lib/vorn/vorn-objects.hpp"

namespace Vorn::Systems {

class SYSTEM_RECORD {};

class SYSTEM_CONTEXT_RECORD : public Objects::OBJECTS_CONTEXT_RECORD {
 public:
  SYSTEM_CONTEXT_RECORD(const Parameters::SYSTEM_PARAMETERS_TYPE& parameters,
                        const Projects::Instance& projects)
      : OBJECTS_CONTEXT_RECORD(parameters, projects), System_Parameters(parameters) {}

  using OBJECTS_CONTEXT_RECORD::Set_Context;

  Parameters::SYSTEM_PARAMETERS_TYPE System_Parameters;

  // Every parameter component from this level down := Parameters viewed at its level.
  virtual void Set_Context(const Parameters::SYSTEM_PARAMETERS_TYPE& Parameters);
};

}  // namespace Vorn::Systems
