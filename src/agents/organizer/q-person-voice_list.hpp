// The PERSON agent's voice list: the main book's voices dated from a time on, one row each, under
// two boxes of running totals (up to the first listed voice and up to the last).
#pragma once

#include <array>

#include "agents/money/q-agence-activity.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accountant.hpp"
#include "platform/time.hpp"

namespace Q::Organizer {

// Header copies (no lines) of every voice of Books, invoices then outvoices, sorted by date.
// Taken under the money lock.
Q::Accountant::VOICE_VECTORS Sorted_Voice_Headers(const Q::Accountant::ACCOUNTANT_RECORD& Books);

// Computes and draws the list over Main_Accountant: the start box, the end box, the table frame
// with its header line, the seven column frames and one row per listed voice (at most
// Row_Limit, from From on). Texts wider than their window are cut to it. Totals out of the
// amount range leave both boxes at their defaults.
void Person_Voice_List(platform::Time From, int Row_Limit,
                       const Q::Windows::WINDOW_RECORD& Start_Totals_Window,
                       const Q::Windows::WINDOW_RECORD& End_Totals_Window,
                       const Q::Windows::WINDOW_RECORD& Voice_Table_Window,
                       const std::array<Q::Windows::WINDOW_RECORD, 7>& Voice_Column_Windows);

}  // namespace Q::Organizer
