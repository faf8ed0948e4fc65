// The BANK agent (mode BANK): the agency's ledger of bank operations (Bank_Lines) as rows of a
// framed window, with the running total (Bank_Total) and an input line. A line typed as
// "label, days:sum" and Enter appends an operation dated now, valued `days` later; Ctrl-L
// redraws; page down / up move the page by half its rows. Only this agent's thread touches
// Bank_Lines and Bank_Total while the agency runs. Every accepted line is saved to "q-bank.txt"
// of the money folder at once; when that save fails the line is not taken and BEL rings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agency/q-agence-modes.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accounts_manager.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Bank {

// The operation an input line describes ("Rent, 2:-450"): the label before the first ", "
// (empty without one), the day count (-3 .. 120) between it and the first ":" after it, the
// sum (-1.0E9 .. 1.0E9) after that; DATE_OP is Now and DATE_VAL Now + days. Nothing when the
// line does not read so.
std::optional<Q::Accounts_Manager::OPERATION_RECORD> Input_Operation(std::wstring_view Line,
                                                                      platform::Time Now);

// The row of operation number Number: its number, TAB, the label blank-padded to 20 (a longer
// label cut to 20), TAB, DATE_OP, TAB, DATE_VAL (UTC "YYYY-MM-DD HH:MM:SS"), TAB, the sum as
// " 1.25000E+02".
std::wstring Operation_Row(int Number, const Q::Accounts_Manager::OPERATION_RECORD& Operation);

class BANK_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens. Its window is half the terminal and needs 93 columns of it; at the right half its
  // total line reaches column 200.
  Q::Agence::Screen_Size Minimum_Size() const override { return {8, 200}; }
  // Starts the thread; `agence` must outlive the record.
  explicit BANK_RECORD(AGENCE_RECORD& agence);
  ~BANK_RECORD() override;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;

 private:
  int Page() const;
  int First() const;
  void Draw_Window_Part();
  void Write_Rows();
  void Write_Status(int total_column, int line_column);
  void Put_At(int line, int column, const std::wstring& text, bool line_end);
  void Enter_Operation();

  int Offset = 1;
  int Top = 0;
  std::wstring Input_Line;
  Q::Windows::WINDOW_RECORD Window;
};

}  // namespace Q::Agence::Bank
