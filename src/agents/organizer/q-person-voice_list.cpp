/*
 * Draws the voice listing of the main accountant: a box of totals for the start, another for the
 * end, and a table of voices. Sorted_Voice_Headers merges invoices and outvoices into one list
 * ordered by date, Make_View derives the totals and the listed rows from it, and Person_Voice_List
 * draws the result. The list holds copied headers, so the drawing no longer reads the books.
 */
#include "agents/organizer/q-person-voice_list.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "agency/q-agence-helpers.hpp"
#include "model/q-balance.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

namespace {

using Q::Windows::Color;
namespace Books = Q::Accountant;

using Q::Agence::Helpers::Cut;

// A copy of the voice without its lines, made from Blank (a voice without lines): building a
// voice afresh reads the local time zone, which costs more than the copy.
Books::ABSTRACTED_VOICE Header_Of(const Books::ABSTRACTED_VOICE& voice,
                                  const Books::ABSTRACTED_VOICE& Blank) {
  // The fields below are the ones carried over; a field added to the voice keeps its blank value
  // here until it is copied too.
  Books::ABSTRACTED_VOICE header = Blank;
  header.Account_Num = voice.Account_Num;
  header.Voice_Num = voice.Voice_Num;
  header.Total_HT = voice.Total_HT;
  header.Total_TVA = voice.Total_TVA;
  header.Total_TTC = voice.Total_TTC;
  header.Peer_Name = voice.Peer_Name;
  header.Date = voice.Date;
  return header;
}

void Draw_Box(const Q::Windows::WINDOW_RECORD& window, const wchar_t* first_label,
              const Q::Agence::Helpers::Voice_Totals& totals) {
  window.Draw_Window();
  const wchar_t* labels[7] = {L"Deal  in HT  : ", L"Deal  in TTC : ", L"TVA  out     : ",
                              L"Deal out HT  : ", L"Deal out TTC : ", L"TVA   in     : ",
                              L"Result       : "};
  const Books::Amount values[7] = {totals.Deal_In_HT,  totals.Deal_In_TTC, totals.TVA_Out,
                                   totals.Deal_Out_HT, totals.Deal_Out_TTC, totals.TVA_In,
                                   totals.Result};
  window.Draw_Text(1, 1, Color::WHITE,
                   Cut(window, first_label + platform::From_Latin1(platform::UTC_Image(totals.From))));
  for (int i = 0; i < 7; ++i)
    window.Draw_Text(2 + i, 1, Color::WHITE,
                     Cut(window, labels[i] + platform::From_Latin1(values[i].Image())));
}

}  // namespace

Books::VOICE_VECTORS Sorted_Voice_Headers(const Books::ACCOUNTANT_RECORD& books) {
  // The voices are ordered by reference, so each header is copied once, in its final place.
  Books::VOICE_VECTORS voices;
  // Lives until the function returns, so the books are read and the headers copied within its
  // scope.
  Q::Balance::Money_Guard money;
  // The pointers refer to voices inside books, which must not be changed before the last header is
  // copied.
  std::vector<std::pair<platform::Time, const Books::ABSTRACTED_VOICE*>> order;
  order.reserve(static_cast<std::size_t>(books.Invoice_Count + books.Outvoice_Count));
  for (std::int32_t i = 1; i <= books.Invoice_Count; ++i)
    order.emplace_back(books.Invoices(i).Date, &books.Invoices(i));
  for (std::int32_t i = 1; i <= books.Outvoice_Count; ++i)
    order.emplace_back(books.Outvoices(i).Date, &books.Outvoices(i));
  // Only dates are compared and std::sort is not stable, so voices with equal dates may come out
  // in either order.
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const Books::ABSTRACTED_VOICE blank(0);
  for (const auto& entry : order) voices.Append(Header_Of(*entry.second, blank));
  return voices;
}

void Person_Voice_List(platform::Time From, int Row_Limit,
                       const Q::Windows::WINDOW_RECORD& Start_Totals_Window,
                       const Q::Windows::WINDOW_RECORD& End_Totals_Window,
                       const Q::Windows::WINDOW_RECORD& Voice_Table_Window,
                       const std::array<Q::Windows::WINDOW_RECORD, 7>& Voice_Column_Windows) {
  const Books::VOICE_VECTORS voices = Sorted_Voice_Headers(Books::Main_Accountant());
  // A negative Row_Limit is passed on as 0. The view is complete before the first window is drawn,
  // so a failure up to here leaves the screen untouched.
  const Q::Agence::Activity::Activity_View view =
      Q::Agence::Activity::Make_View(voices, From, std::max(Row_Limit, 0));
  Draw_Box(Start_Totals_Window, L"From         : ", view.From_Totals);
  Draw_Box(End_Totals_Window, L"To           : ", view.To_Totals);
  Voice_Table_Window.Draw_Window();
  Voice_Table_Window.Draw_Text(
      1, 1, Color::WHITE,
      Cut(Voice_Table_Window,
          L"Voice Num, Acc N , Total HT      , Total TVA    , Total TTC     , date              , "
          L"Peer Name"));
  // The column windows are drawn after the table window and before the rows, so no frame is drawn
  // over row text. In the loop below, i is both the row number and the 1-based element of the
  // list.
  for (const auto& column : Voice_Column_Windows) column.Draw_Window();
  for (std::int32_t i = 1; i <= view.Listed.Length(); ++i)
    Q::Agence::Activity::Print_Voice_Row(Voice_Column_Windows, i, view.Listed.Element(i));
}

}  // namespace Q::Organizer
