/*
 * Holds the fixed description of each parameter and builds kits of records from it. Initial makes
 * one record per row and files it under the row's flag; NONE has no row, so its entry stays empty.
 * Whether a record carries a value is decided when it is made, and assignment between records of
 * different kinds is refused.
 */
#include "lib/q/q-parameters.hpp"

#include "platform/errors.hpp"

namespace Q::Parameters {
namespace {

struct Row {
  Q::Flag_Enum flag;
  // Used as text for the help screen, not as a key: "l" stands for both TRAIN and HUMAN_LANG. The
  // option readers match letters against their own list.
  const wchar_t* letter;
  bool has_value;
  const wchar_t* description;
  const wchar_t* type_name;
};

// The row CHAR_MAX shares its name with the C library's macro.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX
using enum Q::Flag_Enum;

// The order of rows is free because Initial goes by flag, but a second row for a flag would
// replace the first. has_value must match Has_Value of the same flag's option in Q::Options. If
// only the row said true, a given parameter would get no value and Print_Parameters would raise
// Constraint_Error.
const Row Rows[] = {
    {CONFIG_FILENAME, L"F", true, L"Configuration filename", L"Wide_String"},
    {HELP, L"h", false, L"print this message", L""},
    {QUIET, L"q", false, L"quiet option", L""},
    {VERSION, L"v", false, L"print the version", L""},
    {GEOMETRY, L"g", true, L"Descibe the term geometry ; (eg : 67x240)", L"String"},
    {USERNAME, L"e", true, L"user name", L"String"},
    {ADDRESS, L"A", true, L"remote address", L"String"},
    {INPUT_TEXT, L"i", true, L"input text", L"Wide_String"},
    {TERM_NAME, L"N", true, L"Terminal name", L"String"},
    {SAMPLES_FILENAME, L"f", true, L"Samples filename", L"Wide_String"},
    {MAX_EPOCHS, L"m", true, L"Max_Epochs", L"Integer"},
    {CONVERGED, L"c", true, L"Converged", L"Real number"},
    {REUSE, L"r", false, L"Reuse", L""},
    {TRAIN, L"l", false, L"Train", L""},
    {NUM_SAMPLES, L"n", true, L"Num_Samples", L"Integer"},
    {HUMAN_LANG, L"l", true, L"Human Language I18 abrev", L"Human_Lang_Enum"},
    {LINE_WIDTH, L"W", true, L"Line_Width", L"integer"},
    {WORDS_MAX, L"L", true, L"Words_Max", L"integer"},
    {NUM_HIDDEN, L"H", true, L"Num_hidden", L"integer"},
    {UPDATE, L"u", true, L"update", L"string"},
    {AS_SERVER, L"a", false, L"As server", L""},
    {STYLE, L"s", true, L"style",
     L"string : Black_And_White, Black_And_Color, Color_And_White\n"
     L"                       White_And_Color, Color_And_Color, White_And_White"},
    {INITIALIZE, L"i", true, L"initiaize total value", L"fixed from -999999.99 to 999999.99"},
    {TOTAL, L"t", false, L"print fixed from -999999.99 to 999999.99", L""},
    {NAME_LENGTH, L"n", true, L"Name length max", L"Name_Index_Type"},
    {UNIT_MAX, L"u", true, L"Units max", L"Unit_Index_Type"},
    {CHAR_MAX, L"c", true, L"Line length max", L"Char_Index_Type"},
    {OBJECT_MAX, L"o", true, L"Object max", L"Object_index_type"},
    {SELF_PROGRAMMING, L"p", true, L"Self programming", L"Boolean"},
    {SELF_EXECUTED, L"e", true, L"Self Executed", L"Boolean"},
    {SELF_WAIT, L"w", true, L"Self wait", L"Duration"},
    {USER_WAIT, L"W", true, L"User wait", L"Duration"},
    {WITH_GTK, L"g", true, L"with GtkAda", L"Boolean"},
    {WITH_ADA, L"a", true, L"with Ada", L"Boolean"},
    {WITH_AWS, L"s", true, L"with AWS", L"Boolean"},
};
#pragma pop_macro("CHAR_MAX")

}  // namespace

// The type name is dropped when there is no value, so whatever a row gives there has no effect on
// the record.
PARAMETER_RECORD::PARAMETER_RECORD(bool has_value, std::wstring switch_letter, Q::Flag_Enum flag,
                                   std::wstring description, std::wstring type_name)
    : Has_Value(has_value),
      Switch(std::move(switch_letter)),
      Flag(flag),
      Description(std::move(description)),
      Type_Name(has_value ? std::move(type_name) : std::wstring()) {}

// Checks the kind before changing anything, so a refused assignment leaves the record whole.
// Has_Value is not copied, as both sides already agree on it. When the command line is merged over
// the options file, both records come from the same row and the check holds.
PARAMETER_RECORD& PARAMETER_RECORD::operator=(const PARAMETER_RECORD& other) {
  if (other.Has_Value != Has_Value) throw platform::Constraint_Error();
  Switch = other.Switch;
  Number = other.Number;
  Given = other.Given;
  Flag = other.Flag;
  Description = other.Description;
  Type_Name = other.Type_Name;
  Value = other.Value;
  return *this;
}

// Each call makes new records, so kits from two calls can be filled independently, as the
// command-line and options-file kits must be before they are merged. Copying a kit's references
// instead would make both sources write to the same records.
PARAMETER_KIT PARAMETER_KIT::Initial() {
  PARAMETER_KIT kit;
  for (const Row& row : Rows)
    kit.entries_[static_cast<std::size_t>(row.flag)] = std::make_shared<PARAMETER_RECORD>(
        row.has_value, row.letter, row.flag, row.description, row.type_name);
  return kit;
}

}  // namespace Q::Parameters
