/*
 * Carries out the shell's table commands and sorts an internal command line from a program name.
 * Alias and Unalias do all the table changes; the variable commands and the overloads without a
 * stream only forward to the same code. Entries fill slots 1 to Count without gaps, and each
 * change touches the slots first and Count last, so an error on the way leaves the old count in
 * force.
 */
#include "lib/q/q-shell.hpp"

#include <iostream>
#include <vector>

#include "lib/q/q-tools.hpp"
#include "platform/errors.hpp"

namespace Q::Shell {

using Attributes::ATTRIBUT_SET;

void Alias(std::string_view Line, ATTRIBUT_SET& Table, std::ostream& Out) {
  try {
    const std::vector<std::string> words = Tools::Split_Words(Line);
    if (words.size() == 1) {
      for (std::size_t i = 1; i <= Table.Count; ++i) {
        const auto& entry = Table.Attributs(i);
        Out << entry.Names() << '=' << entry.Images() << '\n';
      }
      Out.flush();
    } else if (words.size() == 2 && !words[1].empty()) {
      // The word split above only checks the shape of the command; Parse takes the name and value
      // from the whole line.
      Attributes::Text name, value;
      Attributes::Parse(Line, name, value);
      if (!name || !value) return;  // no "=": nothing to make an attribute from
      Attributes::ATTRIBUT_RECORD entry = Attributes::Make(*name, *value);
      Table.Attributs(Table.Count + 1) = std::move(entry);  // fails on a full table
      ++Table.Count;
    }
  } catch (const platform::Error&) {
    // Internal commands report nothing; the table keeps its state.
  }
}

void Alias(std::string_view Line, ATTRIBUT_SET& Table) { Alias(Line, Table, std::cout); }

void Unalias(std::string_view Line, ATTRIBUT_SET& Table) {
  try {
    const std::vector<std::string> words = Tools::Split_Words(Line);
    if (words.size() != 2 || words[1].empty()) return;
    std::size_t found = 0;
    for (std::size_t i = 1; i <= Table.Count && found == 0; ++i)
      if (Table.Attributs(i).Names() == words[1]) found = i;
    if (found == 0) return;
    // With Count 4 and found 2, slots 2 and 3 take over entries 3 and 4 and Count becomes 3. Slot
    // 4 keeps its old content, which the loops here no longer reach because they stop at Count.
    for (std::size_t i = found; i < Table.Count; ++i)
      Table.Attributs(i) = Table.Attributs(i + 1);
    --Table.Count;
  } catch (const platform::Error&) {
  }
}

void Set(std::string_view Line, ATTRIBUT_SET& Table, std::ostream& Out) { Alias(Line, Table, Out); }
void Set(std::string_view Line, ATTRIBUT_SET& Table) { Alias(Line, Table, std::cout); }
void Unset(std::string_view Line, ATTRIBUT_SET& Table) { Unalias(Line, Table); }

void Put(std::string_view Name, const ATTRIBUT_SET& Table, std::ostream& Out) {
  // The scan does not stop at the first hit, since Alias may have added a name twice: images 1 and
  // 2 come out as 12.
  for (std::size_t i = 1; i <= Table.Count; ++i) {
    const auto& entry = Table.Attributs(i);
    if (entry.Names() == Name) Out << entry.Images();
  }
  Out.flush();
}

void Put(std::string_view Name, const ATTRIBUT_SET& Table) { Put(Name, Table, std::cout); }

void Put_Line(std::string_view Name, const ATTRIBUT_SET& Table, std::ostream& Out) {
  Put(Name, Table, Out);
  // The line end is written even when no entry matched.
  Out << std::endl;
}

void Put_Line(std::string_view Name, const ATTRIBUT_SET& Table) {
  Put_Line(Name, Table, std::cout);
}

Int_Cmd_Enum Internal_Cmd_Value(std::string_view Line) {
  // Up to the first blank, or the whole line when it holds none; an empty word names nothing.
  try {
    return platform::Value<Int_Cmd_Enum>(Line.substr(0, Line.find(' ')));
  } catch (const platform::Constraint_Error&) {
    // This is the ordinary outcome for a program name, not a failure.
    return Int_Cmd_Enum::NONE;
  }
}

std::string Command_Name(std::string_view Line) {
  const std::size_t first = Line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // The search starts at index 0, so a leading blank is found before the word: "ls -l" gives "ls",
  // but " ls -l" has blank 0 and first 1 and comes back whole.
  const std::size_t blank = Line.find(' ');
  if (blank != std::string_view::npos && blank > first)
    return std::string(Line.substr(first, blank - first));
  return std::string(Line);
}

}  // namespace Q::Shell
