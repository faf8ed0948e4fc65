// The Vorna knowledge context: five nested levels (Vorna, neural, objects system, objects,
// language) over the projects context, each carrying the parameters of its level, made from
// one VORNA_PARAMETERS_TYPE value.
#pragma once

#include <memory>

#include "lib/vorn/vorn-neural.hpp"

namespace Vorn::Vorna {

class VORNA_CONTEXT_RECORD : public Neural::NEURAL_CONTEXT_RECORD {
 public:
  VORNA_CONTEXT_RECORD(const Parameters::VORNA_PARAMETERS_TYPE& parameters,
                       const Projects::Instance& projects)
      : NEURAL_CONTEXT_RECORD(parameters, projects), Vorna_Parameters(parameters) {}

  using NEURAL_CONTEXT_RECORD::Check_Context;
  using NEURAL_CONTEXT_RECORD::Set_Context;

  Parameters::VORNA_PARAMETERS_TYPE Vorna_Parameters;

  // All six parameter components := Parameters viewed at their levels.
  virtual void Set_Context(const Parameters::VORNA_PARAMETERS_TYPE& Parameters);

  // Writes "Vorna Context :"; when Vorna_Parameters equals P writes "Ok, " and checks the levels
  // below with P's neural view. Otherwise ends the line, writes "Human_Lang : <ours> /= <theirs>"
  // when the languages differ, and raises Program_Error. Never returns false.
  virtual bool Check_Context(const Parameters::VORNA_PARAMETERS_TYPE& P) const;

  // Thirteen lines on standard output, "Human_Lang : EN" to "With_Aws : FALSE".
  virtual void Print_Context() const;
};

// An instance of the context: its parameter value and its project lists (AVORNA_PROJECTS,
// with the value's Name_Length and Unit_Max). Contexts made by an instance refer to its
// project lists and must not outlive it.
class Instance {
 public:
  explicit Instance(const Parameters::VORNA_PARAMETERS_TYPE& parameters)
      : parameters_(parameters), projects_(parameters) {}
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const Parameters::VORNA_PARAMETERS_TYPE& Parameters() const { return parameters_; }
  const Projects::Instance& AVORNA_PROJECTS() const { return projects_; }

  // A context whose every component is the instance's value viewed at its level.
  std::unique_ptr<VORNA_CONTEXT_RECORD> New_Context() const;

 private:
  Parameters::VORNA_PARAMETERS_TYPE parameters_;
  Projects::Instance projects_;
};

}  // namespace Vorn::Vorna
