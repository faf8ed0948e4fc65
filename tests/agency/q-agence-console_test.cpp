#include "agency/q-agence-console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "agency/agency_fixture.hpp"
#include "e2e/screen_bounds.hpp"
#include "lib/q/ansi_control.hpp"
#include "agency/q-agence.hpp"
#include "platform/errors.hpp"
#include "platform/tasking.hpp"

namespace {

using Q::Mode_Enum;
using agency_test::Agency;
using Events = std::vector<std::string>;

constexpr std::string_view Clear = "\x1b[;H\x1b[2J";
// The trace of a switch to an agent mode, at the start of the top row.
const std::string Trace = "\x1b[01;01HSwitch wake up global 1\n";

// Switch_Mode, then a mode query, which waits for the wake that follows the switch.
Mode_Enum Switch(Agency& agency, Mode_Enum mode) {
  agency.app.console.Switch_Mode.Call(mode);
  return agency.app.console.Get_Mode.Call();
}

TEST(Console, InitSuspendsEveryAgentInModeOrder) {
  Agency agency;
  agency.Make_Recording_Agents();
  // Before it, no agent is current: a key goes nowhere and the caller is released at once.
  agency.app.console.Forward_Character.Call(L'a');
  agency.app.console.Page_Down.Call();

  agency.app.console.Init_All_Agents.Call();
  std::string expected;
  for (int step : {1, 11, 12, 6, 8, 2, 3, 4, 5, 2, 10, 9, 7, 13, 14, 15, 16, 17, 18, 19, 20})
    expected += "init step " + std::to_string(step) + "\n";
  EXPECT_EQ(agency.out.Take(), expected);
  Events events = agency.journal.Take();
  ASSERT_EQ(events.size(), 21u);
  for (std::size_t m = 0; m < events.size(); ++m) {
    EXPECT_EQ(events[m], platform::Image(static_cast<Mode_Enum>(m)) + ":SUSPEND");
    EXPECT_TRUE(agency.Agent(static_cast<Mode_Enum>(m))->Is_Suspended());
  }
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::NONE));
  EXPECT_EQ(agency.app.Previous_Agent, agency.Agent(Mode_Enum::LIBRARY));
  EXPECT_EQ(agency.app.Mode, Mode_Enum::AUTH);
}

TEST(Console, KeysReachTheCurrentAgentOnly) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  auto& console = agency.app.console;
  for (Mode_Enum mode : {Mode_Enum::NONE, Mode_Enum::MANAGER, Mode_Enum::LOG}) {
    SCOPED_TRACE(platform::Image(mode));
    Switch(agency, mode);
    agency.journal.Take();
    console.Set_Escape.Call(false);
    console.Forward_Character.Call(L'q');
    console.Page_Down.Call();
    console.Page_Up.Call();
    console.Line_Up.Call();
    console.Line_Down.Call();
    console.Left_Arrow.Call();  // the arrows and entries 16, 17 reach no agent
    console.Right_Arrow.Call();
    console.Entry_16.Call();
    console.Entry_17.Call();
    console.Home.Call();
    console.End_Key.Call();
    std::string m = platform::Image(mode) + ":";
    EXPECT_EQ(agency.journal.Take(),
              (Events{m + "CHAR q", m + "PAGE_DOWN", m + "PAGE_UP", m + "LINE_UP",
                      m + "LINE_DOWN", m + "HOME", m + "END_KEY"}));
  }
  console.Set_Escape.Call(true);
  EXPECT_EQ(console.Get_Mode.Call(), Mode_Enum::LOG);
  EXPECT_TRUE(agency.app.Escape);
}

TEST(Console, SwitchSuspendsTheAgentLeftAndWakesTheNewOne) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  EXPECT_EQ(Switch(agency, Mode_Enum::AGENT), Mode_Enum::AGENT);
  EXPECT_EQ(agency.journal.Take(), (Events{"NONE:SUSPEND", "AGENT:WAKE 0"}));
  EXPECT_EQ(agency.out.Take(), std::string(Clear) + Trace);

  // The mode already shown: no clear, no suspend, a redraw in place.
  Switch(agency, Mode_Enum::AGENT);
  EXPECT_EQ(agency.journal.Take(), (Events{"AGENT:WAKE 0"}));
  EXPECT_EQ(agency.out.Take(), Trace);
}

// An agent that fills the last row of its half to the last column, leaving the cursor where
// the next character would wrap or scroll.
class Bottom_Filling_Agent final : public Q::Agence::ALL_MODE {
 public:
  Bottom_Filling_Agent(Mode_Enum mode, Q::Agence::AGENCE_RECORD& agence) : ALL_MODE(mode, agence) {
    Start();
  }
  ~Bottom_Filling_Agent() override { End_Thread(); }

