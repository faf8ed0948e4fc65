// Result records of the Vorn library: a list of wide lines, the fields of a command run as an
// outside process (with the operation that runs it), and the fields of a page asked for from a
// web server.
//
// Copying a result copies `Command` and `Output_File` as values and shares every referenced
// object (the line list, the argument list, the three search texts) with the original. A line
// list is never changed in place once a result refers to it: Append_Line gives the result a new
// list, so a copy keeps seeing the list as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/tovan/tovan-results.hpp"

namespace Vorn::Results {

// The line list, the shared texts, the abstract root and the search result are those of the
// Tovan results, as are the list operations: one definition for both libraries.
using Tovan::Results::WIDE_LINES;
using Tovan::Results::Wide_Lines_Access;
using Tovan::Results::String_Access;
using Tovan::Results::Argument_List;
using Tovan::Results::Argument_List_Access;
using Tovan::Results::Wide_String_Access;
using Tovan::Results::WIDE_RESULT_TYPE;
using Tovan::Results::SEARCH_RESULT_TYPE;

// Gives Result a new line list one line longer: the current lines in order, then Line.
// Raises Constraint_Error, changing nothing, when Result (or its line list) is missing.
using Tovan::Results::Append_Line;
// Lets go of Result's line list; `Lines` becomes none.
using Tovan::Results::Release_Lines;

// A command run as an outside process.
class SPAWN_RESULT_TYPE : public WIDE_RESULT_TYPE {
 public:
  std::int32_t Pid = -1;  // -1: no process
  std::wstring Command;
  Argument_List_Access Arguments;
  std::wstring Output_File;
  bool Success = true;  // true until a run says otherwise
  std::int32_t Error_Code = 0;
  bool Errors_To_Output = false;

  // Runs Command (blank-separated words, double-quoted parts kept in one word) as a program
  // found on the PATH, with no shell between, and returns a new result: the program's standard
  // output and standard error as lines, in the order written; Command, Arguments (quotes
  // removed), the capture file's name, Pid of the child that ended, Success (exit status 0)
  // and Error_Code (the child's exit status, 128 + the signal for a killed child, 127 when the
  // program cannot be run, with the one line "<name> : command not found.").
  // Blocks until the child has ended; waits for that child only. The capture file is a fresh
  // file under HOME, removed once read. Raises Constraint_Error for a command without a word;
  // platform::Io_Error when the capture file cannot be made or read.
  virtual SPAWN_RESULT_TYPE Spawn(std::string_view Command) const;
};

// The operation of SPAWN_RESULT_TYPE, on a new result.
SPAWN_RESULT_TYPE Spawn(std::string_view Command);

}  // namespace Vorn::Results
