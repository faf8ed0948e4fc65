// Root of the Vorn library: the parameter vocabulary (the parameter words, the kit row and the
// kit), the two kit tables the library starts with, and the library's named errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace Vorn {

// A literal is named like the C library's CHAR_MAX macro.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX
PLATFORM_ENUM(Parameter_Enum, NULL_PARAMETER, CONFIG_FILENAME, HELP, VERSION_EDITION, NAME_LENGTH,
              UNIT_MAX, CHAR_MAX, VERSION, OBJECT_MAX, SELF_PROGRAMMING, SELF_EXECUTED, SELF_WAIT,
              USER_WAIT, HUMAN_LANG, WITH_GTK, WITH_ADA, WITH_AWS)
#pragma pop_macro("CHAR_MAX")

inline constexpr std::size_t Parameter_Count = 17;  // NULL_PARAMETER .. WITH_AWS

PLATFORM_ENUM(Human_Lang_Enum, EN, FR)

// Value ranges that the kit names.
inline constexpr std::int32_t Name_Index_Last = 1024;
inline constexpr std::int32_t Unit_Index_Last = 65536;
inline constexpr std::int32_t Char_Index_Last = 256;
inline constexpr std::int32_t Version_Index_First = 1983;
inline constexpr std::int32_t Version_Index_Last = 2399;
inline constexpr std::int32_t Object_Index_Last = 65536;

PLATFORM_DECLARE_ERROR(ALREADY_INITIALIZED, "VORN.ALREADY_INITIALIZED");
PLATFORM_DECLARE_ERROR(NOT_INITIALIZED, "VORN.NOT_INITIALIZED");
PLATFORM_DECLARE_ERROR(PROJECT_NOT_MATCH, "VORN.PROJECT_NOT_MATCH");
PLATFORM_DECLARE_ERROR(EMPTY_SET, "VORN.EMPTY_SET");
PLATFORM_DECLARE_ERROR(FULL_SET, "VORN.FULL_SET");
PLATFORM_DECLARE_ERROR(ALREADY_REGISTERED, "VORN.ALREADY_REGISTERED");
PLATFORM_DECLARE_ERROR(BAD_PASSWD, "VORN.BAD_PASSWD");

// A context check that found a difference.
PLATFORM_DECLARE_ERROR(Program_Error, "PROGRAM_ERROR");

using Wide_String_Access = std::shared_ptr<std::wstring>;

// One row of a kit. Whether the parameter takes a value is fixed at creation; `Type_Name` and
// `Value` exist only then, and reaching them on a row without a value raises Constraint_Error.
// Copies share the referenced texts.
class PARAMETER_TAGGED_RECORD_TYPE {
 public:
  explicit PARAMETER_TAGGED_RECORD_TYPE(bool has_value) : has_value_(has_value) {}

  bool Has_Value() const { return has_value_; }

  Wide_String_Access Switch;  // one character
  std::int32_t Number = 0;
  bool Given = false;
  Parameter_Enum Flag = Parameter_Enum::NULL_PARAMETER;
  Wide_String_Access Description;

  Wide_String_Access& Type_Name();
  const Wide_String_Access& Type_Name() const;
  Wide_String_Access& Value();
  const Wide_String_Access& Value() const;

  // Takes every field of `other`, the texts by reference. Constraint_Error, changing nothing,
  // when the two rows differ in Has_Value.
  void Copy_From(const PARAMETER_TAGGED_RECORD_TYPE& other);

 private:
  bool has_value_;
  Wide_String_Access type_name_;
  Wide_String_Access value_;
};

using Parameter_Access = std::shared_ptr<PARAMETER_TAGGED_RECORD_TYPE>;

// One reference per parameter word; the NULL_PARAMETER entry stays empty. Copies share rows.
struct Kit_Type {
  std::array<Parameter_Access, Parameter_Count> Rows{};

  Parameter_Access& operator[](Parameter_Enum p) { return Rows[static_cast<std::size_t>(p)]; }
  const Parameter_Access& operator[](Parameter_Enum p) const {
    return Rows[static_cast<std::size_t>(p)];
  }
  friend bool operator==(const Kit_Type&, const Kit_Type&) = default;  // by reference
};

// The two kit tables of the library, each with rows of its own: nothing given, no value. They
// differ only in the type name shown for OBJECT_MAX. The rows are changed in place by the
// parameter readers and are shared by every kit taken from a table.
struct Kit_Tables {
  Kit_Tables();
  Kit_Tables(const Kit_Tables&) = delete;
  Kit_Tables& operator=(const Kit_Tables&) = delete;

  Kit_Type Command_Line_Kit;
  Kit_Type Default_Kit;
};

// A project name and directory; declared for other libraries, never created by the system.
struct PROJECT_TYPE {
  std::array<char, 1024> Name{};
  std::array<char, 128> Directory{};
};
using PROJECT_ARRAY = std::array<PROJECT_TYPE, 128>;

}  // namespace Vorn
