/*
 * Reads switches and options-file lines into two separate tables of options, using one list of
 * letters for both. Each reader sets options in its own member table and returns a copy that
 * refers to the same options. Settings therefore stay applied when a later argument or line raises
 * an error.
 */
#include "lib/q/q-options.hpp"

#include <filesystem>

#include "lib/q/q-errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace Q::Options {
namespace {

struct Letter {
  char letter;
  Q::Flag_Enum flag;
  bool takes_value;
};

// takes_value must agree with Without_Value for the same flag: Set_Parameters copies no value from
// an option whose Has_Value is false.
constexpr Letter Letters[] = {
    {'F', Q::Flag_Enum::CONFIG_FILENAME, true}, {'h', Q::Flag_Enum::HELP, false},
    {'v', Q::Flag_Enum::VERSION, false},        {'i', Q::Flag_Enum::INITIALIZE, true},
    {'t', Q::Flag_Enum::TOTAL, false},          {'s', Q::Flag_Enum::STYLE, true},
    {'g', Q::Flag_Enum::GEOMETRY, true},
};

const Letter* Find_Letter(wchar_t c) {
  for (const auto& l : Letters)
    if (static_cast<wchar_t>(l.letter) == c) return &l;
  return nullptr;
}

bool Without_Value(Q::Flag_Enum flag) {
  using enum Q::Flag_Enum;
  return flag == NONE || flag == HELP || flag == QUIET || flag == VERSION || flag == REUSE ||
         flag == TRAIN || flag == AS_SERVER || flag == TOTAL;
}

}  // namespace

// The position in the table is the flag's enum value, so Flag_Count must cover every literal.
OPTIONS_TABLE OPTIONS_TABLE::Initial() {
  OPTIONS_TABLE table;
  for (std::size_t i = 0; i < Flag_Count; ++i)
    table.entries_[i] =
        std::make_shared<OPTION_TAGGED_TYPE>(!Without_Value(static_cast<Q::Flag_Enum>(i)));
  return table;
}

OPTIONS_TABLE OPTIONS_READERS::Get_Options(std::span<const std::string> arguments,
                                           std::ostream& out) {
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const std::string& argument = arguments[a];
    // Skips plain words, empty arguments and a lone "-". "--help" does get through and is refused
    // at its second dash.
    if (argument.size() < 2 || argument[0] != '-') continue;
    // "-hg67x240" sets HELP at j = 1, then g at j = 2 takes "67x240" and ends the loop.
    for (std::size_t j = 1; j < argument.size(); ++j) {
      const char c = argument[j];
      // Going through unsigned char keeps bytes above 127 from turning negative before they are
      // compared.
      const Letter* letter = Find_Letter(static_cast<unsigned char>(c));
      if (letter == nullptr) {
        out << "Invalid Switch " << c << '\n';
        PLATFORM_RAISE(Invalid_Switch);
      }
      OPTION_TAGGED_TYPE& option = command_line_[letter->flag];
      if (!letter->takes_value) {
        option.Is_Set = true;
        continue;
      }
      std::string value;
      if (j + 1 < argument.size()) {
        value = argument.substr(j + 1);
      } else if (a + 1 < arguments.size()) {
        // Moving a forward keeps the value from being scanned as switches. The next argument is
        // taken whatever it looks like: "-g -h" gives GEOMETRY the value "-h" and leaves HELP
        // unset.
        value = arguments[++a];
      } else {
        out << "No parameter for " << c << '\n';
        PLATFORM_RAISE(Q::Errors::SPEC_ERROR);
      }
      // Decoded and checked before the option is touched, so a refused value leaves the option as
      // it was.
      std::wstring wide = platform::From_UTF8(value);
      for (wchar_t w : wide)
        if (w > 255) PLATFORM_RAISE(platform::Encoding_Error);
      option.Is_Set = true;
      option.Value = std::move(wide);
      break;  // the value took the rest of the argument
    }
  }
  return command_line_;
}

OPTIONS_TABLE OPTIONS_READERS::Read_Options_File(std::wstring_view name,
                                                  const std::filesystem::path& directory) {
  // Narrowed to 8 bits as the name's rule says, then UTF-8 like every other file name.
  const std::filesystem::path path =
      directory / platform::Latin1_To_UTF8(platform::To_Latin1(name));
  for (const std::wstring& line : platform::Read_Wide_Lines(path)) {
    if (line.empty()) PLATFORM_RAISE(platform::Constraint_Error);
    const Letter* letter = Find_Letter(line[0]);
    // An unknown letter is passed over here, while the command line refuses it.
    if (letter == nullptr) continue;
    OPTION_TAGGED_TYPE& option = options_file_[letter->flag];
    if (!letter->takes_value) {
      // The rest of the line is ignored for a letter without a value.
      option.Is_Set = true;
      continue;
    }
    if (line.size() < 2) PLATFORM_RAISE(Missing_Value);
    // The value starts right after the letter: "g67x240" stores "67x240", and a blank after the
    // letter would be part of the value.
    option.Is_Set = true;
    // Characters above 255 become blanks, as 8-bit narrowing does everywhere.
    option.Value = platform::From_Latin1(platform::To_Latin1(std::wstring_view(line).substr(1)));
  }
  return options_file_;
}

}  // namespace Q::Options
