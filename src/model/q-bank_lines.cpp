/*
 * Turns operations into TAB-separated text lines and back, and reads or rewrites a whole file of
 * them. On reading, each line is cut at its line end, decoded from UTF-8, parsed by
 * Line_Operation, then appended to the caller's list and added to the caller's total. On writing,
 * Operation_Line formats each operation and the joined text is saved in one call. Parsing errors
 * travel up as exceptions, and the file reader puts the file name and line number in front of
 * their text.
 */
#include "model/q-bank_lines.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Bank_Lines {

using Q::Accounts_Manager::OPERATION_RECORD;
using Q::Accounts_Manager::Operation_Vectors;

namespace {

// Shared by the four TAB checks below; a field with wrong content gets a message of its own
// instead.
const char* const Form = "not a bank line (label, two dates and a sum between tabs)";

// Which goes into the message, so that the two dates of a line can be told apart. The exception
// type stays the same, since Read_Bank_Lines catches it to add the place.
platform::Time Date_Field(std::wstring_view Field, const char* Which) {
  try {
    return platform::UTC_Time_Value(platform::To_Latin1(Field));
  } catch (const platform::Constraint_Error&) {
    throw platform::Constraint_Error(std::string("not a bank line: ") + Which +
                                     " not a date (YYYY-MM-DD HH:MM:SS)");
  }
}

}  // namespace

OPERATION_RECORD Line_Operation(std::wstring_view Line) {
  OPERATION_RECORD op;
  // Each search starts one past the TAB before. With a label of 4 characters and dates of 19, t1
  // is 4, t2 is 24 and t3 is 44: the first date is the 19 characters from 5, and the sum starts at
  // 45.
  auto t1 = Line.find(L'\t');
  if (t1 == std::wstring_view::npos) throw platform::Constraint_Error(Form);
  auto t2 = Line.find(L'\t', t1 + 1);
  if (t2 == std::wstring_view::npos) throw platform::Constraint_Error(Form);
  auto t3 = Line.find(L'\t', t2 + 1);
  if (t3 == std::wstring_view::npos) throw platform::Constraint_Error(Form);
  if (Line.find(L'\t', t3 + 1) != std::wstring_view::npos) throw platform::Constraint_Error(Form);

  // A line that starts with a TAB gives an empty label, not an absent one; an operation without a
  // label therefore reads back with an empty one.
  op.LABEL = std::wstring(Line.substr(0, t1));
  op.DATE_OP = Date_Field(Line.substr(t1 + 1, t2 - t1 - 1), "the operation's date");
  op.DATE_VAL = Date_Field(Line.substr(t2 + 1, t3 - t2 - 1), "the value date");
  long double sum;
  try {
    sum = platform::Real_Value(platform::To_Latin1(Line.substr(t3 + 1)));
  } catch (const platform::Constraint_Error&) {
    throw platform::Constraint_Error("not a bank line: the sum is not a number");
  }
  // Compared before the narrowing to float, so the limits apply to the value as parsed.
  if (sum < Q::Accounts_Manager::Sum_First || sum > Q::Accounts_Manager::Sum_Last)
    throw platform::Constraint_Error(
        "not a bank line: the sum is outside -1.0E+09 .. 1.0E+09");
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
  // Only a missing file means no lines: a folder or a device of that name is refused by the
  // read, with its name.
  std::optional<std::string> content = platform::Read_File_If_Exists(File_Name);
  if (!content) return;
  const std::string name = File_Name.filename().string();
  std::string_view rest = *content;
  std::size_t number = 0;
  // Line by line, decoded as it comes: a damaged file stops at its first bad line, whatever
  // its size.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // Without a further '\n', end is npos and substr takes all that is left, so the last line
    // needs no line end. An empty line in the middle still goes to Line_Operation, which refuses
    // it for its missing TABs.
    const std::string_view bytes = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    number += 1;
    OPERATION_RECORD op;
    try {
      op = Line_Operation(platform::From_UTF8(bytes));
    } catch (const platform::Constraint_Error& error) {
      throw platform::Constraint_Error(name + ":" + std::to_string(number) + ": " + error.what());
    } catch (const platform::Encoding_Error& error) {
      throw platform::Encoding_Error(name + ":" + std::to_string(number) + ": " + error.what());
    }
    Lines.Append(op);
    // Added to whatever Total the caller passes in; it is not reset here.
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
  // With no operations, this point is reached only when the file still has bytes to drop.
  std::vector<std::wstring> lines;
  for (const auto& op : Lines) lines.push_back(Operation_Line(op));
  platform::Save_File(File_Name, platform::Wide_Lines_Text(lines));
}

}  // namespace Q::Bank_Lines
