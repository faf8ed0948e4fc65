// The MONEYBOX agent (mode MONEYBOX): a two-page editor in the left half of the terminal where
// a voice is typed line by line (DEAL_IN: an invoice the agency pays; DEAL_OUT: an outvoice
// charged to a peer) and validated with Ctrl-T: paid or booked, numbered, appended to
// "billed.txt" or "charged.txt" in the money folder, filed in the accountant, its lines moved
// in the stock tables. While the accountant has no starting capital (the agency's Initialized
// false) the first validated DEAL_OUT voice brings the capital in.
//
// Keys: printable characters type into the current field, DEL erases, Enter moves to the next
// field (on the fourth, adds the line), TAB switches page, Ctrl-A drops both voices, Ctrl-R
// opens the "Line num : " prompt (digits, Enter removes that line), Ctrl-T validates. Page
// down / up and Home scroll the line table; entry 4 redraws while suspended.
//
// Every booking runs under the money lock; the page is drawn after it is released.
#pragma once

#include <functional>
#include <string>

#include "agency/q-agence-modes.hpp"
#include "agents/money/q-agence-voice_lines.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accountant.hpp"
#include "platform/enums.hpp"

namespace Q::Agence::Moneybox {

PLATFORM_ENUM(deal_enum, DEAL_IN, DEAL_OUT)

// The smallest terminal the page needs; below it a one-line notice stands in for the page.
inline constexpr int Min_Lines = 35;
inline constexpr int Min_Columns = 224;

class MONEYBOX_RECORD final : public ALL_MODE {
 public:
  // Below its size it draws its own notice and keeps serving: the console never holds it back.
  Q::Agence::Screen_Size Minimum_Size() const override { return {}; }
  // Starts the thread; `agence` must outlive the record. `Read_Key` reads the key that closes
  // an error screen, directly from the keyboard (the console waits meanwhile); by default
  // platform::Read_Whole_Key on standard input.
  explicit MONEYBOX_RECORD(AGENCE_RECORD& agence, std::function<wchar_t()> Read_Key = {});
  ~MONEYBOX_RECORD() override;

  // The refresh entry: while suspended it draws the page as on wake-up.
  static constexpr int Refresh_Entry = 4;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  void On_Own_Entry(int number) override;
  bool Own_Entry_Open(int number, bool suspended) const override;

 private:
  Q::Accountant::ABSTRACTED_VOICE& Shown();
  int Page() const;
  bool Fits() const;
  void Layout();
  // Whole page (steps 1 .. 9), as on wake-up, and after paging.
  void Draw_Full();
  void Draw_Wake();
  void Draw_Frames(bool with_line_window);
  void Draw_Table_Part();
  void Draw_Fields();
  void Draw_Current_Field();
  void Draw_Prompt(bool with_digits);
  void Draw_Notice();
  void Bell();
  // "Invoice error" or "Outvoice error", then `reason` with BEL when there is one, then
  // "Press any key to continue" and one whole key read from the keyboard.
  void Error_Screen(const std::string& reason = {});

  void Edit_Key(wchar_t c);
  void Line_Key(wchar_t c);
  void Add_Line();
  void Reset_All();
  void Switch_Page();
  void Validate();
  void Show_Previous();

  std::function<wchar_t()> read_key_;
  deal_enum Deal = deal_enum::DEAL_IN;
  Q::Accountant::INVOICE_RECORD Invoice = Q::Accountant::Null_Invoice();
  Q::Accountant::OUTVOICE_RECORD Outvoice = Q::Accountant::Null_Outvoice();
  VOICE_FORM_RECORD Form = Voice_Form_Layout();
  int Offset = 0;
  int Scroll = 0;
  bool Line_Mode = false;
  std::wstring Line_Digits = std::wstring(4, L' ');
  int Digit_Count = 0;
  Q::Windows::WINDOW_RECORD Deal_In_Window, Deal_Out_Window, Table_Window, Totals_Window,
      Balance_Window, Line_Window;
};

}  // namespace Q::Agence::Moneybox
