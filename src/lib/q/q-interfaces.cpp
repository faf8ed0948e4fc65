/*
 * Turns the command line and an optional options file into one kit of parameter records, and
 * answers from that kit. The readers fill option tables, Set_Parameters copies each table into its
 * own kit, and Parameters then refers to the records of one of the two kits. Given command-line
 * records are assigned over the options-file records last, which is what gives them precedence.
 * Get_Parameter and Print_Help raise Constraint_Error on an empty reference, whereas
 * Print_Parameters passes over it. The geometry functions use none of this state.
 */
#include "lib/q/q-interfaces.hpp"

#include <limits>
#include <optional>

#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Interfaces {
namespace {

// NONE stays outside the range because the kits have no record for it; including it would make
// Print_Help raise and Set_Parameters dereference an empty reference.
constexpr Q::Flag_Enum First_Flag = Q::Flag_Enum::CONFIG_FILENAME;
constexpr Q::Flag_Enum Last_Flag = Q::Flag_Enum::WITH_AWS;

template <class F>
void For_Each_Flag(F&& f) {
  for (int p = platform::Pos(First_Flag); p <= platform::Pos(Last_Flag); ++p)
    f(platform::Val<Q::Flag_Enum>(p));
}

int Geometry_Half(std::wstring_view half) {
  std::string narrow;
  for (wchar_t c : half) {
    // Only ASCII passes, so the cast to char below loses nothing; the test for negative values
    // matters where wchar_t is signed.
    if (c < 0 || c > 127) throw platform::Constraint_Error();
    narrow.push_back(static_cast<char>(c));
  }
  std::int64_t n = platform::Integer_Value(narrow);
  // The range is checked on the 64-bit number, before it is narrowed to int. "0x80" gives 0 for
  // the lines and is refused here.
  if (n < 1 || n > std::numeric_limits<int>::max()) throw platform::Constraint_Error();
  return static_cast<int>(n);
}

}  // namespace

PARAMETER_RECORD INTERFACE_RECORD::Get_Parameter(Q::Flag_Enum flag) const {
  const auto& record = Parameters[flag];
  if (!record) throw platform::Constraint_Error();
  return *record;
}

void INTERFACE_RECORD::Print_Help(std::ostream& out) const {
  out << "Help: Pelora [ Options [ Parameters ] ]\n";
  out << "Help: Options : \n";
  For_Each_Flag([&](Q::Flag_Enum flag) {
    const auto& record = Parameters[flag];
    if (!record) throw platform::Constraint_Error();
    std::wstring line;
    // A record with a switch and a type gives "-F : Configuration filename => Wide_String"; one
    // without a value ends after the arrow.
    if (!record->Switch.empty()) line += L"-" + record->Switch + L" : ";
    if (!record->Description.empty()) line += record->Description + L" => ";
    if (record->Has_Value && !record->Type_Name.empty()) line += record->Type_Name;
    out << platform::To_UTF8(line) << '\n';
  });
}

void Set_Parameters(const PARAMETER_KIT& kit, const Q::Options::OPTIONS_TABLE& options) {
  For_Each_Flag([&](Q::Flag_Enum flag) {
    const auto& option = options[flag];
    PARAMETER_RECORD& record = *kit[flag];
    record.Given = option.Is_Set;
    // Both sides must carry a value. An option that is not set leaves the record's Value as it
    // was, although Given has just become false.
    if (option.Has_Value && option.Is_Set && record.Has_Value) record.Value = option.Value;
  });
}

void Initialize_Main_Interface(INTERFACE_RECORD& interface, std::span<const std::string> arguments,
                               const std::filesystem::path& directory, std::ostream& out) {
  try {
    const auto command_line = interface.Readers.Get_Options(arguments, out);

    std::optional<std::wstring> options_file;
    const auto& config = command_line[Q::Flag_Enum::CONFIG_FILENAME];
    if (config.Is_Set && config.Value) {
      options_file = *config.Value;
    } else {
      std::error_code ec;
      // The error_code overload reports a missing or unreachable path as false instead of
      // throwing, so having no default file is not a failure.
      if (std::filesystem::is_regular_file(directory / ".config_file", ec))
        options_file = L".config_file";
    }

    if (options_file) {
      const auto from_file = interface.Readers.Read_Options_File(*options_file, directory);
      Set_Parameters(interface.Options_File_Kit, from_file);
      // This shares the records rather than duplicating them, so the merge below writes into
      // Options_File_Kit as well.
      interface.Parameters = interface.Options_File_Kit;
    } else {
      interface.Parameters = interface.Command_Line_Kit;
    }

    Set_Parameters(interface.Command_Line_Kit, command_line);

    For_Each_Flag([&](Q::Flag_Enum flag) {
      const auto& given = interface.Command_Line_Kit[flag];
      const auto& target = interface.Parameters[flag];
      // Without an options file both references are the same record and there is nothing to copy.
      // With "g40x100" in the file and "-g 67x240" on the command line, the target's value becomes
      // 67x240.
      if (given->Given && given != target) *target = *given;
    });
  } catch (...) {
    out << "Other error in initialization of Main_Interface.\n";
    throw;
  }
}

void Print_Parameters(const INTERFACE_RECORD& interface, std::ostream& out) {
  For_Each_Flag([&](Q::Flag_Enum flag) {
    const auto& record = interface.Parameters[flag];
    if (!record || !record->Given) return;
    out << platform::Image(flag);
    if (record->Has_Value) {
      if (!record->Value) throw platform::Constraint_Error();
      out << " setted with parameter : " << platform::To_UTF8(*record->Value) << " ; \n";
    } else {
      out << " setted without parameter.\n";
    }
  });
}

// "67x240" is cut at index 2, giving 67 here and 240 in Geometry_Columns.
int Geometry_Lines(std::wstring_view text) {
  std::size_t x = text.find(L'x');
  if (x == std::wstring_view::npos) return 56;
  return Geometry_Half(text.substr(0, x));
}

int Geometry_Columns(std::wstring_view text) {
  std::size_t x = text.find(L'x');
  if (x == std::wstring_view::npos) return 160;
  // Everything after the first "x" belongs to this half, so "67x2x4" leaves "2x4", which is not an
  // integer.
  return Geometry_Half(text.substr(x + 1));
}

}  // namespace Q::Interfaces
