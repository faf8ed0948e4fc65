// The Vorn parameter chain: a kit of command-line parameters and, level by level, the typed
// values of the Vorna knowledge context with their defaults; the reading of the command line
// and an options file into a parameter object; the help and parameter listings.
//
// Kits hold row references: a parameter object whose kit was taken from a kit table shares that
// table's rows, and giving it a value changes the shared row. Equality of two parameter objects
// compares the kit entries as references and every field up to the compared class.
// Every listing goes to standard output as UTF-8 lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/vorn/vorn-options.hpp"
#include "lib/vorn/vorn.hpp"
#include "platform/time.hpp"

namespace Vorn::Parameters {

class ABSTRACT_PARAMETERS_TYPE {
 public:
  virtual ~ABSTRACT_PARAMETERS_TYPE() = default;
  friend bool operator==(const ABSTRACT_PARAMETERS_TYPE&, const ABSTRACT_PARAMETERS_TYPE&) = default;

 protected:
  ABSTRACT_PARAMETERS_TYPE() = default;
  ABSTRACT_PARAMETERS_TYPE(const ABSTRACT_PARAMETERS_TYPE&) = default;
  ABSTRACT_PARAMETERS_TYPE& operator=(const ABSTRACT_PARAMETERS_TYPE&) = default;
};

class PARAMETERS_KIT_RECORD : public ABSTRACT_PARAMETERS_TYPE {
 public:
  Kit_Type Kit;  // no rows in a new object
  friend bool operator==(const PARAMETERS_KIT_RECORD&, const PARAMETERS_KIT_RECORD&) = default;
};

class PROJECTS_PARAMETERS_TYPE : public PARAMETERS_KIT_RECORD {
 public:
  std::int32_t Name_Length = 1024;  // 1 .. 1024
  std::int32_t Unit_Max = 1024;     // 1 .. 65536
  bool With_Gtk = false;
  bool With_Ada = false;
  bool With_Aws = false;
  friend bool operator==(const PROJECTS_PARAMETERS_TYPE&, const PROJECTS_PARAMETERS_TYPE&) = default;
};

class LANGUAGE_PARAMETERS_TYPE : public PROJECTS_PARAMETERS_TYPE {
 public:
  std::int32_t Char_Max = 256;  // 1 .. 256
  std::int32_t Version = 2016;  // 1983 .. 2399
  friend bool operator==(const LANGUAGE_PARAMETERS_TYPE&, const LANGUAGE_PARAMETERS_TYPE&) = default;
};

class OBJECTS_PARAMETERS_TYPE : public LANGUAGE_PARAMETERS_TYPE {
 public:
  std::int32_t Objects_Max = 65536;  // 1 .. 65536
  friend bool operator==(const OBJECTS_PARAMETERS_TYPE&, const OBJECTS_PARAMETERS_TYPE&) = default;
};

class SYSTEM_PARAMETERS_TYPE : public OBJECTS_PARAMETERS_TYPE {
 public:
  bool Self_Programming = false;
  bool Self_Executed = false;
  friend bool operator==(const SYSTEM_PARAMETERS_TYPE&, const SYSTEM_PARAMETERS_TYPE&) = default;
};

class NEURAL_PARAMETERS_TYPE : public SYSTEM_PARAMETERS_TYPE {
 public:
  platform::Duration Self_Wait = platform::Duration(50'000);  // 0.00005 s
  platform::Duration User_Wait = std::chrono::seconds(86400);
  friend bool operator==(const NEURAL_PARAMETERS_TYPE&, const NEURAL_PARAMETERS_TYPE&) = default;
};

class VORNA_PARAMETERS_TYPE : public NEURAL_PARAMETERS_TYPE {
 public:
  Human_Lang_Enum Human_Lang = Human_Lang_Enum::EN;
  friend bool operator==(const VORNA_PARAMETERS_TYPE&, const VORNA_PARAMETERS_TYPE&) = default;

  // Fills this object from `Arguments` (the command line without the program name) and from an
  // options file: the one named by -F, else "Config_File.txt" of `Folder` when it is a regular
  // file; a parameter given on the command line overrides the file. Then converts the values
  // (Set_Values), prints the persistent version of `Folder` on -v and the help on -h.
  // Returns true when the version or the help was printed.
  // Any failure prints "Exception in initialization of " and is raised again; rows already
  // changed keep their state.
  virtual bool Initialize(Kit_Tables& Kits, Options::Option_Tables& Options,
                          const std::vector<std::string>& Arguments,
                          const std::filesystem::path& Folder);

  // Converts the value texts of the given rows into the typed fields. Constraint_Error for a
  // text that is no value of its type, a number out of range, or a given row without a value
  // text; the fields converted before keep their new values.
  virtual void Set_Values();
};

// A copy of the row of Flag; Constraint_Error when the kit has none.
PARAMETER_TAGGED_RECORD_TYPE Get_Parameter(const Kit_Type& Kit, Parameter_Enum Flag);

// For each flag CONFIG_FILENAME .. WITH_AWS: the row's Given := the option's Is_Set; a set
// option with a value gives the row a new copy of its value text. Constraint_Error when a row
// is missing or lacks a value part where the option has a value.
void Set_Parameters(Kit_Type& Kit, const Options::Options_Table& Options);

// A new kit record sharing the rows of the default kit table, with the options file Name
// applied to them.
PARAMETERS_KIT_RECORD Read_Parameters_File(Kit_Tables& Kits, Options::Option_Tables& Options,
                                           std::wstring_view Name);

// One line per given parameter: "NAME setted with parameter : value ; " or
// "NAME setted without parameter.". Constraint_Error for a missing row, or a given row with a
// value part and no value text.
void Print_Parameters(const Kit_Type& Kit);

// "Help: vornic [ Options [ Parameters ] ]", "Help: Options : ", then one line per row:
// "-" switch " : " description " => " type name. Constraint_Error for a missing row.
void Print_Help(const Kit_Type& Kit);

}  // namespace Vorn::Parameters
