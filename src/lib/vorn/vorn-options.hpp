// Reader of the Vorn library's switches and options file. Each reader fills its own table of
// option objects (built once with the tables and never reset) and returns the table.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace Vorn::Options {

// A literal is named like the C library's CHAR_MAX macro.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX
PLATFORM_ENUM(Option_Enum, NULL_OPTION, CONFIG_FILENAME, HELP, VERSION_EDITION, NAME_LENGTH,
              UNIT_MAX, CHAR_MAX, VERSION, OBJECTS_MAX, SELF_PROGRAMMING, SELF_EXECUTED, SELF_WAIT,
              USER_WAIT, LANG, WITH_GTK, WITH_ADA, WITH_AWS)
#pragma pop_macro("CHAR_MAX")

inline constexpr std::size_t Option_Count = 17;

// The switches of the command line, a colon after each letter that takes a value.
inline constexpr std::string_view Switches = "F: h v n: u: c: V: o: p: e: w: W: l: a: g: s:";

// A switch letter the readers do not accept.
PLATFORM_DECLARE_ERROR(Invalid_Switch, "VORN.OPTIONS.INVALID_SWITCH");
// An options-file line that names an option taking a value but gives none.
PLATFORM_DECLARE_ERROR(Missing_Value, "VORN.OPTIONS.MISSING_VALUE");

// One option. Whether it carries a value is fixed at creation; `Value` is absent until given.
class OPTION_TAGGED_TYPE {
 public:
  explicit OPTION_TAGGED_TYPE(bool has_value) : has_value_(has_value) {}
  bool Has_Value() const { return has_value_; }

  bool Is_Set = false;
  // Constraint_Error on an option without a value part.
  std::shared_ptr<std::wstring>& Value();
  const std::shared_ptr<std::wstring>& Value() const;

 private:
  bool has_value_;
  std::shared_ptr<std::wstring> value_;
};

using Option_Access = std::shared_ptr<OPTION_TAGGED_TYPE>;

// Every entry refers to an option object. Copies share the objects.
struct Options_Table {
  std::array<Option_Access, Option_Count> Entries{};
  Option_Access& operator[](Option_Enum o) { return Entries[static_cast<std::size_t>(o)]; }
  const Option_Access& operator[](Option_Enum o) const {
    return Entries[static_cast<std::size_t>(o)];
  }
};

// The two tables of the unit, one per reader, each with objects of its own.
struct Option_Tables {
  Option_Tables();
  Option_Tables(const Option_Tables&) = delete;
  Option_Tables& operator=(const Option_Tables&) = delete;

  Options_Table Command_Line;
  Options_Table Options_File;
};

// The option a switch letter sets; Constraint_Error for a letter not accepted.
Option_Enum Option_Of(char letter);

// Reads the switches of `arguments` (the command line without the program name) into the
// command-line table and returns it. Letters without value may be grouped ("-hv"); a value is
// the rest of its argument or the next argument, decoded from UTF-8. Arguments that are not
// switches are skipped; the last occurrence of a switch wins.
// Raises: Invalid_Switch after printing "Invalid Switch " and the letter; Q::Errors::SPEC_ERROR
// after printing "No parameter for " and the letter when a value is missing;
// platform::Encoding_Error for a value that is not UTF-8 or holds a character above 255.
Options_Table Get_Options(Option_Tables& tables, const std::vector<std::string>& arguments);

// Reads the options file `name` (narrowed to 8 bits, a blank for every character above 255;
// UTF-8 content, one option a line: the letter, then the value with no separator) into the
// options-file table and returns it. Lines that begin with a letter not accepted are ignored;
// characters above 255 in a value become blanks.
// Raises: platform::Io_Error when the file cannot be read; Constraint_Error on an empty line;
// Missing_Value on a value letter alone on its line. The lines after a failure are not read;
// those before it stay applied.
Options_Table Read_Options_File(Option_Tables& tables, std::wstring_view name);

}  // namespace Vorn::Options
