/*
 * Shows and edits two stock tables on the agent's own thread, one at a time, with Hardware
 * choosing which. Keys go to Form_Key, where a name and a quantity lead to Update, or to
 * Prompt_Key while Line_Mode is set, which removes a stock by number. Both change the table
 * through Change_And_Save, which holds the money lock and undoes the change when the save fails.
 * Drawing reads a Table_Copy, so the lock is not held while the terminal is written. Layout has to
 * run again whenever Offset changes.
 */
#include "agents/money/q-agence-stocks.hpp"

#include <algorithm>
#include <cmath>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "model/q-balance.hpp"
#include "platform/images.hpp"
#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Stocks {

namespace {

using Q::Windows::Color;
namespace Manager = Nimb::Stocks_Manager;

constexpr wchar_t Ctrl_E = 5, Tab = 9, Line_Feed = 10, Ctrl_R = 18, Del = 127;
constexpr std::size_t Field_Typed = 32;
constexpr std::size_t Line_Input_Max = 10;

using platform::Is_Control;
std::wstring Wide(const std::string& text) { return platform::From_Latin1(text); }

using Q::Agence::Helpers::Cut;

}  // namespace

// The windows are laid out before Start, so the thread finds them ready.
STOCKS_RECORD::STOCKS_RECORD(AGENCE_RECORD& agence, std::function<wchar_t()> Read_Key)
    : ALL_MODE(Q::Mode_Enum::STOCKS, agence),
      read_key_(Read_Key ? std::move(Read_Key) : [] { return platform::Read_Whole_Key(); }) {
  Layout();
  Start();
}

// Ends the thread while the members it uses still exist.
STOCKS_RECORD::~STOCKS_RECORD() { End_Thread(); }

// The page: 20 lines, and a half of 80 columns.
constexpr Screen_Size Page_Size{20, 160};

bool STOCKS_RECORD::Fits() const {
  const int l = Agence->Term_Lines, c = Agence->Term_Columns;
  return l >= Page_Size.Lines && c >= Page_Size.Columns && Offset + c / 2 <= c;
}

void STOCKS_RECORD::Layout() {
  if (!Fits()) return;
  const int l = Agence->Term_Lines, c = Agence->Term_Columns;
  Soft_Window = Agence->New_Window(2, Offset + 1, 10, c / 2, Color::CYAN, Color::WHITE);
  Hard_Window = Agence->New_Window(2, Offset + 1, 10, c / 2, Color::YELLOW, Color::WHITE);
  Table_Window = Agence->New_Window(11, Offset + 1, l - 13, c / 2, Color::BLUE, Color::WHITE);
  Prompt_Window = Agence->New_Window(l - 2, Offset + 1, 3, c / 2, Color::WHITE, Color::RED);
  // Made for a half of 80 columns: the last window starts at 70 and is 10 wide, so it ends at 79,
  // inside the table's frame. A wider half leaves the space to the right empty.
  static constexpr int Columns[5] = {2, 10, 38, 54, 70};
  static constexpr int Widths[5] = {8, 26, 16, 16, 10};
  for (std::size_t k = 0; k < 5; ++k)
    Agence->Stocks_Windows[k] =
        Agence->New_Window(14, Offset + Columns[k], l - 17, Widths[k], Color::CYAN, Color::RED);
}

// Returns a reference to the shared table, so the caller must hold the money lock, as Table_Copy
// and Change_And_Save do.
Manager::STOCK_TABLE& STOCKS_RECORD::Table() {
  return Hardware ? Manager::Hard_Stocks() : Manager::Soft_Stocks();
}

Manager::STOCK_TABLE STOCKS_RECORD::Table_Copy() {
  Q::Balance::Money_Guard money;
  return Table();
}

void STOCKS_RECORD::Bell() { Agence->Put("\a"); }

// Change and save share one hold of the lock, and only the table of the current page is written.
// An exception from change itself passes to the caller without the restore, so change must leave
// the table intact when it throws.
bool STOCKS_RECORD::Change_And_Save(
    const std::function<void(Manager::STOCK_TABLE&)>& change) {
  Q::Balance::Money_Guard money;
  Manager::STOCK_TABLE before = Table();
  change(Table());
  try {
    if (Hardware)
      Manager::Save_Hard_Stocks(Q::Balance::Folder());
    else
      Manager::Save_Soft_Stocks(Q::Balance::Folder());
  } catch (const platform::Error&) {
    Table() = std::move(before);
    return false;
  }
  return true;
}

