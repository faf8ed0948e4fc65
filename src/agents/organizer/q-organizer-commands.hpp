// The object commands of the ORGANIZER and PERSON command lines, and the class totals of an
// object's children.
#pragma once

#include <string_view>

#include "lib/q/q-ansi-windows.hpp"
#include "model/q-classes.hpp"
#include "platform/enums.hpp"

namespace Q::Organizer {

PLATFORM_ENUM(Object_Cmd_Enum, NULL_CMD, MAKE, LIST, SWITCH, ROOT, PARENT, PRINT, SEARCH, TREE,
              ATTRIBUTE, REMOVE)

// The command of a typed line: its word before the first blank (all of it when it has none),
// narrowed to 8 bits, matched in any letter case. NULL_CMD for an empty line, a line that
// begins with a blank, an unknown word, and the word NULL_CMD itself. Never fails.
Object_Cmd_Enum Value_Object_Cmd(std::wstring_view Line);

// For each class kind UNIVERSE .. HOUSE (interior lines 1 .. 13, column 3, WHITE): its image
// padded to 16, " : Total  = ", the count of Obj's direct children of that kind with its sign
// position, a blank and the image again. "Obj = null" alone for no object. Nothing is cleared
// first. METRIC_ERROR when a line does not fit, the lines before it drawn.
void Print_Child_Totals(const Q::Classes::Class_Access& Obj, const Q::Ansi::Windows::Window_Type& Win,
                        const Q::Ansi::Windows::Ansi_Windows& Windows);

}  // namespace Q::Organizer
