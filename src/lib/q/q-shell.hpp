// The command shell's internal commands: aliases and variables kept in attribute tables, and
// the helpers that tell an internal command line from a program to run.
//
// Texts are 8-bit (the shell narrows its wide lines first). Lines are split into words at runs
// of blanks, a double-quoted part staying in one word (Q::Tools::Split_Words). Output goes to
// `Out`, the standard output unless a caller gives another stream. The tables belong to the
// shell's own thread; nothing here takes a lock.
#pragma once

#include "lib/q/q.hpp"

#include <ostream>
#include <string>
#include <string_view>

#include "lib/q/q-attributes.hpp"

namespace Q::Shell {

// "alias" alone writes one line per entry, name "=" image, in table order. "alias NAME=VALUE"
// (exactly two words, the second not empty) adds the attribute Make(NAME, VALUE) after the
// entries, an entry of the same name staying where it is. Three words or more change nothing.
// A failure (no "=", a full table) ends the command silently and leaves the table as it was.
void Alias(std::string_view Line, Attributes::ATTRIBUT_SET& Table, std::ostream& Out);
void Alias(std::string_view Line, Attributes::ATTRIBUT_SET& Table);

// "unalias NAME" (exactly two words) removes the first entry named NAME (letter case counts);
// the entries after it move down one slot. Anything else, or no such entry, changes nothing.
void Unalias(std::string_view Line, Attributes::ATTRIBUT_SET& Table);

// The same as Alias and Unalias, for the table of variables.
void Set(std::string_view Line, Attributes::ATTRIBUT_SET& Table, std::ostream& Out);
void Set(std::string_view Line, Attributes::ATTRIBUT_SET& Table);
void Unset(std::string_view Line, Attributes::ATTRIBUT_SET& Table);

// Writes the images of every entry named Name, back to back, without a line end; nothing when
// none is. Raises Constraint_Error on an entry without a name or text (Make makes none).
void Put(std::string_view Name, const Attributes::ATTRIBUT_SET& Table, std::ostream& Out);
void Put(std::string_view Name, const Attributes::ATTRIBUT_SET& Table);

// Put, then a line end.
void Put_Line(std::string_view Name, const Attributes::ATTRIBUT_SET& Table, std::ostream& Out);
void Put_Line(std::string_view Name, const Attributes::ATTRIBUT_SET& Table);

// The internal command that the line's command word names, letter case ignored: the text
// before the first blank (empty when the line begins with one), or the whole line without
// blanks. NONE for any other word, an empty or blank line, and the word none itself.
Int_Cmd_Enum Internal_Cmd_Value(std::string_view Line);

// The command word: the first word when the line begins with a non-blank and holds a blank
// after it; the whole line, unchanged, when it holds no blank or begins with one; empty for an
// empty or blank line.
std::string Command_Name(std::string_view Line);

}  // namespace Q::Shell