// Steps 1 .. 4 of a page redraw (the columns only when asked).
void STOCKS_RECORD::Page_Redraw(Title title, bool draw_columns) {
  // The rows inside a column window: its height of Term_Lines - 17 less two for the frame, so 1 on
  // 20 lines and 21 on 40. On_Key repeats the figure, and both must follow the height set in
  // Layout.
  const int rows = Agence->Term_Lines - 19;
  // Full_Redraw has already drawn these windows and passes false; paging has not and passes true.
  if (draw_columns)
    for (const auto& window : Agence->Stocks_Windows) window.Draw_Window();
  const auto& form = Hardware ? Hard_Window : Soft_Window;
  form.Draw_Window();
  const wchar_t* text = !Hardware            ? L"Software Stocks : Update stock"
                        : title == Title::WAKE ? L"Hardware Stocks  : update stock"
                                               : L"Hardware Stocks : Update stock";
  form.Draw_Text(1, Agence->Term_Columns / 4 - 10, Color::WHITE, text);
  form.Draw_Text(2, 1, Color::WHITE, L"Name      : ");
  form.Draw_Text(4, 1, Color::WHITE, L"Quantity  : ");
  form.Draw_Text(2, 13, Color::WHITE, Name_Field);
  form.Draw_Text(4, 13, Color::WHITE, Quantity_Field);

  const Manager::STOCK_TABLE table = Table_Copy();
  // Row_Offset counts the stocks skipped. With 20 skipped, 10 rows and 25 stocks, last is 25 and
  // stocks 21 to 25 go to rows 1 to 5.
  const int last = std::min(table.Stock_Count(), Row_Offset + rows);
  const auto& columns = Agence->Stocks_Windows;
  for (int i = Row_Offset + 1, k = 1; i <= last; ++i, ++k) {
    const auto& stock = table.Stocks(i);
    columns[0].Draw_Text(k, 1, Color::WHITE, Cut(columns[0], Wide(platform::Image(std::int64_t{stock.Number}))));
    columns[1].Draw_Text(k, 1, Color::WHITE, Cut(columns[1], stock.Name));
    columns[2].Draw_Text(k, 1, Color::WHITE, Cut(columns[2], Wide(platform::Image_Float(stock.Quantity))));
    columns[3].Draw_Text(k, 1, Color::WHITE, Cut(columns[3], Wide(stock.Unit_HT.Image())));
    columns[4].Draw_Text(k, 1, Color::WHITE, Cut(columns[4], Wide(stock.TVA_Rate.Image())));
  }
  // The current field is written a second time so that it comes after the table rows.
  if (Quantity_Current)
    form.Draw_Text(4, 13, Color::WHITE, Quantity_Field);
  else
    form.Draw_Text(2, 13, Color::WHITE, Name_Field);
}

void STOCKS_RECORD::Full_Redraw(Title title, bool prompt_with_input) {
  if (!Fits()) {
    Helpers::Show_Too_Small(*Agence, "STOCKS", Page_Size, Offset);
    return;
  }
  Table_Window.Draw_Window();
  Table_Window.Draw_Text(1, 1, Color::WHITE,
                         L"N    , Name                        , Quantity      , Unit HT     , TVA rate");
  Table_Window.Draw_Text(2, 1, Color::BLUE,
                         std::wstring(static_cast<std::size_t>(Agence->Term_Columns / 2 - 2), L'-'));
  Prompt_Window.Draw_Window();
  // The column windows lie within the table window, so they are drawn after it.
  for (const auto& window : Agence->Stocks_Windows) window.Draw_Window();
  Page_Redraw(title, false);
  if (Line_Mode)
    Prompt_Window.Draw_Text(1, 1, Color::WHITE,
                            Cut(Prompt_Window, L"Line num : " + (prompt_with_input ? Line_Input : L"")));
}

void STOCKS_RECORD::On_Wake(int offset, bool) {
  Offset = offset;
  Layout();
  Full_Redraw(Title::WAKE, false);
}

void STOCKS_RECORD::On_Own_Entry(int number) {
  if (number == Redraw_Entry) Full_Redraw(Title::WAKE, false);
}

