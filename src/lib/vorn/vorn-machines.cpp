/*
 * Keeps the context's two parameter copies in step and passes project preparation on to the
 * instance's project lists, together with the context itself.
 */
#include "lib/vorn/vorn-machines.hpp"

namespace Vorn::Machines {

void LANGUAGE_CONTEXT_RECORD::Set_Context(const Parameters::LANGUAGE_PARAMETERS_TYPE& Parameters) {
  Language_Parameters = Parameters;
  // Only the projects part of Parameters is kept here.
  Projects_Parameters = Parameters;
}

void LANGUAGE_CONTEXT_RECORD::Prepare_Project(std::string_view Spec_Dir, std::string_view Gui_Dir,
                                              std::string_view Web_Dir,
                                              std::string_view Project_Dir) {
  projects_->Prepare_Project(*this, Language_Parameters, Spec_Dir, Gui_Dir, Web_Dir, Project_Dir);
}

}  // namespace Vorn::Machines
