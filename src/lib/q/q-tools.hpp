// Directory tools of the command shell: "cd" with its memory of the directory left, the
// completion search of a partly typed path, the walk over a wildcard path that both rest on,
// and the word expansion of a command text.
//
// Paths, patterns and command texts are 8-bit (Latin-1) text. Every operation runs on the
// caller's thread and takes no lock; Change_Directory changes, and Search reads, the working
// directory of the whole process, so a caller that shares it serialises those calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/q/q-tools-results.hpp"
#include "platform/glob.hpp"

namespace Q::Tools {

// Path without a leading "./" when it has three characters or more; otherwise unchanged.
std::string Without_Dot_Slash(std::string_view Path);

// Text without its double-quote characters; a text that would become empty comes back
// unchanged, quotes included.
std::string Remove_Quotes(std::string_view Text);

// Splits a command text into words at runs of blanks; a double-quoted part keeps its blanks in
// the word and loses its quotes ("" is an empty word). An unclosed quote runs to the end.
std::vector<std::string> Split_Words(std::string_view Line);

// The "cd" command. Line is the whole command text, "cd" included; Previous is the directory
// left by the last change, empty when there is none. Returns the new previous directory:
// - "cd" alone: goes to $HOME and returns the directory left;
// - "cd -": goes back to Previous and returns the directory left; with no Previous writes
//   "no old_pwd." and a line end to Out and returns Previous;
// - "cd DIR": goes to DIR and returns the directory left;
// - more words: changes nothing and returns Previous.
// When the directory cannot be entered (HOME unset included) platform::Directory_Error is
// raised and neither the working directory nor the caller's Previous change.
std::string Change_Directory(std::string_view Line, const std::string& Previous,
                             std::ostream& Out);
std::string Change_Directory(std::string_view Line, const std::string& Previous);

// Visits, level by level, every existing path that matches Path and calls Action with the full
// path name of each entry reached at the last level, in directory order. Relative paths come
// out with "./" before them ("src/" gives "./src/main.c"), absolute ones as typed. A path
// ending with "/" lists every entry of the directory it names, hidden ones included; "." and
// ".." only come out for a level pattern that is exactly "." or "..". A missing or unreadable
// level yields nothing and raises nothing. Level patterns are case-sensitive globs.
void Wildcard_Walk(std::string_view Path, const std::function<void(const std::string&)>& Action);

// Appends to Result's lines every entry that the walk of Directory reaches and whose name (its
// last path component) matches Pattern. An empty Directory appends nothing. Raises
// Constraint_Error when Result has no line list.
void Collect_Matches(std::string_view Directory, std::string_view Pattern,
                     Results::RESULT_RECORD& Result);

struct Search_Result {
  std::optional<std::wstring> Completed;  // the completed line, or Given
  std::unique_ptr<Results::SPAWN_RESULT_RECORD> Matches;  // one empty line, then the matches
};

// Completion of Line's last word: the entries of the current directory whose names contain
// the word (the whole directory for an empty line), the entries of W when the word W ends with
// "/", and otherwise the entries of the word's directory part whose names contain the rest.
// When exactly one entry matches, Completed is Line up to and including its last blank,
// followed by the match without a leading "./"; otherwise Completed is Given. Raises
// platform::Directory_Error only when the working directory has no name any more (removed).
Search_Result Search(std::string_view Line, const std::optional<std::wstring>& Given);

// Environment references of a word: "$NAME" and "${NAME}" (NAME: a letter or "_", then
// letters, digits and "_") become the variable's value, or nothing when it is unset. A "$" that
// begins no name and an unclosed "${" stay as they are. Nothing else is interpreted.
std::string Expand_Environment(std::string_view Word);

// Word expansion of a command text: each blank-separated word is expanded with
// Expand_Environment and then against the file names that its walk reaches; names holding
// blanks are quoted. The result is trimmed; an empty or blank Text gives an empty text.
// `Casing` applies to the final match of a word only; the walk's levels stay case-sensitive.
std::string Expand_Line(std::string_view Text,
                        platform::Glob_Case Casing = platform::Glob_Case::Sensitive);

// Accumulated, then a blank and the expansion of each word of Text (not empty) in turn. A
// word ends at the first blank after its first character, so a second blank in a row stays.
std::string Expand_Words(std::string_view Text, std::string_view Accumulated,
                         platform::Glob_Case Casing = platform::Glob_Case::Sensitive);

// The names reached by walking Path (the word after Expand_Environment) that match "*" followed
// by Word (the word as typed), quoted where they hold blanks, without a leading "./", joined by
// blanks; Expand_Environment(Word) when Word expands to nothing or no name matches.
std::string Expand_Word(std::string_view Path, std::string_view Word,
                        platform::Glob_Case Casing = platform::Glob_Case::Sensitive);

}  // namespace Q::Tools