void STOCKS_RECORD::On_Key(Action_Enum action) {
  if (action != Action_Enum::PAGE_DOWN && action != Action_Enum::PAGE_UP) return;
  const int rows = Agence->Term_Lines - 19;
  const int count = Table_Copy().Stock_Count();
  if (action == Action_Enum::PAGE_DOWN) {
    // With 25 stocks and 10 rows the offset goes 0, 10, 20, 25, and the next page down rings. Page
    // up from 25 gives 15, 5 and then 0.
    if (Row_Offset < count)
      Row_Offset = std::min(count, Row_Offset + rows);
    else
      Bell();
  } else {
    Row_Offset = Row_Offset - rows > 0 ? Row_Offset - rows : 0;
  }
  // The offset moves even when the page does not fit; only the drawing is skipped.
  if (Fits()) Page_Redraw(Title::KEYS, true);
}

void STOCKS_RECORD::On_Character(wchar_t c) {
  if (Line_Mode)
    Prompt_Key(c);
  else
    Form_Key(c);
}

void STOCKS_RECORD::Form_Key(wchar_t c) {
  std::wstring& field = Quantity_Current ? Quantity_Field : Name_Field;
  if (!Is_Control(c)) {
    if (field.size() < Field_Typed)
      field.push_back(c);
    else
      Bell();
  } else {
    switch (c) {
      case Del:
        if (!field.empty()) field.pop_back();
        break;
      case Tab:
        // The typed fields and Row_Offset are shared by both tables and stay as they are.
        Hardware = !Hardware;
        break;
      case Ctrl_E:
        Line_Mode = true;
        break;
      case Ctrl_R:
        Line_Mode = false;
        break;
      case Line_Feed:
        if (field.empty())
          Bell();
        else if (!Quantity_Current)
          Quantity_Current = true;
        else
          Update();
        break;
      default:
        break;
    }
  }
  Full_Redraw(Title::KEYS, false);
}

void STOCKS_RECORD::Update() {
  try {
    long double x = platform::Real_Value(platform::To_Latin1(Quantity_Field));
    // The negated range also turns away a NaN, for which both comparisons are false. It is tested
    // before the narrowing to float, and negative quantities down to -100000 pass.
    if (!(x >= -100'000.0L && x <= 100'000.0L)) throw platform::Constraint_Error();
    const float quantity = static_cast<float>(x);
    if (!Change_And_Save([&](Manager::STOCK_TABLE& table) {
          Manager::Stock_In(table, Nimb::Stock::Name_Field(Name_Field), quantity);
        }))
      Bell();
  } catch (const platform::Error&) {
    Agence->Put("\x1b[;H\x1b[2J");
    Agence->Put_Line("Stocks Error");
    Agence->Put_Line("Press any key to continue");
    // The guard in Change_And_Save is gone by now, so waiting for the key does not hold the money
    // lock.
    read_key_();
  }
  // Reached after a success, a failed save and an error alike: the form starts again at the name.
  Name_Field.clear();
  Quantity_Field.clear();
  Quantity_Current = false;
}

void STOCKS_RECORD::Prompt_Key(wchar_t c) {
  if (!Is_Control(c)) {
    // Any printable character is taken here; whether the input is a number is settled on Enter.
    if (Line_Input.size() < Line_Input_Max)
      Line_Input.push_back(c);
    else
      Bell();
    if (!Fits()) return;
    Prompt_Window.Draw_Window();
    Prompt_Window.Draw_Text(1, 1, Color::WHITE, Cut(Prompt_Window, L"Line num : " + Line_Input));
    return;
  }
  switch (c) {
    case Del:
      if (Line_Input.empty())
        Bell();
      else
        Line_Input.pop_back();
      break;
    case Tab:
      Hardware = !Hardware;
      break;
    case Line_Feed:
      if (!Line_Input.empty()) {
        try {
          std::int64_t n = platform::Integer_Value(platform::To_Latin1(Line_Input));
          // The range is tested before the cast: 4294967297 fits in ten characters and would
          // narrow to 1, the number of another stock. A number out of range removes nothing and
          // does not ring.
          if (n >= 1 && n <= Manager::Stocks_Limit &&
              !Change_And_Save([&](Manager::STOCK_TABLE& table) {
                Manager::Remove_Stock(table, static_cast<std::int32_t>(n));
              }))
            Bell();
        } catch (const platform::Error&) {
          // Silent as designed: not a number, or no stock with it.
        }
      }
      // Enter closes the prompt whatever came of the removal, while Tab keeps it open for the
      // other table.
      Line_Input.clear();
      Line_Mode = false;
      break;
    default:
      break;
  }
  Full_Redraw(Title::WAKE, true);
}

}  // namespace Q::Agence::Stocks
