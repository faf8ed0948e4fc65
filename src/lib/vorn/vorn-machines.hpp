// Language level of the Vorna context: the projects context with the language parameters and
// the preparation of a project.
#pragma once

#include <string_view>

#include "lib/vorn/vorn-parameters.hpp"
#include "lib/vorn/vorn-projects.hpp"

namespace Vorn::Machines {

class LANGUAGE_SYSTEM {};
class LANGUAGE_UNIT_RECORD {};

class LANGUAGE_CONTEXT_RECORD : public Projects::PROJECTS_CONTEXT_RECORD {
 public:
  // `projects` is the instance's project lists; it must outlive the context.
  LANGUAGE_CONTEXT_RECORD(const Parameters::LANGUAGE_PARAMETERS_TYPE& parameters,
                          const Projects::Instance& projects)
      : PROJECTS_CONTEXT_RECORD(parameters), Language_Parameters(parameters), projects_(&projects) {}

  Parameters::LANGUAGE_PARAMETERS_TYPE Language_Parameters;

  // Language_Parameters := Parameters, Projects_Parameters := its projects view.
  virtual void Set_Context(const Parameters::LANGUAGE_PARAMETERS_TYPE& Parameters);

  // Projects::Instance::Prepare_Project driven by the flags of Language_Parameters.
  virtual void Prepare_Project(std::string_view Spec_Dir, std::string_view Gui_Dir,
                               std::string_view Web_Dir, std::string_view Project_Dir);

 protected:
  const Projects::Instance* projects_;
};

}  // namespace Vorn::Machines
