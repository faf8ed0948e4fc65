/*
 * Draws the table of activity shares and their total each time the agent is woken. On_Wake passes
 * the column offset to Draw, which reads the terminal size and log table from the agency, builds a
 * new window and writes each text through Text. Text asks Fits first, so a line without room is
 * left out. The record itself adds no state to its base.
 */
#include "agency/q-agence-logs.hpp"

#include <algorithm>
#include <string_view>

#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Logs {

namespace {

using Q::Windows::Color;

// Interior line and column of a text that fits the window.
bool Fits(const Q::Windows::WINDOW_RECORD& window, int line, int column, std::wstring_view text) {
  // The frame takes one line and one column on each side. In a window 25 columns wide, the 22
  // dashes from column 2 end at 2 + 22 - 1 = 23, the last interior column.
  const auto& win = window.Win;
  return line <= win.Lines - 2 &&
         column + Q::Ansi::Windows::Visible_Length(text) - 1 <= win.Columns - 2;
}

void Text(const Q::Windows::WINDOW_RECORD& window, int line, int column, Color color,
          std::wstring_view text) {
  if (Fits(window, line, column, text)) window.Draw_Text(line, column, color, text);
}

}  // namespace

// Started in the body, once the base is built, so the thread finds this class's overrides in
// place.
LOGS_RECORD::LOGS_RECORD(AGENCE_RECORD& agence) : ALL_MODE(Q::Mode_Enum::LOG, agence) { Start(); }

// Ended here and not left to the base destructor, which runs when this class's overrides are
// already gone.
LOGS_RECORD::~LOGS_RECORD() { End_Thread(); }

void LOGS_RECORD::On_Wake(int offset, bool) { Draw(*Agence, offset); }

// Every entry is open in the Running state, none of the agent's own in the Suspended one.
bool LOGS_RECORD::Own_Entry_Open(int, bool suspended) const { return !suspended; }

Q::Logs::Percent_Type Total_Of(const Q::Logs::log_array& table) {
  std::int64_t sum = 0;
  for (const auto& record : table.Items) sum += record.Percent.Count();
  // Clamped while still a plain 64-bit count, before the conversion to the bounded type.
  sum = std::clamp<std::int64_t>(sum, Q::Logs::Percent_Type::First, Q::Logs::Percent_Type::Last);
  return Q::Logs::Percent_Type::From_Count(sum);
}

void Draw(const AGENCE_RECORD& agence, int offset) {
  int lines = agence.Term_Lines;
  int columns = agence.Term_Columns / 2;
  const auto& drawing = agence.Drawing();
  // A frame needs 2 lines and 5 columns inside the terminal.
  if (lines < 2 || columns < 5 || lines > drawing.Term_Lines() ||
      offset + columns > drawing.Term_Columns())
    return;
  // Offsets count from 0 and terminal columns from 1: offset 40 puts the left edge at column 41.
  Q::Windows::WINDOW_RECORD window =
      agence.New_Window(1, offset + 1, lines, columns, Color::BLUE, Color::WHITE);
  window.Draw_Window_Bold();
  agence.Put("\x1b[0m");
  int p = 0;
  for (std::size_t k = 0; k < Q::Logs::Kinds; ++k, ++p) {
    auto kind = static_cast<Q::Logs::log_enum>(k);
    Text(window, 3 + p, 2, Color::YELLOW, platform::From_Latin1(platform::Image(kind)));
    Text(window, 3 + p, 15, Color::WHITE,
         L" : " + platform::From_Latin1(agence.Log_Table[kind].Percent.Image()));
  }
  Text(window, 17, 2, Color::WHITE, std::wstring(22, L'-'));
  Text(window, 18, 2, Color::WHITE, L"Total ");
  Text(window, 18, 15, Color::GREEN, platform::From_Latin1(Total_Of(agence.Log_Table).Image()));
}

}  // namespace Q::Agence::Logs
