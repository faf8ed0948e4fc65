#include "model/q-bank_lines.hpp"

#include <system_error>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Bank_Lines {

using Q::Accounts_Manager::OPERATION_RECORD;
using Q::Accounts_Manager::Operation_Vectors;

OPERATION_RECORD Line_Operation(std::wstring_view Line) {
  OPERATION_RECORD op;
  auto t1 = Line.find(L'\t');
  if (t1 == std::wstring_view::npos) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  auto t2 = Line.find(L'\t', t1 + 1);
  if (t2 == std::wstring_view::npos) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  auto t3 = Line.find(L'\t', t2 + 1);
  if (t3 == std::wstring_view::npos) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());

  op.LABEL = std::wstring(Line.substr(0, t1));
  op.DATE_OP = platform::UTC_Time_Value(platform::To_Latin1(Line.substr(t1 + 1, t2 - t1 - 1)));
  op.DATE_VAL = platform::UTC_Time_Value(platform::To_Latin1(Line.substr(t2 + 1, t3 - t2 - 1)));
  // A fourth TAB is no blank, so the number does not read and the line is refused.
  long double sum = platform::Real_Value(platform::To_Latin1(Line.substr(t3 + 1)));
  if (sum < Q::Accounts_Manager::Sum_First || sum > Q::Accounts_Manager::Sum_Last)
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  op.SUM = static_cast<float>(sum);
  op.STEP = 0;
  return op;
}

std::wstring Operation_Line(const OPERATION_RECORD& Operation) {
  std::wstring label = Operation.LABEL.value_or(L"");
  for (auto& c : label)
    if (c == L'\t') c = L' ';
  return label + L'\t' + platform::From_Latin1(platform::UTC_Image(Operation.DATE_OP)) + L'\t' +
         platform::From_Latin1(platform::UTC_Image(Operation.DATE_VAL)) + L'\t' +
         platform::From_Latin1(platform::Image_Float(Operation.SUM));
}

void Read_Bank_Lines(const std::filesystem::path& File_Name, Operation_Vectors& Lines,
                     float& Total) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(File_Name, ec)) return;
  for (const auto& line : platform::Read_Wide_Lines(File_Name)) {
    OPERATION_RECORD op = Line_Operation(line);
    Lines.Append(op);
    Total = Total + op.SUM;
  }
}

void Write_Bank_Lines(const std::filesystem::path& File_Name, const Operation_Vectors& Lines) {
  if (Lines.Is_Empty()) {
    // Only a file that still holds operations needs emptying; an absent or empty file (or
    // anything that is not a file, which the reader skips) is left as it is.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(File_Name, ec)) return;
    auto size = std::filesystem::file_size(File_Name, ec);
    if (ec || size == 0) return;
  }
  std::vector<std::wstring> lines;
  for (const auto& op : Lines) lines.push_back(Operation_Line(op));
  platform::Save_File(File_Name, platform::Wide_Lines_Text(lines));
}

}  // namespace Q::Bank_Lines
