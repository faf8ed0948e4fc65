// Neural level of the Vorna context, with the check of every level from here down.
#pragma once

#include "lib/vorn/vorn-systems.hpp"

namespace Vorn::Neural {

class NEURAL_SYSTEM {};
class NEURAL_UNIT_RECORD {};

class NEURAL_CONTEXT_RECORD : public Systems::SYSTEM_CONTEXT_RECORD {
 public:
  NEURAL_CONTEXT_RECORD(const Parameters::NEURAL_PARAMETERS_TYPE& parameters,
                        const Projects::Instance& projects)
      : SYSTEM_CONTEXT_RECORD(parameters, projects), Neural_Parameters(parameters) {}

  using SYSTEM_CONTEXT_RECORD::Set_Context;

  Parameters::NEURAL_PARAMETERS_TYPE Neural_Parameters;

  // Every parameter component from this level down := Parameters viewed at its level.
  virtual void Set_Context(const Parameters::NEURAL_PARAMETERS_TYPE& Parameters);

  // Compares each component from the neural level down to the projects level with P's view at
  // that level, writing "Neural Context :Ok, ... Projects Context :Ok !" on standard output and
  // returning true. At the first level that differs: ends the line, writes one line
  // "<label><ours> /= <theirs>" per differing field that level adds, and raises Program_Error.
  virtual bool Check_Context(const Parameters::NEURAL_PARAMETERS_TYPE& P) const;
};

}  // namespace Vorn::Neural
