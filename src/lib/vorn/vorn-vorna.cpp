/*
 * Sets, checks and prints the parameters of a context in which each level keeps its own copy.
 * Setting and checking treat the top level here, then pass a narrower view of the same value to
 * the neural level.
 */
#include "lib/vorn/vorn-vorna.hpp"

#include <iostream>

#include "platform/images.hpp"

namespace Vorn::Vorna {

void VORNA_CONTEXT_RECORD::Set_Context(const Parameters::VORNA_PARAMETERS_TYPE& Parameters) {
  // The qualified call runs the lower level's version. It comes first, so if it raises,
  // Vorna_Parameters keeps its old value.
  NEURAL_CONTEXT_RECORD::Set_Context(
      static_cast<const Parameters::NEURAL_PARAMETERS_TYPE&>(Parameters));
  Vorna_Parameters = Parameters;
}

bool VORNA_CONTEXT_RECORD::Check_Context(const Parameters::VORNA_PARAMETERS_TYPE& P) const {
  std::cout << "Vorna Context :";
  if (Vorna_Parameters == P) {
    std::cout << "Ok, ";
    // The cast selects the neural overload; passing P as it stands would pick this same method
    // again and recurse without end.
    return Check_Context(static_cast<const Parameters::NEURAL_PARAMETERS_TYPE&>(P));
  }
  std::cout << '\n';
  if (Vorna_Parameters.Human_Lang != P.Human_Lang)
    std::cout << "Human_Lang : " << platform::Image(Vorna_Parameters.Human_Lang) << " /= "
              << platform::Image(P.Human_Lang) << '\n';
  std::cout << std::flush;
  PLATFORM_RAISE(Program_Error);
}

void VORNA_CONTEXT_RECORD::Print_Context() const {
  auto integer = [](std::int32_t v) { return platform::Image(static_cast<std::int64_t>(v)); };
  auto boolean = [](bool v) { return platform::Image(v); };
  // Only Human_Lang is read from Vorna_Parameters. The other lines show the copies held by the
  // lower levels, so a level changed on its own shows here.
  std::cout << "Human_Lang : " << platform::Image(Vorna_Parameters.Human_Lang) << '\n'
            << "Self_Wait : " << platform::Image_Duration(Neural_Parameters.Self_Wait) << '\n'
            << "User_Wait : " << platform::Image_Duration(Neural_Parameters.User_Wait) << '\n'
            << "Self_Programming : " << boolean(System_Parameters.Self_Programming) << '\n'
            << "Self_Executed : " << boolean(System_Parameters.Self_Executed) << '\n'
            << "Objects_Max : " << integer(Objects_Parameters.Objects_Max) << '\n'
            << "Char_Max : " << integer(Language_Parameters.Char_Max) << '\n'
            << "Version : " << integer(Language_Parameters.Version) << '\n'
            << "Name_Length : " << integer(Projects_Parameters.Name_Length) << '\n'
            << "Unit_Max : " << integer(Projects_Parameters.Unit_Max) << '\n'
            << "With_Gtk : " << boolean(Projects_Parameters.With_Gtk) << '\n'
            << "With_Ada : " << boolean(Projects_Parameters.With_Ada) << '\n'
            << "With_Aws : " << boolean(Projects_Parameters.With_Aws) << '\n'
            << std::flush;
}

std::unique_ptr<VORNA_CONTEXT_RECORD> Instance::New_Context() const {
  // The caller owns the new context; setting it later leaves parameters_ as it was.
  return std::make_unique<VORNA_CONTEXT_RECORD>(parameters_, projects_);
}

}  // namespace Vorn::Vorna
