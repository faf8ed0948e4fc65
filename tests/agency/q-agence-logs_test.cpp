/*
 * Wakes the LOGS agent directly, without going through the console, and compares what it draws as
 * rows of text. Wake_Logs replays the captured bytes on a Screen of the agency's own size. The
 * shares come from the agency's Log_Table, so a test sets them before the wake. Keys and a halt
 * are expected to write nothing.
 */
#include "agency/q-agence-logs.hpp"

#include <gtest/gtest.h>

#include "agency/agency_fixture.hpp"
#include "agency/q-agence.hpp"
#include "platform/tasking.hpp"

namespace {

using Q::Logs::log_enum;
using Q::Logs::Percent_Type;
using agency_test::Agency;
using agency_test::Screen;

// The LOGS agent of an agency of `lines` x `columns`, woken at `offset`; the screen it drew.
Screen Wake_Logs(Agency& agency, int offset) {
  // Each call makes a new agent, and taking the output empties the capture, so two calls in one
  // test do not mix their drawings.
  Q::Agence::Logs::LOGS_RECORD logs(agency.app);
  logs.Wake.Call(offset);
  Screen screen(agency.app.Term_Lines, agency.app.Term_Columns);
  screen.Replay(agency.out.Take());
  return screen;
}

TEST(Logs_Agent, DrawsEachKindsShareAndTheTotal) {
  Agency agency(24, 80);
  Screen screen = Wake_Logs(agency, 0);
  // Frame on row 1; the kinds from window line 3 (screen row 4), one per row.
  EXPECT_EQ(screen.Row(1).substr(0, 1), L"+");
  EXPECT_EQ(screen.Row(4), L"| NONE          :  0.00                |");
  // The kinds fill rows 4 to 17, fourteen in all, which puts the rule on 18 and the total on 19.
  EXPECT_EQ(screen.Row(17), L"| BANK          :  0.00                |");
  EXPECT_EQ(screen.Row(18), L"| ----------------------               |");
  EXPECT_EQ(screen.Row(19), L"| Total         0.00                   |");
  EXPECT_EQ(screen.Row(24).substr(0, 1), L"+");
  // The window is 40 columns wide, half of the 80-column terminal.
  EXPECT_EQ(screen.Row(24).size(), 40u);
}

TEST(Logs_Agent, TotalIsTheSumAndNeverPassesOneHundred) {
  struct Case {
    std::int64_t none, organizer;  // in hundredths
    std::wstring none_row, total_row;
  };
  const Case cases[] = {
      {10000, 0, L"| NONE          :  100.00", L"| Total         100.00"},
      {1250, 2500, L"| NONE          :  12.50", L"| Total         37.50"},
      // A hand-edited statistics file may add up to more than 100.00.
      {9000, 9000, L"| NONE          :  90.00", L"| Total         100.00"},
  };
  for (const auto& c : cases) {
    Agency agency(24, 80);
    // From_Count takes hundredths: 1250 is 12.50, and with 2500 for ORGANIZER the total is 37.50.
    // 9000 twice would be 180.00 and is shown as 100.00.
    agency.app.Log_Table[log_enum::NONE].Percent = Percent_Type::From_Count(c.none);
    agency.app.Log_Table[log_enum::ORGANIZER].Percent = Percent_Type::From_Count(c.organizer);
    Screen screen = Wake_Logs(agency, 0);
    EXPECT_TRUE(screen.Row(4).starts_with(c.none_row)) << c.none;
    EXPECT_TRUE(screen.Row(19).starts_with(c.total_row)) << c.none;
  }
}

TEST(Logs_Agent, WakeOffsetPlacesTheWindowOnEitherHalf) {
  Agency agency(24, 80);
  Screen right = Wake_Logs(agency, 40);
  EXPECT_EQ(right.Row(4), std::wstring(40, L' ') + L"| NONE          :  0.00                |");
  Screen left = Wake_Logs(agency, 0);
  EXPECT_EQ(left.Row(4), L"| NONE          :  0.00                |");
}

TEST(Logs_Agent, KeysDrawNothingAndASmallTerminalDoesNotFail) {
  Agency agency(24, 80);
  Q::Agence::Logs::LOGS_RECORD logs(agency.app);
  logs.Receive_Character.Call(L'a');
  logs.Page_Down.Call();
  logs.End_Key.Call();
  // In the layout of this mode 8 and 13 are numbers without a named action, so the agent's own
  // entries are covered too.
  logs.Own(8).Call();
  logs.Own(13).Call();
  EXPECT_EQ(agency.out.Take(), "");

  // Twelve lines cut the list after its first kinds; with one line only the absence of a bell is
  // checked.
  for (int lines : {12, 1}) {
    Agency small(lines, 80);
    Screen screen = Wake_Logs(small, 0);
    EXPECT_EQ(screen.Bells(), 0) << lines;
    if (lines == 12) {
      EXPECT_EQ(screen.Row(4), L"| NONE          :  0.00                |");
      EXPECT_EQ(screen.Row(11), L"| HOWTO         :  0.00                |");
    }
  }
}

TEST(Logs_Agent, HaltWhileSuspendedDrawsNothing) {
  Agency agency(24, 80);
  Q::Agence::Logs::LOGS_RECORD logs(agency.app);
  logs.Suspend.Call();
  // A second suspend is accepted while already suspended; it must not block or draw.
  logs.Suspend.Call();
  logs.Halt.Call();
  EXPECT_EQ(agency.out.Take(), "");
  // Once halted, the agent refuses calls with Tasking_Error instead of leaving the caller waiting.
  EXPECT_THROW(logs.Wake.Call(0), platform::Tasking_Error);
  EXPECT_EQ(agency.out.Take(), "");
}

}  // namespace