 protected:
  void On_Wake(int offset, bool) override {
    Agence->Put(Ansi_Control::Cursor_At(Agence->Term_Lines, offset + 1) +
                std::string(static_cast<std::size_t>(Agence->Term_Columns - offset), '#'));
  }
};

// Whatever the agent drawn in the right half left the cursor, the trace takes the start of
// the top row: it never runs past the last column nor scrolls, even on a terminal narrower
// than itself or of one line.
TEST(Console, TheTraceOfASwitchStaysOnTheTopRow) {
  const std::string trace = "Switch wake up global 1";
  for (auto [lines, columns] : {std::pair{67, 240}, std::pair{13, 164}, std::pair{4, 12},
                                std::pair{1, 30}}) {
    const std::string size = std::to_string(lines) + " x " + std::to_string(columns);
    Agency agency(lines, columns);
    agency.Make_Recording_Agents();
    agency.Put_Agent(std::make_unique<Bottom_Filling_Agent>(Mode_Enum::LIBRARY, agency.app));
    agency.Start_Up();
    Switch(agency, Mode_Enum::LIBRARY);
    agency.out.Take();
    Switch(agency, Mode_Enum::LOG);  // LIBRARY drawn in the right half, then the trace
    const std::string out = agency.out.Take();
    const auto report = screen_test::Check_Bounds(out, lines, columns);
    EXPECT_EQ(report.First_Fault, "") << size;
    agency_test::Screen screen(lines, columns);
    screen.Replay(out);
    std::string shown = trace.substr(0, static_cast<std::size_t>(columns));
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(platform::To_UTF8(screen.Row(1)).substr(0, shown.size()), shown) << size;
    if (lines > 1) {
      EXPECT_EQ(screen.Row(lines), std::wstring(static_cast<std::size_t>(columns / 2), L' ') +
                                       std::wstring(static_cast<std::size_t>(columns - columns / 2), L'#'))
          << size;
    }
  }
}

TEST(Console, PreviousAgentIsDrawnInTheRightHalf) {
  struct Case {
    Mode_Enum from;
    Mode_Enum to;
    Events events;
  };
  const Case cases[] = {
      // Leaving DIALOG or ENTREPRISE puts the LOGS agent beside the new one.
      {Mode_Enum::DIALOG, Mode_Enum::ORGANIZER,
       {"DIALOG:SUSPEND", "LOG:WAKE 120", "ORGANIZER:WAKE 0"}},
      {Mode_Enum::ENTREPRISE, Mode_Enum::ORGANIZER,
       {"ENTREPRISE:SUSPEND", "LOG:WAKE 120", "ORGANIZER:WAKE 0"}},
      {Mode_Enum::MONEYBOX, Mode_Enum::ORGANIZER,
       {"MONEYBOX:SUSPEND", "MONEYBOX:WAKE 120", "ORGANIZER:WAKE 0"}},
      {Mode_Enum::MENU, Mode_Enum::ORGANIZER, {"MENU:SUSPEND", "ORGANIZER:WAKE 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Image(c.from));
    Agency agency;
    agency.Make_Recording_Agents();
    agency.Start_Up();
    Switch(agency, c.from);
    agency.journal.Take();
    Switch(agency, c.to);
    EXPECT_EQ(agency.journal.Take(), c.events);
  }
}

TEST(Console, AnAgentLeftInTheRightHalfStopsBeforeAnotherTakesTheScreen) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  Switch(agency, Mode_Enum::MONEYBOX);
  Switch(agency, Mode_Enum::ORGANIZER);  // MONEYBOX drawn on the right, running
  ASSERT_FALSE(agency.Agent(Mode_Enum::MONEYBOX)->Is_Suspended());
  agency.journal.Take();
  Switch(agency, Mode_Enum::AGENT);
  EXPECT_EQ(agency.journal.Take(),
            (Events{"ORGANIZER:SUSPEND", "MONEYBOX:SUSPEND", "ORGANIZER:WAKE 120",
                    "AGENT:WAKE 0"}));
  for (std::size_t m = 0; m < Q::Agence::Agent_Count; ++m) {
    auto mode = static_cast<Mode_Enum>(m);
    bool shown = mode == Mode_Enum::AGENT || mode == Mode_Enum::ORGANIZER;
    EXPECT_EQ(agency.Agent(mode)->Is_Suspended(), !shown) << platform::Image(mode);
  }
}

TEST(Console, NextAgentFollowsTheSuccessorTable) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  Switch(agency, Mode_Enum::ORGANIZER);
  const Mode_Enum cycle[] = {Mode_Enum::DIALOG,   Mode_Enum::PLANNING, Mode_Enum::MANAGER,
                             Mode_Enum::MONEYBOX, Mode_Enum::ACTIVITY, Mode_Enum::MONEYBOX,
                             Mode_Enum::MANAGER,  Mode_Enum::ORGANIZER};
  for (Mode_Enum expected : cycle) {
    agency.out.Take();
    agency.app.console.Next_Agent.Call();
    EXPECT_TRUE(agency.out.Take().starts_with(Clear));
    EXPECT_EQ(agency.app.Current_Agent, agency.Agent(expected));
    // Mode follows the agent shown.
    EXPECT_EQ(agency.app.Mode, expected);
    EXPECT_EQ(agency.app.console.Get_Mode.Call(), expected);
  }

  struct Case {
    Mode_Enum from;
    Mode_Enum current;
    Mode_Enum previous;
  };
  const Case cases[] = {
      {Mode_Enum::LOG, Mode_Enum::MENU, Mode_Enum::LIBRARY},
      {Mode_Enum::MENU, Mode_Enum::NONE, Mode_Enum::MENU},
      {Mode_Enum::STOCKS, Mode_Enum::ACTIVITY, Mode_Enum::STOCKS},
      {Mode_Enum::BANK, Mode_Enum::BANK, Mode_Enum::NONE},
      {Mode_Enum::JOSHUA, Mode_Enum::JOSHUA, Mode_Enum::NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Image(c.from));
    Switch(agency, Mode_Enum::NONE);
    Switch(agency, c.from);
    agency.journal.Take();
    agency.app.console.Next_Agent.Call();
    EXPECT_EQ(agency.app.Current_Agent, agency.Agent(c.current));
    EXPECT_EQ(agency.app.Previous_Agent, agency.Agent(c.previous));
    Events events = agency.journal.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), platform::Image(c.current) + ":WAKE 0");
  }

  // After a step, the key of the mode left switches back to it.
  Switch(agency, Mode_Enum::LOG);
  agency.app.console.Next_Agent.Call();
  EXPECT_EQ(Switch(agency, Mode_Enum::LOG), Mode_Enum::LOG);
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::LOG));
}

