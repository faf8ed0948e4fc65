/*
 * Draws a half-screen page of dated accounting voices with opening and closing totals, and lets
 * the keyboard change the start date or settle the balance. On_Wake stores the column offset,
 * places the windows and draws; On_Character edits Date_Input or acts on a control key. Redraw
 * reads the books afresh through Copy_Voices, sorts the copy and has Make_View choose the rows and
 * sum the panels. The money lock is held for copying and settling, not while drawing.
 */
#include "agents/money/q-agence-activity.hpp"

#include <algorithm>
#include <chrono>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/ansi_control.hpp"
#include "model/q-balance.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Activity {

namespace {

using Q::Windows::Color;
using Q::Agence::Helpers::Voice_Totals;
namespace Books = Q::Accountant;

constexpr wchar_t Line_Feed = 10, Ctrl_T = 20, Del = 127;

using platform::Is_Control;
std::wstring Wide(const std::string& text) { return platform::From_Latin1(text); }

using Q::Agence::Helpers::Cut;

// Every voice of Accountant, invoices then outvoices, and the balance, taken under the lock.
Books::VOICE_VECTORS Copy_Voices() {
  // The guard lives until the return, so both counts and the voices copied belong to one state of
  // the books.
  Books::VOICE_VECTORS voices;
  Q::Balance::Money_Guard money;
  const Books::ACCOUNTANT_RECORD& books = Books::Accountant();
  for (std::int32_t i = 1; i <= books.Invoice_Count; ++i) voices.Append(books.Invoices(i));
  for (std::int32_t i = 1; i <= books.Outvoice_Count; ++i) voices.Append(books.Outvoices(i));
  return voices;
}

// The labels after the first pair with the amounts by position, labels[i + 1] with values[i] on
// line i + 2, so both arrays must keep the same order.
void Draw_Panel(const Q::Windows::WINDOW_RECORD& window, const wchar_t* first_label,
                const Voice_Totals& totals) {
  window.Draw_Window();
  const std::wstring labels[8] = {first_label,         L"Deal  in HT  : ", L"Deal  in TTC : ",
                                  L"TVA  out     : ",   L"Deal out HT  : ", L"Deal out TTC : ",
                                  L"TVA   in     : ",   L"Result       : "};
  const Books::Amount values[7] = {totals.Deal_In_HT,  totals.Deal_In_TTC, totals.TVA_Out,
                                   totals.Deal_Out_HT, totals.Deal_Out_TTC, totals.TVA_In,
                                   totals.Result};
  window.Draw_Text(1, 1, Color::WHITE, Cut(window, labels[0] + Wide(platform::UTC_Image(totals.From))));
  for (int i = 0; i < 7; ++i)
    window.Draw_Text(2 + i, 1, Color::WHITE, Cut(window, labels[i + 1] + Wide(values[i].Image())));
}

}  // namespace

void Print_Voice_Row(const Q::Agence::Layouts::Voice_Column_Windows& Columns, int Line,
                     const Books::ABSTRACTED_VOICE& Voice) {
  // Texts and windows pair by index: the order must follow the column layout, and Columns may hold
  // no more than seven windows.
  const std::wstring texts[7] = {
      Wide(platform::Image(std::int64_t{Voice.Voice_Num})),
      Wide(platform::Image(std::int64_t{Voice.Account_Num})),
      Wide(Voice.Total_HT.Image()),
      Wide(Voice.Total_TVA.Image()),
      Wide(Voice.Total_TTC.Image()),
      Wide(platform::UTC_Image(Voice.Date)),
      Voice.Peer_Name.substr(0, 16),
  };
  for (std::size_t k = 0; k < Columns.size(); ++k)
    Columns[k].Draw_Text(Line, 1, Color::WHITE, Cut(Columns[k], texts[k]));
}

// Sorted must run from earliest to latest, since the loop stops at Capacity and the first and last
// listed voices date the panels. With voices on days 1, 3, 5 and 7, From on day 3 and Capacity 2,
// days 3 and 5 are listed and date the two panels. Both sums are given the whole of Sorted, not
// just the listed voices.
Activity_View Make_View(const Books::VOICE_VECTORS& Sorted, platform::Time From, int Capacity) {
  Activity_View view;
  for (const auto& voice : Sorted) {
    if (view.Listed.Length() >= Capacity) break;
    if (voice.Date >= From) view.Listed.Append(voice);
  }
  try {
    if (!Sorted.Is_Empty()) Q::Agence::Helpers::Sum_Voice_Totals(Sorted, From, view.From_Totals);
    if (!view.Listed.Is_Empty()) {
      view.From_Totals.From = view.Listed.Element(1).Date;
      platform::Time last = view.Listed.Element(view.Listed.Length()).Date;
      Q::Agence::Helpers::Sum_Voice_Totals(Sorted, last, view.To_Totals);
      view.To_Totals.From = last;
    }
  } catch (const platform::Constraint_Error&) {
    // Both panels are reset even when only the second sum overflowed, so a half-filled one is not
    // shown. The listed voices stay.
    view.From_Totals = Voice_Totals{};
    view.To_Totals = Voice_Totals{};
    view.Overflow = true;
  }
  return view;
}

ACTIVITY_RECORD::ACTIVITY_RECORD(AGENCE_RECORD& agence) : ALL_MODE(Q::Mode_Enum::ACTIVITY, agence) {
  // Started in the body, once the fields the thread uses have their initial values.
  Start();
}

