/*
 * Stores and checks the parameter copies held by the neural level and the levels beneath it.
 * Set_Context lets the system level take its part first, then keeps the full record. Check_Context
 * goes from neural down to projects, comparing the context's own copy with the same level's view
 * of P; at the first difference, Report prints the fields and Fail leaves by exception.
 */
#include "lib/vorn/vorn-neural.hpp"

#include <iostream>
#include <string>

#include "platform/images.hpp"

namespace Vorn::Neural {

namespace {

// These overloads let the single Report template print integers, flags and durations.
std::string Image_Of(std::int32_t v) { return platform::Image(static_cast<std::int64_t>(v)); }
std::string Image_Of(bool v) { return platform::Image(v); }
std::string Image_Of(platform::Duration v) { return platform::Image_Duration(v); }

// Equal fields print nothing. With Unit_Max 10 in the context and 20 in P, one line shows the 10
// first, then the 20.
template <class T>
void Report(const char* label, const T& ours, const T& theirs) {
  if (ours != theirs) std::cout << label << Image_Of(ours) << " /= " << Image_Of(theirs) << '\n';
}

// The flush puts the report out before the exception leaves. As this does not return, a failed
// level never goes on to print "Ok, ".
[[noreturn]] void Fail() {
  std::cout << std::flush;
  PLATFORM_RAISE(Program_Error);
}

}  // namespace

void NEURAL_CONTEXT_RECORD::Set_Context(const Parameters::NEURAL_PARAMETERS_TYPE& Parameters) {
  // The qualified name runs the system level's own version, without virtual dispatch.
  SYSTEM_CONTEXT_RECORD::Set_Context(
      static_cast<const Parameters::SYSTEM_PARAMETERS_TYPE&>(Parameters));
  Neural_Parameters = Parameters;
}

bool NEURAL_CONTEXT_RECORD::Check_Context(const Parameters::NEURAL_PARAMETERS_TYPE& P) const {
  std::ostream& out = std::cout;

  out << "Neural Context :";
  if (!(Neural_Parameters == P)) {
    out << '\n';
    Report("Self_Wait : ", Neural_Parameters.Self_Wait, P.Self_Wait);
    Report("User_Wait : ", Neural_Parameters.User_Wait, P.User_Wait);
    Fail();
  }
  out << "Ok, ";

  // This and the later references view the same P at a lower level; no parameters are copied.
  const Parameters::SYSTEM_PARAMETERS_TYPE& system = P;
  out << "System Context :";
  if (!(System_Parameters == system)) {
    out << '\n';
    Report("Self_Programming : ", System_Parameters.Self_Programming, system.Self_Programming);
    Report("Self_Executed : ", System_Parameters.Self_Executed, system.Self_Executed);
    Fail();
  }
  out << "Ok, ";

  const Parameters::OBJECTS_PARAMETERS_TYPE& objects = P;
  out << "Objects Context :";
  if (!(Objects_Parameters == objects)) {
    out << '\n';
    Report("Objects_Max : ", Objects_Parameters.Objects_Max, objects.Objects_Max);
    Fail();
  }
  out << "Ok, ";

  const Parameters::LANGUAGE_PARAMETERS_TYPE& language = P;
  out << "Language Context :";
  if (!(Language_Parameters == language)) {
    out << '\n';
    Report("Char_Max : ", Language_Parameters.Char_Max, language.Char_Max);
    Report("Version : ", Language_Parameters.Version, language.Version);
    Fail();
  }
  out << "Ok, ";

  const Parameters::PROJECTS_PARAMETERS_TYPE& projects = P;
  out << "Projects Context :";
  if (!(Projects_Parameters == projects)) {
    out << '\n';
    Report("Name_Length : ", Projects_Parameters.Name_Length, projects.Name_Length);
    Report("Unit_Max : ", Projects_Parameters.Unit_Max, projects.Unit_Max);
    Report("with Gtk : ", Projects_Parameters.With_Gtk, projects.With_Gtk);
    Report("With_Ada : ", Projects_Parameters.With_Ada, projects.With_Ada);
    Report("With_Aws : ", Projects_Parameters.With_Aws, projects.With_Aws);
    Fail();
  }
  // Reached only when all five levels match, so the result is never false.
  out << "Ok !\n" << std::flush;
  return true;
}

}  // namespace Vorn::Neural
