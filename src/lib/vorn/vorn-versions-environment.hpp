// The version step of the Vorn library, and the checks for sources changed since a project
// was loaded (modified after the persistent Start_Date).
#pragma once

#include "lib/vorn/vorn-projects.hpp"
#include "lib/vorn/vorn-results.hpp"
#include "lib/vorn/vorn-versions.hpp"

namespace Vorn::Versions::Environment {

// Steps the persistent version of `versions` by the date rule, reading every value before its
// use and writing the version after every change:
// - New_Version false: nothing;
// - Major below the year: Major + 1 (-1 returned above 2397), Minor and Revision 0;
// - New_Description or New_Action: Release 'a'; otherwise a release 'a' becomes 'b' and any
//   other release ends the step;
// - New_Description: Minor + 1 (-1 above 364), Revision 0;
// - New_Action: Revision + 1 (-1 above 86398).
// Returns 0 when done, -1 when a limit was reached (the earlier changes stay written).
// Raises what a read or a write raises.
int Update_Version(Store& versions, int Year_Now);
int Update_Version(Store& versions);  // the year of the current local time

// The files found new by the last check that found any, in table order.
struct New_Files {
  Results::Wide_Lines_Access New_Specifications = std::make_shared<Results::WIDE_LINES>();
  Results::Wide_Lines_Access New_Implementations = std::make_shared<Results::WIDE_LINES>();
};

// True when a ".ads" (".adb") file of the current project's Sources was modified strictly after
// Start_Date (read again for every candidate). A check that finds files replaces its list by
// them; one that finds none leaves the list as it was. Check_New_Implementations prints
// "Modified filename : <path>" for each new file.
// Raises Constraint_Error for a context without a current project (the lists unchanged), for a
// Start_Date that is no calendar day or a path naming no file (the list keeps the files found
// before).
bool Check_New_Specifications(Store& versions, New_Files& files,
                              const Projects::PROJECTS_CONTEXT_RECORD& Context);
bool Check_New_Implementations(Store& versions, New_Files& files,
                               const Projects::PROJECTS_CONTEXT_RECORD& Context);

}  // namespace Vorn::Versions::Environment
