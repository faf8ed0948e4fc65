// Text of the Vorn version, and the copy of the persistent version into the constants of a
// project's "versions" unit.
#pragma once

#include <string>
#include <string_view>

#include "lib/vorn/vorn-versions.hpp"

namespace Vorn::Versions::Version_IO {

// Major, Separator, Minor, Separator, Revision (digits without a leading blank), then Release:
// (3, 6, 14, 'r') with '.' gives "3.6.14r".
std::string Image(const Version_Type& Version, char Separator);

// Each reads the persistent version of `versions` (failing as that read fails, before any file
// is touched) and rewrites one constant of Root/Project-versions/src/lib/project-versions.ads
// with Editting::Change_Spec_Value.
void Set_Current_Major(Store& versions, std::string_view Root, std::string_view Project);
void Set_Current_Minor(Store& versions, std::string_view Root, std::string_view Project);
void Set_Current_Revision(Store& versions, std::string_view Root, std::string_view Project);
// The release is written as a character literal: 'r'.
void Set_Current_Release(Store& versions, std::string_view Root, std::string_view Project);

}  // namespace Vorn::Versions::Version_IO
