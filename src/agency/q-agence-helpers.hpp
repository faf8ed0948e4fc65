// Small operations that agents of several kinds share: a page of a line set drawn into a
// window with wrapping, a text file read into a line set, a project found by number, the
// account totals of a voice list, and the orderings of voices by date and of class objects by
// name. None keeps state between calls; each runs in the caller's thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "agency/q-agence-modes.hpp"
#include "lib/q/q-strings.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accountant.hpp"
#include "model/q-classes.hpp"
#include "model/q-projects_manager.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Helpers {

struct Print_Result {
  bool Complete = true;  // True on every return
  int Used = 0;          // interior lines consumed, drawn or not; never above the height
};

// Draws lines First + 1, First + 2, ... of Set into Window (already laid out and framed) from
// interior line 1, in WHITE, until the set ends or the interior height H = Lines - 2 is used.
// Trailing blanks are cut; an empty line, or one whose visible length (a TAB counts 4, an
// escape sequence from ESC to the next "m" counts 0) is 0 or at least H * W, takes one line
// and draws nothing (W = Columns - 3). A longer line than W is wrapped into rows of at most W
// visible columns that never split an escape sequence. Constraint_Error when H < 1 or First
// is negative; Constraint_Error for an absent line within the page (the lines before it
// drawn); METRIC_ERROR when the window is not on the terminal.
Print_Result Print_Lines(const Q::Strings::WIDE_STRING_SET& Set, const Q::Windows::WINDOW_RECORD& Window,
                         int First);

// The text cut to the interior width of Window (its columns less the two borders).
std::wstring Cut(const Q::Windows::WINDOW_RECORD& Window, std::wstring Text);

// Reads the UTF-8 file Name into Set from slot 1 (each slot read replaced by the new line) and
// sets Set.Count to the number of lines, which it returns. platform::Io_Error when the file
// cannot be opened or read, Encoding_Error on bad UTF-8, Constraint_Error when the file has
// more lines than Set.Size (or than Q::Strings::Count_Max): then the lines read stay in their
// slots but Count is not changed.
std::size_t Read_Wide_Text_File(Q::Strings::WIDE_STRING_SET& Set, const std::filesystem::path& Name);

// The first project of List, in list order, numbered Number; null when none.
// Constraint_Error when the walk meets a null entry.
Q::Projects_Manager::Project_Access Find_Project(const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& List,
                                                 int Number);

using Amount = Q::Accountant::Amount;

// Account totals of a voice list (labels of the ACTIVITY view in comments).
struct Voice_Totals {
  // First date of the period, the caller's; shown as is while no voice sets it: the default
  // date, midnight of 1 January 1970 in local time.
  platform::Time From = Q::Accountant::Epoch_Local();
  Amount Deal_In_HT;     // "Deal  in HT  : " account 607
  Amount Deal_In_TTC;    // "Deal  in TTC : "
  Amount TVA_Out;        // "TVA  out     : "
  Amount Deal_Out_HT;    // "Deal out HT  : " account 707
  Amount Deal_Out_TTC;   // "Deal out TTC : "
  Amount TVA_In;         // "TVA   in     : "
  Amount Result;         // "Result       : " capital (account 10), then the result
};

// Adds the voices, from index 1 in order, into Totals by account (607, 707, 10; others add
// nothing), and stops after the first voice dated later than Until, which is still counted.
// Then Result := Result - Deal_In_TTC + Deal_Out_TTC - TVA_In + TVA_Out. The callers pass the
// voices sorted by date. Constraint_Error when a sum leaves the amount range or an account
// number is outside 10 .. 899_999: what was added before stays in Totals. From is not touched.
void Sum_Voice_Totals(const Q::Accountant::VOICE_VECTORS& Voices, platform::Time Until,
                      Voice_Totals& Totals);

// Voices by date, earlier first.
bool Voice_Order(const Q::Accountant::ABSTRACTED_VOICE& Left, const Q::Accountant::ABSTRACTED_VOICE& Right);
// Sorts by Voice_Order; voices of equal dates come out in no defined order.
void Sort_Voices(Q::Accountant::VOICE_VECTORS& Voices);

// Class objects by Name, wide character by character code, a proper prefix first.
// platform::Program_Error when either object or its Name is absent.
bool Name_Order(const Q::Classes::Class_Access& Left, const Q::Classes::Class_Access& Right);
// Sorts by Name_Order (not stable). Program_Error as Name_Order, the vector then holding the
// same handles in some order.
void Sort_By_Name(Q::Classes::ABSTRACT_VECTORS& Objects);

// The one line that stands for an agent's screens on a terminal smaller than `Need`:
// "<Name> needs a terminal of <lines> lines and <columns> columns".
std::string Too_Small_Text(std::string_view Name, Screen_Size Need);

// `Text` in rows of at most `Width` characters, broken at blanks (a run of blanks is one
// break); only a word wider than `Width` is broken inside, where the row ends. No row for a
// `Width` below 1.
std::vector<std::string> Wrap_Words(std::string_view Text, int Width);

// What an agent woken at column `Offset` shows instead of its screens on a terminal smaller
// than `Need`. On the left (Offset 0): the screen cleared and Too_Small_Text from its top left,
// wrapped (Wrap_Words) onto the rows below where the agency's Term_Columns is narrower, each
// row placed by the cursor with no line end, so that nothing scrolls; rows past Term_Lines are
// left out. Beside another agent (any other offset): nothing, as the screen is that agent's.
// Any thread.
void Show_Too_Small(const AGENCE_RECORD& Agence, std::string_view Name, Screen_Size Need,
                    int Offset = 0);

}  // namespace Q::Agence::Helpers
