/*
 * Reads one-letter options from command-line arguments and from an options file, each source into
 * its own table. Both readers look letters up with Find and update the entries made by
 * Build_Table, marking them set and storing a text where the option takes one. An unknown letter
 * raises in an argument but is skipped in a file. Neither reader clears its table first, so
 * settings from an earlier call remain unless replaced.
 */
#include "lib/vorn/vorn-options.hpp"

#include <iostream>
#include <optional>

#include "lib/q/q-errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

// The literal CHAR_MAX is named like the C library's macro.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX

namespace Vorn::Options {

std::shared_ptr<std::wstring>& OPTION_TAGGED_TYPE::Value() {
  if (!has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  return value_;
}
const std::shared_ptr<std::wstring>& OPTION_TAGGED_TYPE::Value() const {
  if (!has_value_) PLATFORM_RAISE(platform::Constraint_Error);
  return value_;
}

namespace {

struct Letter {
  char Switch;
  Option_Enum Option;
};

// Case matters: `v` is VERSION_EDITION and `V` is VERSION. NULL_OPTION has no letter, so no input
// can select it.
constexpr Letter Letters[] = {
    {'F', Option_Enum::CONFIG_FILENAME},  {'h', Option_Enum::HELP},
    {'v', Option_Enum::VERSION_EDITION},  {'n', Option_Enum::NAME_LENGTH},
    {'u', Option_Enum::UNIT_MAX},         {'c', Option_Enum::CHAR_MAX},
    {'V', Option_Enum::VERSION},          {'o', Option_Enum::OBJECTS_MAX},
    {'p', Option_Enum::SELF_PROGRAMMING}, {'e', Option_Enum::SELF_EXECUTED},
    {'w', Option_Enum::SELF_WAIT},        {'W', Option_Enum::USER_WAIT},
    {'l', Option_Enum::LANG},             {'a', Option_Enum::WITH_ADA},
    {'g', Option_Enum::WITH_GTK},         {'s', Option_Enum::WITH_AWS},
};

// The empty result leaves the choice to the caller: raise, or skip the line.
std::optional<Option_Enum> Find(char letter) {
  for (const Letter& l : Letters)
    if (l.Switch == letter) return l.Option;
  return std::nullopt;
}

// Decides how Get_Options reads what follows a letter: as more switches for these three, as a
// value for the others.
bool Valueless(Option_Enum o) {
  return o == Option_Enum::NULL_OPTION || o == Option_Enum::HELP ||
         o == Option_Enum::VERSION_EDITION;
}

Options_Table Build_Table() {
  Options_Table table;
  // Creates an object for each index below Option_Count, which is why the readers dereference
  // entries without a null test.
  for (std::size_t i = 0; i < Option_Count; ++i)
    table.Entries[i] = std::make_shared<OPTION_TAGGED_TYPE>(!Valueless(static_cast<Option_Enum>(i)));
  return table;
}

void Print_Line(const std::string& line) { std::cout << line << '\n' << std::flush; }

}  // namespace

Option_Tables::Option_Tables() : Command_Line(Build_Table()), Options_File(Build_Table()) {}

Option_Enum Option_Of(char letter) {
  const std::optional<Option_Enum> option = Find(letter);
  if (!option) PLATFORM_RAISE(platform::Constraint_Error);
  return *option;
}

Options_Table Get_Options(Option_Tables& tables, const std::vector<std::string>& arguments) {
  Options_Table& table = tables.Command_Line;
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const std::string& argument = arguments[a];
    if (argument.size() < 2 || argument[0] != '-') continue;  // not a switch
    // Switches can be bundled: "-hc80" sets HELP, then CHAR_MAX takes "80".
    for (std::size_t k = 1; k < argument.size(); ++k) {
      char letter = argument[k];
      const std::optional<Option_Enum> found = Find(letter);
      if (!found) {
        Print_Line("Invalid Switch " + std::string(1, letter));
        PLATFORM_RAISE(Invalid_Switch);
      }
      OPTION_TAGGED_TYPE& option = *table[*found];
      if (!option.Has_Value()) {
        option.Is_Set = true;
        continue;
      }
      std::string value;
      // The rest of the argument comes before the next one: "-n12" and "-n" followed by "12" both
      // store "12".
      if (k + 1 < argument.size()) {
        value = argument.substr(k + 1);
      } else if (a + 1 < arguments.size()) {
        // The next argument is consumed even if it starts with a dash: "-n" followed by "-h"
        // stores "-h" and does not set HELP.
        value = arguments[++a];
      } else {
        Print_Line("No parameter for " + std::string(1, letter));
        PLATFORM_RAISE(Q::Errors::SPEC_ERROR);
      }
      // Decoding and the 255 limit come before the entry is touched, so a failure leaves this
      // option as it was, while switches read earlier stay set.
      std::wstring wide = platform::From_UTF8(value);
      for (wchar_t c : wide)
        if (c > 255) PLATFORM_RAISE(platform::Encoding_Error);
      option.Is_Set = true;
      option.Value() = std::make_shared<std::wstring>(std::move(wide));
      break;  // the value took the rest of the argument
    }
  }
  return table;
}

Options_Table Read_Options_File(Option_Tables& tables, std::wstring_view name) {
  Options_Table& table = tables.Options_File;
  // Narrowed to 8 bits as the name's rule says, then UTF-8 like every other file name.
  const auto lines =
      platform::Read_Wide_Lines(platform::Latin1_To_UTF8(platform::To_Latin1(name)));
  for (const std::wstring& line : lines) {
    // An empty line stops the reading with an exception; entries set by the lines before it remain
    // set.
    if (line.empty()) PLATFORM_RAISE(platform::Constraint_Error);
    wchar_t first = line[0];
    // The range test must precede the narrowing to char, which could otherwise turn U+0168 into
    // 0x68, the letter `h`.
    const std::optional<Option_Enum> found =
        first > 127 ? std::nullopt : Find(static_cast<char>(first));
    if (!found) continue;
    OPTION_TAGGED_TYPE& option = *table[*found];
    // "n" alone raises, "n12" stores "12", and "n 12" keeps the space in front.
    if (option.Has_Value() && line.size() < 2) PLATFORM_RAISE(Missing_Value);
    option.Is_Set = true;
    // For an option without a value the rest of the line is ignored: "help" just sets HELP.
    if (!option.Has_Value()) continue;
    option.Value() = std::make_shared<std::wstring>(platform::From_Latin1(platform::To_Latin1(
        std::wstring_view(line).substr(1))));
  }
  return table;
}

}  // namespace Vorn::Options

#pragma pop_macro("CHAR_MAX")