TEST(Console, SessionsOpenForTheModeShownAndCloseOnTheNextSwitch) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  using Q::Logs::log_enum;
  EXPECT_NE(agency.app.Sessions[log_enum::NONE].Opened, Q::Logs::Never());
  Switch(agency, Mode_Enum::ORGANIZER);
  EXPECT_EQ(agency.app.Sessions[log_enum::NONE].Opened, Q::Logs::Never());
  EXPECT_NE(agency.app.Sessions[log_enum::ORGANIZER].Opened, Q::Logs::Never());
  Switch(agency, Mode_Enum::LOG);  // no session of its own
  for (const auto& session : agency.app.Sessions.Items) EXPECT_EQ(session.Opened, Q::Logs::Never());
}

TEST(Console, QuitAsksThenHaltsEveryAgent) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  auto& console = agency.app.console;

  EXPECT_EQ(Switch(agency, Mode_Enum::QUIT), Mode_Enum::QUIT);
  EXPECT_EQ(agency.out.Take(), std::string(Clear) + "Realy quit ?");
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::NONE));
  EXPECT_TRUE(agency.Agent(Mode_Enum::NONE)->Is_Suspended());

  // A plain key cancels: back to the shell, which gets the key.
  Switch(agency, Mode_Enum::NONE);
  console.Forward_Character.Call(L'x');
  // The shell was suspended by the quit request, and again as the agent left by this switch.
  EXPECT_EQ(agency.journal.Take(),
            (Events{"NONE:SUSPEND", "NONE:SUSPEND", "NONE:WAKE 0", "NONE:CHAR x"}));

  EXPECT_EQ(Switch(agency, Mode_Enum::QUIT), Mode_Enum::QUIT);
  console.Halt_All_Agents.Call();
  Events events = agency.journal.Take();
  Events halts;
  std::copy_if(events.begin(), events.end(), std::back_inserter(halts),
               [](const std::string& e) { return e.ends_with(":HALT"); });
  ASSERT_EQ(halts.size(), 21u);
  for (std::size_t m = 0; m < halts.size(); ++m)
    EXPECT_EQ(halts[m], platform::Image(static_cast<Mode_Enum>(m)) + ":HALT");
  EXPECT_THROW(console.Get_Mode.Call(), platform::Tasking_Error);
}

