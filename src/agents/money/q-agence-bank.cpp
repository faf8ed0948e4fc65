/*
 * Keeps a list of bank operations on a half-screen page with a running total and an input line.
 * On_Character collects typed text; at Enter, Enter_Operation has Input_Operation parse it,
 * appends the result to the agency's Bank_Lines and saves the whole list to disk. On_Key scrolls
 * by moving Top, from which First derives the first row shown. Rows and status lines are written
 * straight to terminal positions over the window, so the window has to be drawn before them.
 */
#include "agents/money/q-agence-bank.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "lib/q/q.hpp"
#include "model/q-balance.hpp"
#include "model/q-bank_lines.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Bank {

namespace {

using Q::Accounts_Manager::OPERATION_RECORD;
using Q::Windows::Color;

constexpr wchar_t Line_Feed = 10, Form_Feed = 12, Del = 127;
constexpr std::size_t Label_Width = 20;
const std::wstring Header =
    L"Num op, Label,                  Date op,                Date val,                Sum";

using platform::Is_Control;
std::wstring Wide(const std::string& text) { return platform::From_Latin1(text); }

}  // namespace

// The line reads "label, days: sum", the days being counted from Now to the value date. "Rent,
// 2:-500" has its comma at position 5, so the days start at position 7 and end at the colon: label
// "Rent", value date two days ahead, sum -500. The colon is sought after the comma, so a label may
// hold one of its own.
std::optional<OPERATION_RECORD> Input_Operation(std::wstring_view Line, platform::Time Now) {
  // Positions count from 1, as the line is read: Comma_At 0 means no ", ".
  const std::size_t comma = Line.find(L", ");
  const std::size_t comma_at = comma == std::wstring_view::npos ? 0 : comma + 1;
  const std::size_t days_from = comma_at + 2;  // 1-based
  if (days_from - 1 > Line.size()) return std::nullopt;
  const std::size_t colon = Line.find(L':', days_from - 1);
  if (colon == std::wstring_view::npos) return std::nullopt;
  try {
    std::int64_t days = platform::Integer_Value(
        platform::To_Latin1(Line.substr(days_from - 1, colon - (days_from - 1))));
    if (days < -3 || days > 120) return std::nullopt;
    long double sum = platform::Real_Value(platform::To_Latin1(Line.substr(colon + 1)));
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(sum >= -1.0E9L && sum <= 1.0E9L)) return std::nullopt;
    OPERATION_RECORD operation;
    operation.LABEL = std::wstring(comma_at > 1 ? Line.substr(0, comma_at - 1) : std::wstring_view{});
    operation.DATE_OP = Now;
    operation.DATE_VAL = Now + std::chrono::seconds(days * 86'400);
    operation.SUM = static_cast<float>(sum);
    return operation;
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

std::wstring Operation_Row(int Number, const OPERATION_RECORD& Operation) {
  std::wstring label = Operation.LABEL.value_or(L"");
  if (label.size() > Label_Width) label.resize(Label_Width);
  // Cut and then padded to exactly 20 characters, so the tabs after it line up for short, long and
  // missing labels alike.
  label.resize(Label_Width, L' ');
  return Wide(platform::Image(std::int64_t{Number})) + L"\t" + label + L"\t" +
         Wide(platform::UTC_Image(Operation.DATE_OP)) + L"\t" +
         Wide(platform::UTC_Image(Operation.DATE_VAL)) + L"\t" +
         Wide(platform::Image_Float(Operation.SUM));
}

BANK_RECORD::BANK_RECORD(AGENCE_RECORD& agence) : ALL_MODE(Q::Mode_Enum::BANK, agence) { Start(); }

BANK_RECORD::~BANK_RECORD() { End_Thread(); }

int BANK_RECORD::Page() const { return Agence->Term_Lines - 5; }

// With 30 lines Page is 25: Top 25 starts at row 1, Top 37 at row 12.
int BANK_RECORD::First() const { return std::max(1, Top - Page()); }

void BANK_RECORD::Put_At(int line, int column, const std::wstring& text, bool line_end) {
  std::string bytes = Ansi_Control::Cursor_At(line, column) + platform::To_UTF8(text);
  if (line_end) bytes += "\n";
  Agence->Put(bytes);
}

// The rows from First on, clipped to the window: nothing below its last interior line.
void BANK_RECORD::Write_Rows() {
  const auto& lines = Agence->Bank_Lines;
  const int first = First();
  const int last_line = Agence->Term_Lines - 4;
  for (int i = first; i <= lines.Length(); ++i) {
    const int line = i - first + 4;
    if (line > last_line) break;
    Put_At(line, Offset + 1, Operation_Row(i, lines.Element(i)), true);
  }
}

// The total lands on the window's bottom frame line and the input two lines below it, so this has
// to follow a drawing of the window.
void BANK_RECORD::Write_Status(int total_column, int line_column) {
  Put_At(Agence->Term_Lines - 3, total_column,
         L"Total : " + Wide(platform::Image_Float(Agence->Bank_Total)), false);
  Put_At(Agence->Term_Lines - 1, line_column, L"Line : " + Input_Line, false);
}

bool Fits_Terminal(const AGENCE_RECORD& agence, int offset) {
  // 93 columns hold the 91 dashes and the frame; 8 lines give a window of 5, enough for the
  // header, the rule and one row.
  return agence.Term_Lines >= 8 && agence.Term_Columns / 2 >= 93 &&
         offset + agence.Term_Columns / 2 <= agence.Term_Columns;
}

void BANK_RECORD::Draw_Window_Part() {
  Window.Draw_Window();
  Window.Draw_Text(1, 1, Color::WHITE, Header);
  Window.Draw_Text(2, 1, Color::WHITE, std::wstring(91, L'-'));
}

void BANK_RECORD::On_Wake(int offset, bool) {
  Offset = offset;
  if (!Fits_Terminal(*Agence, Offset)) {
    Helpers::Show_Too_Small(*Agence, "BANK", Minimum_Size(), Offset);
    return;
  }
  Window = Agence->New_Window(1, Offset + 1, Agence->Term_Lines - 3, Agence->Term_Columns / 2,
                              Color::WHITE, Color::CYAN);
  Draw_Window_Part();
  if (!Agence->Bank_Lines.Is_Empty()) {
    Top = std::min(Agence->Bank_Lines.Length(), Page());
    Write_Rows();
  }
  Write_Status(Offset + 80, Offset + 1);
}

void BANK_RECORD::On_Key(Action_Enum action) {
  const int half = Page() / 2;
  if (action == Action_Enum::PAGE_DOWN) {
    if (Top + half <= Agence->Bank_Lines.Length()) Top += half;
  } else if (action == Action_Enum::PAGE_UP) {
    Top = std::max(0, Top - half);
  } else {
    return;
  }
  if (!Fits_Terminal(*Agence, Offset)) return;
  Put_At(1, Offset + 1, Header, true);
  Put_At(2, Offset + 1, std::wstring(91, L'-'), true);
  if (!Agence->Bank_Lines.Is_Empty()) Write_Rows();
  Write_Status(Offset + 80, Offset + 1);
}

void BANK_RECORD::On_Character(wchar_t c) {
  const bool fits = Fits_Terminal(*Agence, Offset);
  if (!Is_Control(c)) {
    // Typing and Enter also work on a terminal that is too small; only the drawing is skipped.
    Input_Line.push_back(c);
  } else if (c == Line_Feed) {
    Enter_Operation();
  } else if (c == Form_Feed) {
    if (fits) {
      Draw_Window_Part();
      Write_Rows();
    }
  } else if (c == Del) {
    if (fits)
      Put_At(Agence->Term_Lines - 1, 7 + static_cast<int>(Input_Line.size()), L" \b", false);
    if (!Input_Line.empty()) Input_Line.pop_back();
  }
  if (fits) Write_Status(80, 1);
}

void BANK_RECORD::Enter_Operation() {
  std::optional<OPERATION_RECORD> operation = Input_Operation(Input_Line, platform::Time::Clock());
  if (!operation) {
    Agence->Put("\a");  // refused: the line stays for correction
    return;
  }
  // The line reaches "q-bank.txt" at once; when it cannot, it is not taken.
  const float total = Agence->Bank_Total;
  // Appended before the write because the whole list is what gets written; the failure path takes
  // it off again.
  Agence->Bank_Lines.Append(*operation);
  Agence->Bank_Total += operation->SUM;
  try {
    std::filesystem::path folder;
    {
      // The lock covers only the folder lookup, so the file write does not hold up other users of
      // the money data.
      Q::Balance::Money_Guard money;
      folder = Q::Balance::Folder();
    }
    Q::Bank_Lines::Write_Bank_Lines(folder / Q::Bank_Filename, Agence->Bank_Lines);
  } catch (const platform::Error&) {
    Agence->Bank_Lines.Remove_Last();
    // Restored from the saved copy, as subtracting the float again could leave a rounding error.
    Agence->Bank_Total = total;
    Agence->Put("\a");  // the line stays for another try
    return;
  }
  Input_Line.clear();
  if (Fits_Terminal(*Agence, Offset)) {
    Draw_Window_Part();
    Write_Rows();
  }
}

}  // namespace Q::Agence::Bank
