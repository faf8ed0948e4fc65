// Root of the Tovan library: its option vocabulary (the parameter enumeration, the parameter
// record and the kit holding one parameter per value), the two start-up kits, and the abstract
// root of the library's interface objects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/enums.hpp"

namespace Tovan {

PLATFORM_ENUM(Parameter_Enum, NUL_PARAMETER, CONFIG_FILENAME, HELP, QUIET, GRAPH_GEOMETRY,
              VERSION, OLD_GEOMETRY, LINUX_GEOMETRY, WIDE_GEOMETRY, TRAIN_FILENAME,
              L1_NETWORK_FILENAME, L2_NETWORK_FILENAME, LEXIC_FILENAME, L1_MAX_EPOCHS,
              L2_MAX_EPOCHS, L1_CONVERGED, L2_CONVERGED, L1_MAX_ITERATION, L1_REUSE_NETWORK,
              L2_REUSE_NETWORK, UNIVERS_FILENAME, L1_MAX_SAMPLES, L2_MAX_SAMPLES, USERNAME,
              HOSTNAME, SELF_PROGRAMMING, LOAD_MANPAGES, DELAY_FOR_RESPONSE, INPUT_TEXT);

inline constexpr std::size_t Parameter_Count = 29;  // NUL_PARAMETER .. INPUT_TEXT

PLATFORM_ENUM(Item_Enum, NULL_ITEM, AIMANAGMENT, DATATECHNOLOGIE, ALLMANUALS, GNULINUXINTERFACE,
              ENVIRONMENTPARAMETERS, SELFPROGRAMMINGPROCESS, PLANSADMINISTRATION, TOVANREK_CALL,
              SEARCH, ALARM, HOWTO, OTHER, CHESS, GNUSHELL, PRINT, SHELL_PRINT,
              COMPLETION_PRINT, BUILTIN, AIMANAGMENT_PRINT, PLANS_PRINT, COMPUTATION, QUIT);

PLATFORM_ENUM(Os_Command_Enum, NULL_COMMAND, SETENV, GETENV, CHDIR, MKDIR);

inline constexpr std::string_view Home_Variable = "$HOME";
inline constexpr std::string_view Tovanrek_Name = "Tovanrek";
inline constexpr std::string_view Tovan_Name = "Tovan";

using Wide_String_Access = std::shared_ptr<std::wstring>;

// One parameter. Whether it takes a value is fixed at creation: only then do `Type_Name` and
// `Value` exist, and reaching them on a parameter without a value raises Constraint_Error.
// Copies share the referenced texts.
class PARAMETER_TAGGED_RECORD_TYPE {
 public:
  explicit PARAMETER_TAGGED_RECORD_TYPE(bool has_value) : has_value_(has_value) {}

  bool Has_Value() const { return has_value_; }

  Wide_String_Access Switch;  // exactly one character
  std::int32_t Number = 0;
  bool Given = false;
  Parameter_Enum Flag = Parameter_Enum::NUL_PARAMETER;
  Wide_String_Access Description;

  Wide_String_Access& Type_Name();
  const Wide_String_Access& Type_Name() const;
  Wide_String_Access& Value();
  const Wide_String_Access& Value() const;

 private:
  bool has_value_;
  Wide_String_Access type_name_;
  Wide_String_Access value_;
};

using Parameter_Access = std::shared_ptr<PARAMETER_TAGGED_RECORD_TYPE>;

// One slot per value of Parameter_Enum; an empty slot holds no reference.
struct Parameters_Array {
  std::array<Parameter_Access, Parameter_Count> Slots{};

  Parameter_Access& operator[](Parameter_Enum p) { return Slots[static_cast<std::size_t>(p)]; }
  const Parameter_Access& operator[](Parameter_Enum p) const {
    return Slots[static_cast<std::size_t>(p)];
  }
};

// A kit; copies share the parameter objects. Invariants: the NUL_PARAMETER slot is empty and a
// filled slot holds the parameter whose `Flag` is the slot's own value.
struct PARAMETERS_KIT_RECORD_TYPE {
  Parameters_Array Kit;
};

// A freshly built kit of the library's 28 rows, with new parameter objects: nothing given, no
// value, NUL_PARAMETER empty.
Parameters_Array Build_Startup_Kit();

// The two start-up kits: built once, on first use, each with objects of its own. They live as
// long as the program; nothing of the system reads them.
const Parameters_Array& First_Startup_Kit();
const Parameters_Array& Second_Startup_Kit();

// Abstract root of the library's interface objects: every interface holds a kit, all of whose
// slots are empty at creation. Interfaces are created once and reached through references.
class TOVAN_INTERFACE_TYPE {
 public:
  TOVAN_INTERFACE_TYPE(const TOVAN_INTERFACE_TYPE&) = delete;
  TOVAN_INTERFACE_TYPE& operator=(const TOVAN_INTERFACE_TYPE&) = delete;
  virtual ~TOVAN_INTERFACE_TYPE() = 0;

  PARAMETERS_KIT_RECORD_TYPE Parameters;

 protected:
  TOVAN_INTERFACE_TYPE() = default;
};

}  // namespace Tovan
