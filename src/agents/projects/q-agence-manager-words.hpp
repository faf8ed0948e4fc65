// What the MANAGER's pages and commands share: the command words of the project console, a
// project's description by number, the open project's form filled from a project, the next
// version of a project, the hours of work shown, and the project header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "agency/q-agence-project_form.hpp"
#include "lib/q/q-versions.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-project.hpp"
#include "model/q-projects_manager.hpp"
#include "platform/enums.hpp"

namespace Q::Agence {
class AGENCE_RECORD;
}

namespace Q::Agence::Manager {

PLATFORM_ENUM(Project_Cmd_Enum, NONE, REMOVE, ADD, MAKE, UPGRADE, QUIT, HELP)

// The greeting language of the header.
PLATFORM_ENUM(Manager_Language_Enum, EN, FR, C)

// The command of a typed line: its word before the first blank (the whole line without one),
// case ignored. NONE for an empty word (a line starting with a blank) or no command word.
Project_Cmd_Enum Value_Of_Project_Word(std::string_view Line);

// A copy of the description of the first project of Manager numbered Number; the blank
// description (Null_Project's) when none is, or when the list holds no project. Never fails.
Q::Project::PROJECT_INFO_RECORD Project_Info_By_Number(
    const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& Manager, std::int32_t Number);

// Name into field 2, the version image into field 3, the copyright line into field 4, each
// blank-padded to the field's width with its length; then Current := 5. Constraint_Error for
// a text longer than the field whose excess is not all blanks (the fields before it filled).
void Fill_Project_Form(PROJECT_FORM& Form, const Q::Project::PROJECT_RECORD& Project);

// The version after Version for the change flags of Q::Versions (New_Description,
// New_Action) and, with neither set, its release letter. Q::Errors::IMPL_LIMIT, with the
// message of its case ("q-agence:630 instantiated at main:222", ...), when a major step would
// start from 2398 or more.
Q::Versions::version_type Next_Version(const Q::Versions::version_type& Version);

// Whole hours of a project's work: (days * 86400 + Work_Time rounded to the nearest second,
// halves away from zero) / 3600, truncated toward zero.
std::int64_t Hours_Of(const Q::Project::PROJECT_INFO_RECORD& Project);

// " 49 hours" for 49: the integer image with its leading blank, then " hours".
std::wstring Hours_Image(const Q::Project::PROJECT_INFO_RECORD& Project);

// The header into Window (its frame drawn by the caller): dashes as long as the greeting row,
// the greeting with User_Name, then the project's name and its hours of work.
void Draw_Project_Header(const Q::Project::PROJECT_RECORD& Project,
                         const Q::Windows::WINDOW_RECORD& Window, const std::string& User_Name,
                         Manager_Language_Enum Language);

// Writes Text at the interior line and column of Window, cut to what the interior holds
// from there (escape sequences kept whole); nothing when the line is outside the interior.
void Put_Text(const Q::Windows::WINDOW_RECORD& Window, int Line, int Column, std::wstring_view Text);

}  // namespace Q::Agence::Manager