TEST(Console, ASecondQuitRequestWaitsForTheHalt) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();
  auto& console = agency.app.console;
  Switch(agency, Mode_Enum::QUIT);
  console.Switch_Mode.Call(Mode_Enum::QUIT);
  // Only the halt is served now; it returns once every agent has ended.
  console.Halt_All_Agents.Call();
  for (std::size_t m = 0; m < Q::Agence::Agent_Count; ++m)
    EXPECT_THROW(agency.Agent(static_cast<Mode_Enum>(m))->Suspend.Call(), platform::Tasking_Error);
  EXPECT_THROW(console.Get_Mode.Call(), platform::Tasking_Error);
}

TEST(Console, HaltClosesTheAccountingAndEndsTheOthersWhenOneHasEndedAlready) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Start_Up();  // the shell's session is open
  agency.Agent(Mode_Enum::MANAGER)->Halt.Call();
  agency.app.console.Halt_All_Agents.Call();
  // The time spent in the shell is counted before the agents go.
  using Q::Logs::log_enum;
  EXPECT_EQ(agency.app.Sessions[log_enum::NONE].Opened, Q::Logs::Never());
  EXPECT_GT(agency.app.Log_Table[log_enum::NONE].Seconds, 0.0L);
  for (Mode_Enum mode : {Mode_Enum::NONE, Mode_Enum::MONEYBOX, Mode_Enum::PROCESS})
    EXPECT_THROW(agency.Agent(mode)->Suspend.Call(), platform::Tasking_Error);
}

// An agent that lets the error of a key go back to its caller.
class Failing_Agent final : public Q::Agence::ALL_MODE {
 public:
  explicit Failing_Agent(Q::Agence::AGENCE_RECORD& agence)
      : ALL_MODE(Mode_Enum::CONTACTS, agence) {
    Start();
  }
  ~Failing_Agent() override { End_Thread(); }

 protected:
  void Body() override {
    for (bool running = true; running;) {
      try {
        platform::Select(proc)
            .Accept(Receive_Character, [](wchar_t) { throw platform::Constraint_Error("key"); })
            .Accept(Wake, [](int) {})
            .Accept(Suspend, [] {})
            .Accept(Halt, [&] { running = false; })
            .Run();
      } catch (const platform::Error&) {
      }
    }
  }
};

TEST(Console, AKeyTheAgentFailsOnEndsNeitherConsoleNorKeyLoop) {
  Agency agency;
  agency.Make_Recording_Agents();
  agency.Put_Agent(std::make_unique<Failing_Agent>(agency.app));
  agency.Start_Up();
  Switch(agency, Mode_Enum::CONTACTS);
  agency.out.Take();
  EXPECT_NO_THROW(agency.app.console.Forward_Character.Call(L'k'));
  EXPECT_EQ(agency.out.Take(), "\a");
  EXPECT_EQ(agency.app.console.Get_Mode.Call(), Mode_Enum::CONTACTS);
  // An agent that has ended drops the key the same way.
  agency.Agent(Mode_Enum::CONTACTS)->Halt.Call();
  EXPECT_NO_THROW(agency.app.console.Page_Down.Call());
  agency.out.Take();
  EXPECT_EQ(Switch(agency, Mode_Enum::NONE), Mode_Enum::NONE);
  // One bell for the suspend of the ended agent, one for its redraw in the right half.
  EXPECT_EQ(agency.out.Take(), "\a" + std::string(Clear) + "\a");
}

// An agency of 40 x 100 whose ORGANIZER and LOGS agents need 60 x 200; the others fit.
struct Small_Terminal : ::testing::Test {
  Small_Terminal() {
    agency.Make_Recording_Agents();
    for (Mode_Enum mode : {Mode_Enum::ORGANIZER, Mode_Enum::LOG})
      agency.Put_Agent(std::make_unique<agency_test::Recording_Agent>(
          mode, agency.app, agency.journal, Q::Agence::Screen_Size{60, 200}));
    agency.Start_Up();
  }
  agency_test::Screen Shown() {
    agency_test::Screen screen(40, 100);
    screen.Replay(agency.out.Peek());
    return screen;
  }
  Agency agency{40, 100};
};

