// The main interface: how `main` was started. It reads the command line and the options file
// into parameter kits, the command line taking precedence, and prints the help and the list of
// given parameters. Used by the main thread during start-up only.
#pragma once

#include "lib/q/q.hpp"

#include <filesystem>
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "lib/q/q-options.hpp"
#include "lib/q/q-parameters.hpp"

namespace Q::Interfaces {

using Q::Parameters::PARAMETER_KIT;
using Q::Parameters::PARAMETER_RECORD;

class INTERFACE_RECORD {
 public:
  INTERFACE_RECORD() = default;
  INTERFACE_RECORD(const INTERFACE_RECORD&) = delete;
  INTERFACE_RECORD& operator=(const INTERFACE_RECORD&) = delete;
  virtual ~INTERFACE_RECORD() = default;

  // A copy of the record of `flag` in Parameters; Constraint_Error for NONE or before set-up.
  virtual PARAMETER_RECORD Get_Parameter(Q::Flag_Enum flag) const;

  // The help screen, from the records of Parameters, on `out` (UTF-8).
  virtual void Print_Help(std::ostream& out = std::cout) const;

  // Empty until Initialize_Main_Interface; then the options-file kit when an options file was
  // read, else the command-line kit.
  PARAMETER_KIT Parameters;

  // The two kits the set-up fills, and the option readers; they live as long as the record.
  PARAMETER_KIT Command_Line_Kit = PARAMETER_KIT::Initial();
  PARAMETER_KIT Options_File_Kit = PARAMETER_KIT::Initial();
  Q::Options::OPTIONS_READERS Readers;
};

// Reads the command line `arguments` (without the program name), then the options file: the
// CONFIG_FILENAME value when given (relative to `directory`), else ".config_file" of
// `directory` when it is a regular file; fills the kits and merges them, a parameter given on
// the command line winning over the file. Call once, first. On any failure prints "Other error
// in initialization of Main_Interface." on `out` and lets the failure go on.
void Initialize_Main_Interface(INTERFACE_RECORD& interface, std::span<const std::string> arguments,
                               const std::filesystem::path& directory,
                               std::ostream& out = std::cout);

// Copies options into the kit's records: Given from Is_Set (also false), the value when the
// option carries one and is set.
void Set_Parameters(const PARAMETER_KIT& kit, const Q::Options::OPTIONS_TABLE& options);

// One line per given parameter, in flag order: "NAME setted with parameter : value ; " or
// "NAME setted without parameter.". Constraint_Error on a given value-carrying parameter
// without value (the readers never make one).
void Print_Parameters(const INTERFACE_RECORD& interface, std::ostream& out = std::cout);

// The halves of a geometry text "LINESxCOLUMNS" around the first lower-case "x"; 56 lines and
// 160 columns when there is none. Blanks around a number are allowed; Constraint_Error when a
// half is not an integer or is below 1.
int Geometry_Lines(std::wstring_view text);
int Geometry_Columns(std::wstring_view text);

}  // namespace Q::Interfaces
