// Rewriting of a named constant in a source text: the first line that mentions the name gets
// the new value after its first "=". The file is rewritten through a temporary file and a
// rename, so a failed rewrite leaves the original whole.
#pragma once

#include <string>
#include <string_view>

namespace Vorn::Versions::Editting {

// Prints "Change value of <Name> to <Value> in <File> ; " then, when File is an existing regular
// file, rewrites it: the first line that contains Name becomes the line up to and including the
// character after its first "=" (its first character alone when it has no "="), then Value and
// " ; ". Other lines are copied; every line ends with a LF. A missing file changes nothing.
// Raises platform::Io_Error when the file cannot be read or replaced; Constraint_Error for an
// empty Name.
void Change_Value(std::string_view File, std::string_view Name, std::string_view Value);

// The same on Root/Project-Unit/src/lib/project-unit.ads (Project and Unit in lower case there),
// printing "... in <Unit> ; " and "with filename : <File>".
void Change_Spec_Value(std::string_view Root, std::string_view Project, std::string_view Name,
                       std::string_view Value, std::string_view Unit);

// The same on Root/ProjectUnit/src/Root.adb.
void Change_Body_Value(std::string_view Root, std::string_view Project, std::string_view Name,
                       std::string_view Value, std::string_view Unit);

// The file names the two variants work on.
std::string Spec_File_Name(std::string_view Root, std::string_view Project, std::string_view Unit);
std::string Body_File_Name(std::string_view Root, std::string_view Project, std::string_view Unit);

// The rewritten form of one line that contains the name.
std::string Rewritten_Line(std::string_view Line, std::string_view Value);

}  // namespace Vorn::Versions::Editting
