// The ACTIVITY agent (mode ACTIVITY): the agency's own accountant over a chosen period. Every
// invoice and outvoice of Accountant dated from one day before Listing_Date is listed, one row
// a voice, under two panels of running totals by account (as of the start and the end of the
// listed period) and the persistent balance. A date typed on the input line (UTC,
// "YYYY-MM-DD HH:MM:SS", Enter) sets Listing_Date; Ctrl-T settles the balance.
//
// The voices and the balance are copied under the money lock, then drawn; settling is one
// locked read, settle, write.
#pragma once

#include <string>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence-layouts.hpp"
#include "agency/q-agence-modes.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accountant.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Activity {

// One voice as row Line (1 .. 82) of a voice column layout, each text in WHITE at column 1 of
// its window: Voice_Num, Account_Num, Total_HT, Total_TVA, Total_TTC, Date (UTC
// "YYYY-MM-DD HH:MM:SS"), the first 16 characters of Peer_Name. A text wider than its column is
// cut to the column, so the row is always drawn. METRIC_ERROR when the line is outside the
// windows or a window is not on the terminal.
void Print_Voice_Row(const Q::Agence::Layouts::Voice_Column_Windows& Columns, int Line,
                     const Q::Accountant::ABSTRACTED_VOICE& Voice);

// What the page shows for a start time: the listed voices (dated on or after From, at most
// Capacity, earliest first) and the two panels. Panels of voices whose sums leave the amount
// range are left at their initial values and Overflow is set.
struct Activity_View {
  Q::Accountant::VOICE_VECTORS Listed;
  Q::Agence::Helpers::Voice_Totals From_Totals;
  Q::Agence::Helpers::Voice_Totals To_Totals;
  bool Overflow = false;
};
// All the voices (invoices then outvoices, sorted by date) summed and listed from From.
Activity_View Make_View(const Q::Accountant::VOICE_VECTORS& Sorted, platform::Time From,
                        int Capacity);

class ACTIVITY_RECORD final : public ALL_MODE {
 public:
  // Below its size it draws its own notice and keeps serving: the console never holds it back.
  Q::Agence::Screen_Size Minimum_Size() const override { return {}; }
  // Starts the thread; `agence` must outlive the record.
  explicit ACTIVITY_RECORD(AGENCE_RECORD& agence);
  ~ACTIVITY_RECORD() override;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;

 private:
  bool Fits() const;
  void Layout();
  void Redraw();
  void Draw_Voices(platform::Time from);
  void Draw_Balance();
  void Draw_Date();
  void Bell();

  platform::Time Listing_Date = platform::Time::Clock();
  std::wstring Date_Input;
  int Offset = 0;
  Q::Windows::WINDOW_RECORD From_Window, To_Window, List_Window, Balance_Window, Date_Window;
};

}  // namespace Q::Agence::Activity
