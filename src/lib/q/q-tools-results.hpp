// Result records of the tools: one family whose kind (file, search, spawned command) selects
// the fields a record carries, every record holding a list of wide lines.
//
// Copying a record copies `Command` and `Output_File` as values and shares the referenced
// objects (the line list, the argument list, the three search texts) with the original; a
// referenced object lives as long as something refers to it. A line list is never changed in
// place once a record refers to it: Append_Line gives the record a new list, so a copy keeps
// seeing the list as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/enums.hpp"

namespace Q::Tools::Results {

PLATFORM_ENUM(result_enum, FILE, SEARCH, SPAWN)

// Lines 1..n are elements 0..n-1; an empty list has no element.
using WIDE_LINES = std::vector<std::wstring>;
using Wide_Lines_Access = std::shared_ptr<const WIDE_LINES>;

using String_Access = std::shared_ptr<std::string>;
using Argument_List = std::vector<String_Access>;
using Argument_List_Access = std::shared_ptr<Argument_List>;

// The fields of a SEARCH record.
struct Search_Fields {
  String_Access Target = std::make_shared<std::string>();  // never none on a new record
  String_Access Request;
  String_Access Location;
};

// The fields of a SPAWN record.
struct Spawn_Fields {
  std::int32_t Pid = -1;  // -1: no process
  std::wstring Command;   // the program name, first word of the command
  Argument_List_Access Arguments;
  std::wstring Output_File;
  bool Success = false;
  std::int32_t Error_Code = 0;
  bool Errors_To_Output = false;  // standard error goes to Output_File as well
};

// The root of the family; any kind may be created from it directly. The kind is fixed for the
// life of the record: assigning a record of another kind raises Constraint_Error and changes
// nothing.
class RESULT_RECORD {
 public:
  explicit RESULT_RECORD(result_enum Kind);
  RESULT_RECORD(const RESULT_RECORD&) = default;
  RESULT_RECORD& operator=(const RESULT_RECORD& other);

  result_enum Kind() const { return kind_; }

  Wide_Lines_Access Lines;  // none until a user creates a list
  std::int32_t Number = 0;
  bool Flag = false;

  // The kind's own fields; Constraint_Error on a record of another kind.
  Search_Fields& Search();
  const Search_Fields& Search() const;
  Spawn_Fields& Spawn();
  const Spawn_Fields& Spawn() const;

 private:
  result_enum kind_;
  std::variant<std::monostate, Search_Fields, Spawn_Fields> fields_;
};

class FILE_RESULT_RECORD : public RESULT_RECORD {
 public:
  FILE_RESULT_RECORD() : RESULT_RECORD(result_enum::FILE) {}
};

class SEARCH_RESULT_RECORD : public RESULT_RECORD {
 public:
  SEARCH_RESULT_RECORD() : RESULT_RECORD(result_enum::SEARCH) {}
};

class SPAWN_RESULT_RECORD : public RESULT_RECORD {
 public:
  SPAWN_RESULT_RECORD() : RESULT_RECORD(result_enum::SPAWN) {}
};

// Gives Result a new line list one line longer: its lines in order, then Path widened byte by
// byte (each byte becomes the character of the same code). Raises Constraint_Error, changing
// nothing, when Result has no line list.
void Append_Line(RESULT_RECORD& Result, std::string_view Path);

// Lets go of Result's line list; `Lines` becomes none.
void Release_Lines(RESULT_RECORD& Result);

}  // namespace Q::Tools::Results
