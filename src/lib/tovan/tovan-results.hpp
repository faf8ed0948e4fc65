// Result records of the Tovan library: a list of wide lines, the fields of a command run as an
// outside process, and the fields of a page asked for from a web server.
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

namespace Tovan::Results {

// Lines 1..n of the design are elements 0..n-1; an empty list has no element.
using WIDE_LINES = std::vector<std::wstring>;
using Wide_Lines_Access = std::shared_ptr<WIDE_LINES>;

// Argument list of a spawned process: 8-bit texts, shared like the line list.
using String_Access = std::shared_ptr<std::string>;
using Argument_List = std::vector<String_Access>;
using Argument_List_Access = std::shared_ptr<Argument_List>;

using Wide_String_Access = std::shared_ptr<std::wstring>;

// Abstract root: holds the lines of a result. `Lines` is none until a user creates a list.
class WIDE_RESULT_TYPE {
 public:
  virtual ~WIDE_RESULT_TYPE() = default;

  Wide_Lines_Access Lines;

 protected:
  WIDE_RESULT_TYPE() = default;
  WIDE_RESULT_TYPE(const WIDE_RESULT_TYPE&) = default;
  WIDE_RESULT_TYPE& operator=(const WIDE_RESULT_TYPE&) = default;
};

// A command run as an outside process.
class SPAWN_RESULT_TYPE : public WIDE_RESULT_TYPE {
 public:
  std::int32_t Pid = -1;  // -1: no process yet
  std::wstring Command;
  Argument_List_Access Arguments;
  std::wstring Output_File;
  bool Success = false;
  std::int32_t Error_Code = 0;  // 127 when the program is not found
  bool Errors_To_Output = false;
};

// A page asked for from a web server.
class SEARCH_RESULT_TYPE : public WIDE_RESULT_TYPE {
 public:
  // A new result refers to an empty text, never to none.
  Wide_String_Access Target = std::make_shared<std::wstring>();
  String_Access Request;        // host name and path
  Wide_String_Access Location;  // the server's "Content-Location"
};

// Gives Result a new line list one line longer: the current lines in order, then Line. The old
// list is left untouched for whoever else refers to it. Raises Constraint_Error, changing
// nothing, when Result has no line list (or, for the pointer form, when Result is null).
void Append_Line(WIDE_RESULT_TYPE& Result, std::wstring_view Line);
void Append_Line(WIDE_RESULT_TYPE* Result, std::wstring_view Line);

// Lets go of Result's line list; `Lines` becomes none. The list itself lives on while another
// result refers to it.
void Release_Lines(WIDE_RESULT_TYPE& Result);

}  // namespace Tovan::Results
