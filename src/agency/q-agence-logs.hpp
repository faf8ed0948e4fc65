// The LOGS agent (mode LOG): one framed window, half the terminal wide, showing each activity
// kind's share of the working time and their total. It takes no input and draws only when woken.
#pragma once

#include <string>

#include "agency/q-agence-modes.hpp"
#include "lib/q/q-logs.hpp"

namespace Q::Agence::Logs {

class LOGS_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens: the window's 18 lines and its frame; the total ends
  // at its column 23, so half the terminal is at least 25 columns.
  Q::Agence::Screen_Size Minimum_Size() const override { return {20, 50}; }
  // Starts the thread; `agence` must outlive the record.
  explicit LOGS_RECORD(AGENCE_RECORD& agence);
  ~LOGS_RECORD() override;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  bool Own_Entry_Open(int number, bool suspended) const override;
};

// The total drawn under the list: the sum of the 14 percentages, at most 100.00 (a table
// edited by hand may add up to more; the total then shows 100.00).
Q::Logs::Percent_Type Total_Of(const Q::Logs::log_array& table);

// Draws the window with its left edge at terminal column offset + 1, from the agency's terminal
// size and log table. Draws only what fits: a terminal too small for the window or for some of
// its lines gets the rest, and the redraw never fails for lack of room.
void Draw(const AGENCE_RECORD& agence, int offset);

}  // namespace Q::Agence::Logs