TEST_F(Small_Terminal, AnAgentTooBigIsNeverWokenAndSaysWhatItNeeds) {
  EXPECT_EQ(Switch(agency, Mode_Enum::ORGANIZER), Mode_Enum::ORGANIZER);
  EXPECT_EQ(agency.journal.Take(), (Events{"NONE:SUSPEND", "ORGANIZER:SUSPEND"}));
  EXPECT_TRUE(agency.Agent(Mode_Enum::ORGANIZER)->Is_Suspended());
  agency_test::Screen screen = Shown();
  EXPECT_EQ(screen.Row(1), L"ORGANIZER needs a terminal of 60 lines and 200 columns");
  for (int line = 2; line <= 40; ++line) EXPECT_EQ(screen.Row(line), L"") << line;
}

TEST_F(Small_Terminal, KeysMeantForItRingTheBellAndReachNoAgent) {
  Switch(agency, Mode_Enum::ORGANIZER);
  agency.journal.Take();
  agency.out.Take();
  auto& console = agency.app.console;
  console.Forward_Character.Call(L'm');
  console.Forward_Character.Call(L'\n');
  console.Page_Down.Call();
  console.Line_Up.Call();
  console.End_Key.Call();
  EXPECT_EQ(agency.out.Take(), "");
  EXPECT_TRUE(agency.journal.Take().empty());
  // Switching on works as always, and the agent that fits gets its keys again.
  EXPECT_EQ(Switch(agency, Mode_Enum::NONE), Mode_Enum::NONE);
  console.Forward_Character.Call(L'q');
  // The agent left is suspended already; the switch asks again, as for any agent.
  EXPECT_EQ(agency.journal.Take(),
            (Events{"ORGANIZER:SUSPEND", "ORGANIZER:SUSPEND", "NONE:WAKE 0", "NONE:CHAR q"}));
  Switch(agency, Mode_Enum::ORGANIZER);
  console.Next_Agent.Call();  // ORGANIZER -> DIALOG with ORGANIZER on the right
  agency.journal.Take();
  console.Forward_Character.Call(L'd');
  EXPECT_EQ(agency.journal.Take(), (Events{"DIALOG:CHAR d"}));
}

TEST_F(Small_Terminal, BesideAnotherAgentItDrawsNothing) {
  Switch(agency, Mode_Enum::LOG);
  agency.journal.Take();
  agency.out.Take();
  Switch(agency, Mode_Enum::MANAGER);  // LOG is the previous agent, for the right half
  EXPECT_EQ(agency.journal.Take(), (Events{"LOG:SUSPEND", "LOG:SUSPEND", "MANAGER:WAKE 0"}));
  EXPECT_FALSE(Shown().Shows(L"LOGS needs"));
  EXPECT_TRUE(agency.Agent(Mode_Enum::LOG)->Is_Suspended());
}

// On a terminal narrower than the sentence, the line wraps at its blanks onto the rows below:
// both figures of the minimum stay whole. Rows past the terminal's last are left out.
TEST(Console, TheLineOfAnAgentTooBigWrapsOnANarrowTerminal) {
  struct Case {
    int Lines, Columns;
    Mode_Enum Mode;
    Q::Agence::Screen_Size Need;
    std::vector<std::wstring> Rows;
  };
  const Case cases[] = {
      {16, 44, Mode_Enum::ORGANIZER, {34, 232}, {L"ORGANIZER needs a terminal of 34 lines and", L"232 columns"}},
      {16, 44, Mode_Enum::MENU, {49, 164}, {L"MENU needs a terminal of 49 lines and 164", L"columns"}},
      {5, 30, Mode_Enum::ADMIN, {67, 216}, {L"WOPR needs a terminal of 67", L"lines and 216 columns"}},
      {3, 8, Mode_Enum::ORGANIZER, {34, 232}, {L"ORGANIZE", L"R needs", L"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines) + " x " + std::to_string(c.Columns));
    Agency agency(c.Lines, c.Columns);
    agency.Make_Recording_Agents();
    agency.Put_Agent(std::make_unique<agency_test::Recording_Agent>(c.Mode, agency.app,
                                                                    agency.journal, c.Need));
    agency.Start_Up();
    Switch(agency, c.Mode);
    const std::string out = agency.out.Take();
    // Nothing of the switch's trace stays: the notice starts on a cleared screen.
    agency_test::Screen screen(c.Lines, c.Columns);
    screen.Replay(out.substr(out.rfind(Clear)));
    for (int line = 1; line <= c.Lines; ++line) {
      const std::size_t i = static_cast<std::size_t>(line - 1);
      EXPECT_EQ(screen.Row(line), i < c.Rows.size() ? c.Rows[i] : L"") << line;
    }
    // No line end: nothing scrolls.
    EXPECT_EQ(out.substr(out.rfind(Clear)).find('\n'), std::string::npos);
  }
}

}  // namespace
