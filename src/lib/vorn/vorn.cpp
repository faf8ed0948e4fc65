/*
 * Builds the two parameter tables from one constant list of texts and guards the optional fields
 * of their rows. Build_Kit turns each text row into a newly allocated shared row and files it
 * under its Flag; Kit_Tables runs it once per table.
 */
#include "lib/vorn/vorn.hpp"

#include <string_view>

// The literal CHAR_MAX is named like the C library's macro.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX

namespace Vorn {

// The accessors test has_value_, not the pointer: on a row that takes a value the result can still
// be null, as Value() is after Build_Kit.
Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Type_Name() {
  if (!has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  return type_name_;
}
const Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Type_Name() const {
  if (!has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  return type_name_;
}
Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Value() {
  if (!has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  return value_;
}
const Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Value() const {
  if (!has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  return value_;
}

void PARAMETER_TAGGED_RECORD_TYPE::Copy_From(const PARAMETER_TAGGED_RECORD_TYPE& other) {
  if (other.has_value_ != has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  Switch = other.Switch;
  Number = other.Number;
  Given = other.Given;
  Flag = other.Flag;
  Description = other.Description;
  // Copied through the members because the accessors would raise on rows without a value, where
  // both pointers are null.
  type_name_ = other.type_name_;
  value_ = other.value_;
}

namespace {

struct Row_Text {
  Parameter_Enum Flag;
  const wchar_t* Switch;
  bool Has_Value;
  const wchar_t* Description;
  // Must not be null where Has_Value is true, as Build_Kit then makes a string from it.
  const wchar_t* Type_Name;
};

// Order is free, since rows are stored by Flag, but a repeated Flag would replace the earlier row
// and an omitted one would leave its entry null. Switch letters differ by case: "v" prints the
// edition, "V" takes the language version.
constexpr Row_Text Row_Texts[] = {
    {Parameter_Enum::CONFIG_FILENAME, L"F", true, L"Configuration filename", L"Wide_String"},
    {Parameter_Enum::HELP, L"h", false, L"print this message", nullptr},
    {Parameter_Enum::VERSION_EDITION, L"v", false, L"print the edition version", nullptr},
    {Parameter_Enum::NAME_LENGTH, L"n", true, L"Name length max", L"Name_Index_Type"},
    {Parameter_Enum::UNIT_MAX, L"u", true, L"Units max", L"Unit_Index_Type"},
    {Parameter_Enum::CHAR_MAX, L"c", true, L"Line length max", L"Char_Index_Type"},
    {Parameter_Enum::VERSION, L"V", true, L"Language version", L"Version_Index_Type"},
    {Parameter_Enum::OBJECT_MAX, L"o", true, L"Object max", L"Object_index_type"},
    {Parameter_Enum::SELF_PROGRAMMING, L"p", true, L"Self programming", L"Boolean"},
    {Parameter_Enum::SELF_EXECUTED, L"e", true, L"Self Executed", L"Boolean"},
    {Parameter_Enum::SELF_WAIT, L"w", true, L"Self wait", L"Duration"},
    {Parameter_Enum::USER_WAIT, L"W", true, L"User wait", L"Duration"},
    {Parameter_Enum::HUMAN_LANG, L"l", true, L"Human Language I18 abrev", L"Human_Lang_Enum"},
    {Parameter_Enum::WITH_GTK, L"g", true, L"with GtkAda", L"Boolean"},
    {Parameter_Enum::WITH_ADA, L"a", true, L"with Ada", L"Boolean"},
    {Parameter_Enum::WITH_AWS, L"s", true, L"with AWS", L"Boolean"},
};

// The default table keeps the misspelt type name of the object limit.
Kit_Type Build_Kit(bool default_table) {
  Kit_Type kit;
  for (const Row_Text& text : Row_Texts) {
    auto row = std::make_shared<PARAMETER_TAGGED_RECORD_TYPE>(text.Has_Value);
    row->Switch = std::make_shared<std::wstring>(text.Switch);
    row->Flag = text.Flag;
    row->Description = std::make_shared<std::wstring>(text.Description);
    // HELP and VERSION_EDITION skip this step, as Type_Name() would raise on them.
    if (text.Has_Value) {
      const wchar_t* type_name = text.Type_Name;
      if (default_table && text.Flag == Parameter_Enum::OBJECT_MAX) type_name = L"Objetcs_index_type";
      row->Type_Name() = std::make_shared<std::wstring>(type_name);
    }
    kit[text.Flag] = std::move(row);
  }
  return kit;
}

}  // namespace

// Two calls rather than a copy: copying a Kit_Type copies only references, so a change to a row
// would show in both tables.
Kit_Tables::Kit_Tables() : Command_Line_Kit(Build_Kit(false)), Default_Kit(Build_Kit(true)) {}

}  // namespace Vorn

#pragma pop_macro("CHAR_MAX")
