/*
 * Turns switch texts into the typed fields of a parameter object. Initialize has the arguments
 * read into an option table, applies the options file, if there is one, to the rows of the default
 * kit, copies the rows given on the command line over them, and lets Set_Values convert the merged
 * texts. Kits hold references, so these steps write into the rows of the kit tables passed in, and
 * a later call with the same tables starts from what this one left. The listing functions print
 * the same rows.
 */
#include "lib/vorn/vorn-parameters.hpp"

#include <iostream>
#include <limits>
#include <system_error>

#include "lib/vorn/vorn-versions-version_io.hpp"
#include "lib/vorn/vorn-versions.hpp"
#include "platform/fixed.hpp"
#include "platform/images.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

// The literal CHAR_MAX is named like the C library's macro.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX

namespace Vorn::Parameters {

namespace {

using Seconds_Type = platform::Fixed<std::int64_t, 1'000'000'000, 9,
                                     std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()>;

// Literals outside these two bounds are not visited by For_Each_Flag, so a flag appended after
// WITH_AWS stays unread and unlisted until Last_Flag moves.
constexpr Parameter_Enum First_Flag = Parameter_Enum::CONFIG_FILENAME;
constexpr Parameter_Enum Last_Flag = Parameter_Enum::WITH_AWS;

// Walks by position because an enumeration has no increment. An exception from f ends the walk,
// with the earlier flags already handled.
template <class F>
void For_Each_Flag(F f) {
  for (int p = platform::Pos(First_Flag); p <= platform::Pos(Last_Flag); ++p)
    f(static_cast<Parameter_Enum>(p));
}

// The kit is const but the row is not: constness covers the references, not the rows behind them.
// An empty entry, as in a new PARAMETERS_KIT_RECORD, raises here instead of being dereferenced.
PARAMETER_TAGGED_RECORD_TYPE& Row(const Kit_Type& kit, Parameter_Enum flag) {
  const Parameter_Access& row = kit[flag];
  if (!row) PLATFORM_RAISE(platform::Constraint_Error);
  return *row;
}

// Ends the line without flushing; the listing functions flush once after their last line.
void Put_Line(std::wstring_view line) { std::cout << platform::To_UTF8(line) << '\n'; }

std::string Narrow_Value(const PARAMETER_TAGGED_RECORD_TYPE& row) {
  const Wide_String_Access& value = row.Value();
  if (!value) PLATFORM_RAISE(platform::Constraint_Error);
  return platform::To_Latin1(*value);
}

// The range is checked at 64 bits, before the narrowing: with limits 1 .. 1024, the text
// 4294967297 is refused instead of wrapping to 1.
std::int32_t Integer_In(const std::string& text, std::int64_t first, std::int64_t last) {
  const std::int64_t v = platform::Integer_Value(text);
  if (v < first || v > last) PLATFORM_RAISE(platform::Constraint_Error);
  return static_cast<std::int32_t>(v);
}

bool Boolean_Of(const std::string& text) {
  // The same reading as an enumeration literal: blanks around it and letter case ignored.
  const std::string_view word = platform::Trim_Blanks(text);
  if (platform::detail::Same_Word(word, "TRUE")) return true;
  if (platform::detail::Same_Word(word, "FALSE")) return false;
  // Other words, such as "1" or "yes", raise instead of counting as false.
  PLATFORM_RAISE(platform::Constraint_Error);
}

// Both types count billionths of a second, so the count passes over unscaled: "0.00005" becomes
// 50000, the default of Self_Wait.
platform::Duration Seconds_Of(const std::string& text) {
  return platform::Duration(Seconds_Type::Value(text).Count());
}

}  // namespace

PARAMETER_TAGGED_RECORD_TYPE Get_Parameter(const Kit_Type& Kit, Parameter_Enum Flag) {
  return Row(Kit, Flag);
}

void Set_Parameters(Kit_Type& Kit, const Options::Options_Table& Options) {
  For_Each_Flag([&](Parameter_Enum flag) {
    PARAMETER_TAGGED_RECORD_TYPE& row = Row(Kit, flag);
    // The option words stand position by position for the parameter words.
    const Options::OPTION_TAGGED_TYPE& option = *Options.Entries[platform::Pos(flag)];
    // Written for unset options too, so a Given left by an earlier source is cleared, while the
    // old value text stays in the row. Initialize relies on a separate kit for the command line
    // for this reason.
    row.Given = option.Is_Set;
    if (option.Has_Value() && option.Is_Set) {
      if (!option.Value()) PLATFORM_RAISE(platform::Constraint_Error);
      // The row gets a string of its own; a later change to the option's text does not reach it.
      row.Value() = std::make_shared<std::wstring>(*option.Value());
    }
  });
}

PARAMETERS_KIT_RECORD Read_Parameters_File(Kit_Tables& Kits, Options::Option_Tables& Options,
                                           std::wstring_view Name) {
  PARAMETERS_KIT_RECORD record;
  record.Kit = Kits.Default_Kit;
  // The file is read completely before any row is touched, so a read failure leaves the default
  // rows as they were.
  Set_Parameters(record.Kit, Options::Read_Options_File(Options, Name));
  return record;
}

void Print_Parameters(const Kit_Type& Kit) {
  For_Each_Flag([&](Parameter_Enum flag) {
    const PARAMETER_TAGGED_RECORD_TYPE& row = Row(Kit, flag);
    if (!row.Given) return;
    const std::wstring name = platform::From_Latin1(platform::Image(flag));
    if (row.Has_Value()) {
      if (!row.Value()) PLATFORM_RAISE(platform::Constraint_Error);
      Put_Line(name + L" setted with parameter : " + *row.Value() + L" ; ");
    } else {
      Put_Line(name + L" setted without parameter.");
    }
  });
  std::cout << std::flush;
}

void Print_Help(const Kit_Type& Kit) {
  Put_Line(L"Help: vornic [ Options [ Parameters ] ]");
  Put_Line(L"Help: Options : ");
  For_Each_Flag([&](Parameter_Enum flag) {
    const PARAMETER_TAGGED_RECORD_TYPE& row = Row(Kit, flag);
    std::wstring line;
    // Absent parts are left out, but the row still gets its line, even an empty one.
    if (row.Switch) line += L"-" + *row.Switch + L" : ";
    if (row.Description) line += *row.Description + L" => ";
    if (row.Has_Value() && row.Type_Name()) line += *row.Type_Name();
    Put_Line(line);
  });
  std::cout << std::flush;
}

// A row that is not given yields null, and its field keeps the value it had, at first the default.
// CONFIG_FILENAME, VERSION_EDITION and HELP have no typed field; Initialize looks at them
// directly.
void VORNA_PARAMETERS_TYPE::Set_Values() {
  auto given = [&](Parameter_Enum flag) -> const PARAMETER_TAGGED_RECORD_TYPE* {
    const PARAMETER_TAGGED_RECORD_TYPE& row = Row(Kit, flag);
    return row.Given ? &row : nullptr;
  };
  using P = Parameter_Enum;
  if (auto r = given(P::HUMAN_LANG)) Human_Lang = platform::Value<Human_Lang_Enum>(Narrow_Value(*r));
  if (auto r = given(P::SELF_WAIT)) Self_Wait = Seconds_Of(Narrow_Value(*r));
  if (auto r = given(P::USER_WAIT)) User_Wait = Seconds_Of(Narrow_Value(*r));
  if (auto r = given(P::SELF_PROGRAMMING)) Self_Programming = Boolean_Of(Narrow_Value(*r));
  if (auto r = given(P::SELF_EXECUTED)) Self_Executed = Boolean_Of(Narrow_Value(*r));
  if (auto r = given(P::OBJECT_MAX)) Objects_Max = Integer_In(Narrow_Value(*r), 1, Object_Index_Last);
  if (auto r = given(P::CHAR_MAX)) Char_Max = Integer_In(Narrow_Value(*r), 1, Char_Index_Last);
  if (auto r = given(P::VERSION))
    Version = Integer_In(Narrow_Value(*r), Version_Index_First, Version_Index_Last);
  if (auto r = given(P::NAME_LENGTH)) Name_Length = Integer_In(Narrow_Value(*r), 1, Name_Index_Last);
  if (auto r = given(P::UNIT_MAX)) Unit_Max = Integer_In(Narrow_Value(*r), 1, Unit_Index_Last);
  if (auto r = given(P::WITH_GTK)) With_Gtk = Boolean_Of(Narrow_Value(*r));
  if (auto r = given(P::WITH_ADA)) With_Ada = Boolean_Of(Narrow_Value(*r));
  if (auto r = given(P::WITH_AWS)) With_Aws = Boolean_Of(Narrow_Value(*r));
}

bool VORNA_PARAMETERS_TYPE::Initialize(Kit_Tables& Kits, Options::Option_Tables& Options,
                                       const std::vector<std::string>& Arguments,
                                       const std::filesystem::path& Folder) {
  try {
    const Options::Options_Table opts = Options::Get_Options(Options, Arguments);
    const Options::OPTION_TAGGED_TYPE& config = *opts[Options::Option_Enum::CONFIG_FILENAME];
    std::error_code ec;
    const std::filesystem::path default_file = Folder / "Config_File.txt";
    if (config.Is_Set) {
      if (!config.Value()) PLATFORM_RAISE(platform::Constraint_Error);
      Kit = Read_Parameters_File(Kits, Options, *config.Value()).Kit;
    } else if (std::filesystem::is_regular_file(default_file, ec)) {
      // Each byte of the path becomes one character up to 255, and the reader narrows it back to
      // the same byte, so a folder name in UTF-8 survives the round trip.
      Kit = Read_Parameters_File(Kits, Options, platform::From_Latin1(default_file.string())).Kit;
    } else {
      Kit = Kits.Default_Kit;
    }

    // Applying opts straight to Kit would reset Given for each flag the line does not mention and
    // so lose the file's settings. Only given rows are copied: if the file sets NAME_LENGTH 512
    // and UNIT_MAX 100 and the line sets NAME_LENGTH 256, the result is 256 and 100.
    Kit_Type line_kit = Kits.Command_Line_Kit;
    Set_Parameters(line_kit, opts);
    For_Each_Flag([&](Parameter_Enum flag) {
      const PARAMETER_TAGGED_RECORD_TYPE& given = Row(line_kit, flag);
      if (given.Given) Row(Kit, flag).Copy_From(given);
    });

    // Conversion comes before the printing, so a bad value raises even when only the help was
    // asked for.
    Set_Values();

    // Both are looked up in the merged kit, so a row set by the options file counts like one from
    // the command line.
    const PARAMETER_TAGGED_RECORD_TYPE& version = Row(Kit, Parameter_Enum::VERSION_EDITION);
    const PARAMETER_TAGGED_RECORD_TYPE& help = Row(Kit, Parameter_Enum::HELP);
    if (version.Given) {
      Versions::Store store(Folder);
      store.Read_Version();
      Put_Line(platform::From_Latin1(Versions::Version_IO::Image(store.Version, '.')));
      std::cout << std::flush;
    }
    if (help.Given) {
      if (help.Has_Value()) PLATFORM_RAISE(platform::Constraint_Error);
      Print_Help(Kit);
    }
    return version.Given || help.Given;
  } catch (...) {
    // Flushed before the rethrow, so the line is out before the caller reports the exception,
    // which keeps its type.
    Put_Line(L"Exception in initialization of ");
    std::cout << std::flush;
    throw;
  }
}

}  // namespace Vorn::Parameters

#pragma pop_macro("CHAR_MAX")