// The thread must end before those fields are destroyed.
ACTIVITY_RECORD::~ACTIVITY_RECORD() { End_Thread(); }

// The page: 28 lines, and a half of 97 columns (the voice columns take 92 and the last one
// at least 5).
constexpr Screen_Size Page_Size{28, 194};

bool ACTIVITY_RECORD::Fits() const {
  const int l = Agence->Term_Lines, c = Agence->Term_Columns;
  // On 194 columns the page is 97 wide, so an Offset of 97 passes and 98 does not.
  return l >= Page_Size.Lines && c >= Page_Size.Columns && Offset + c / 2 <= c;
}

void ACTIVITY_RECORD::Layout() {
  if (!Fits()) return;
  const int l = Agence->Term_Lines, c = Agence->Term_Columns;
  From_Window = Agence->New_Window(3, Offset + 1, 10, c / 4, Color::BLUE, Color::WHITE);
  To_Window = Agence->New_Window(3, Offset + c / 4 + 1, 10, c / 4, Color::BLUE, Color::WHITE);
  List_Window = Agence->New_Window(13, Offset + 1, l - 20, c / 2, Color::CYAN, Color::WHITE);
  Balance_Window = Agence->New_Window(l - 5, Offset + 1, 3, c / 2, Color::YELLOW, Color::WHITE);
  Date_Window = Agence->New_Window(l - 2, Offset + 1, 3, c / 2, Color::WHITE, Color::WHITE);
  for (auto& window : Agence->Activity_Windows) window = Agence->New_Window();
  Q::Agence::Layouts::Voice_Columns_Layout(Agence->Activity_Windows, l - 23, c / 2, Offset);
}

void ACTIVITY_RECORD::Bell() { Agence->Put("\a"); }

void ACTIVITY_RECORD::Draw_Voices(platform::Time from) {
  Books::VOICE_VECTORS voices = Copy_Voices();
  Q::Agence::Helpers::Sort_Voices(voices);
  Activity_View view = Make_View(voices, from, Agence->Term_Lines - 27);
  if (view.Overflow) Bell();
  Draw_Panel(From_Window, L"From         : ", view.From_Totals);
  Draw_Panel(To_Window, L"To           : ", view.To_Totals);
  List_Window.Draw_Window();
  List_Window.Draw_Text(1, 1, Color::WHITE,
                        Cut(List_Window, L"Voice Num, Acc N , Total HT      , Total TVA    , "
                                         L"Total TTC     , date              , Peer Name"));
  for (const auto& window : Agence->Activity_Windows) window.Draw_Window();
  for (std::int32_t i = 1; i <= view.Listed.Length(); ++i)
    Print_Voice_Row(Agence->Activity_Windows, i, view.Listed.Element(i));
}

void ACTIVITY_RECORD::Draw_Balance() {
  Q::Balance::BALANCE_RECORD balance;
  {
    Q::Balance::Money_Guard money;
    Q::Balance::Read_Balance();
    balance = Q::Balance::Balance;
  }
  Balance_Window.Draw_Window();
  Balance_Window.Draw_Text(1, 1, Color::WHITE,
                           Cut(Balance_Window, L" Capital : " + Wide(balance.Available.Image()) +
                                                   L", Material :" + Wide(balance.Receivable.Image()) +
                                                   L", TVA In :" + Wide(balance.TVA_Collected.Image()) +
                                                   L", TVA Out :" + Wide(balance.TVA_Deductible.Image())));
}

void ACTIVITY_RECORD::Draw_Date() {
  Date_Window.Draw_Window();
  Date_Window.Draw_Text(1, 1, Color::WHITE, L"Date : " + Date_Input);
}

void ACTIVITY_RECORD::Redraw() {
  if (!Fits()) {
    Helpers::Show_Too_Small(*Agence, "ACTIVITY", Page_Size, Offset);
    return;
  }
  Draw_Voices(Listing_Date - std::chrono::seconds(86'400));
  Draw_Balance();
  Draw_Date();
}

void ACTIVITY_RECORD::On_Wake(int offset, bool) {
  Offset = offset;
  Layout();
  Redraw();
}

void ACTIVITY_RECORD::On_Character(wchar_t c) {
  if (!Is_Control(c)) {
    // Draw_Date does not cut its text, so the limit is kept here: half the columns less 2 for the
    // frame and 7 for the label, 88 characters on 194 columns.
    if (static_cast<int>(Date_Input.size()) >= Agence->Term_Columns / 2 - 9) return Bell();
    Date_Input.push_back(c);
    if (Fits()) Draw_Date();
    return;
  }
  switch (c) {
    case Line_Feed:
      try {
        Listing_Date = platform::UTC_Time_Value(platform::To_Latin1(Date_Input));
        Date_Input.clear();
      } catch (const platform::Error&) {
        Bell();  // the text stays for correction
      }
      break;
    case Ctrl_T: {
      // One guard covers read, settle and write, so no other holder of the lock can come in
      // between. It is released at the break, before Redraw takes the lock itself.
      Q::Balance::Money_Guard money;
      Q::Balance::Read_Balance();
      Books::Settle_Balance(Q::Balance::Balance, Books::Accountant());
      Q::Balance::Write_Balance();
      break;
    }
    case Del:
      if (!Date_Input.empty()) Date_Input.pop_back();
      break;
    default:
      break;
  }
  // Control keys without a case of their own also end here and simply refresh the page.
  Redraw();
}

}  // namespace Q::Agence::Activity
