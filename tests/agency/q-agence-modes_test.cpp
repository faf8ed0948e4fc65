#include "agency/q-agence-modes.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "agency/agency_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/tasking.hpp"

namespace {

using Q::Mode_Enum;
using Q::Agence::Action_Enum;
using Q::Agence::Entry_Count;
using Q::Agence::Entry_Number;
using agency_test::Agency;
using agency_test::Recording_Agent;

TEST(Agent_Layout, EntryNumbersFollowEachModesLayout) {
  // character, wake, suspend, page down, page up, line up, line down, home, end, halt
  using Numbers = std::array<int, 10>;
  const Numbers Short = {1, 2, 3, 4, 5, 6, 7, 10, 11, 14};
  const Numbers Long = {1, 2, 3, 5, 6, 7, 8, 11, 12, 16};
  const Numbers Money = {1, 2, 3, 5, 6, 7, 8, 11, 12, 17};
  const Numbers Manager = {1, 2, 3, 5, 6, 7, 8, 13, 14, 17};
  const Numbers Shell = {1, 4, 3, 7, 6, 8, 9, 14, 15, 2};
  struct Case {
    Mode_Enum mode;
    int entries;
    Numbers numbers;
  };
  const Case cases[] = {
      {Mode_Enum::NONE, 17, Shell},        {Mode_Enum::ORGANIZER, 14, Short},
      {Mode_Enum::DIALOG, 17, Short},      {Mode_Enum::PLANNING, 14, Short},
      {Mode_Enum::MANAGER, 17, Manager},   {Mode_Enum::MONEYBOX, 17, Money},
      {Mode_Enum::ACTIVITY, 16, Long},     {Mode_Enum::STOCKS, 17, Money},
      {Mode_Enum::BANK, 14, Short},        {Mode_Enum::LOG, 14, Short},
      {Mode_Enum::MENU, 14, Short},        {Mode_Enum::CONTACTS, 14, Short},
      {Mode_Enum::LIBRARY, 16, Long},      {Mode_Enum::NAVIGATION, 16, Long},
      {Mode_Enum::ENGINEER, 16, Long},     {Mode_Enum::AGENT, 16, Long},
      {Mode_Enum::ADMIN, 16, Long},        {Mode_Enum::TERMINATOR, 17, Short},
      {Mode_Enum::JOSHUA, 17, Short},      {Mode_Enum::ENTREPRISE, 16, Long},
      {Mode_Enum::PROCESS, 16, Long},
  };
  static_assert(std::size(cases) == Q::Agence::Agent_Count);
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Image(c.mode));
    EXPECT_EQ(Entry_Count(c.mode), c.entries);
    for (int a = 0; a < 10; ++a) {
      auto action = static_cast<Action_Enum>(a);
      EXPECT_EQ(Entry_Number(c.mode, action), c.numbers[static_cast<std::size_t>(a)])
          << platform::Image(action);
      EXPECT_EQ(Q::Agence::Action_At(c.mode, c.numbers[static_cast<std::size_t>(a)]), action);
    }
  }
  // Numbers the layout leaves to the agent, and modes without an agent.
  EXPECT_EQ(Q::Agence::Action_At(Mode_Enum::NONE, 5), std::nullopt);
  EXPECT_EQ(Q::Agence::Action_At(Mode_Enum::MANAGER, 4), std::nullopt);
  EXPECT_THROW(Q::Agence::Action_At(Mode_Enum::LOG, 15), platform::Constraint_Error);
  EXPECT_THROW(Entry_Count(Mode_Enum::AUTH), platform::Constraint_Error);
  EXPECT_THROW(Entry_Number(Mode_Enum::QUIT, Action_Enum::WAKE), platform::Constraint_Error);
}

TEST(Agent_Protocol, CallsByNumberReachTheNamedEntriesOfTheLayout) {
  Agency agency;
  Recording_Agent shell(Mode_Enum::NONE, agency.app, agency.journal);
  Recording_Agent manager(Mode_Enum::MANAGER, agency.app, agency.journal);
  shell.Call_Entry(7);           // page down of the shell layout
  shell.Call_Entry(4, 0);        // its wake
  shell.Call_Entry(5);           // one of its own
  manager.Call_Entry(13);        // home of the manager layout
  manager.Call_Entry(1, L'x');
  EXPECT_EQ(agency.journal.Take(),
            (std::vector<std::string>{"NONE:PAGE_DOWN", "NONE:WAKE 0", "NONE:OWN 5",
                                      "MANAGER:HOME", "MANAGER:CHAR x"}));
  EXPECT_THROW(shell.Call_Entry(2, 0), platform::Constraint_Error);  // 2 is the shell's halt
  EXPECT_THROW(manager.Call_Entry(2, L'x'), platform::Constraint_Error);
  EXPECT_THROW(manager.Own(5), platform::Constraint_Error);
}

TEST(Agent_Protocol, SuspendedAgentServesOnlyHaltSuspendAndWake) {
  Agency agency;
  Recording_Agent agent(Mode_Enum::ORGANIZER, agency.app, agency.journal);
  agent.Suspend.Call();
  agent.Suspend.Call();  // accepted at once, still suspended
  EXPECT_TRUE(agent.Is_Suspended());

  // A page key while suspended waits in its queue and is served right after the next wake.
  std::thread pager([&] { agent.Page_Down.Call(); });
  while (agent.Page_Down.Count() == 0) std::this_thread::yield();
  EXPECT_EQ(agency.journal.Take(), (std::vector<std::string>{"ORGANIZER:SUSPEND",
                                                             "ORGANIZER:SUSPEND"}));
  agent.Wake.Call(0);
  pager.join();
  EXPECT_FALSE(agent.Is_Suspended());
  EXPECT_EQ(agency.journal.Take(),
            (std::vector<std::string>{"ORGANIZER:WAKE 0", "ORGANIZER:PAGE_DOWN"}));

  agent.Suspend.Call();
  agent.Halt.Call();  // ends from the Suspended state too
  EXPECT_THROW(agent.Page_Up.Call(), platform::Tasking_Error);
}

TEST(Agent_Protocol, ErrorsStayInTheAgent) {
  Agency agency;
  Recording_Agent agent(Mode_Enum::LOG, agency.app, agency.journal);
  // A wake offset outside 0 .. 319 is refused to the caller; the agent goes on.
  for (int offset : {-1, 320}) EXPECT_THROW(agent.Wake.Call(offset), platform::Constraint_Error);
  // A key whose handling fails rings the bell and is not passed back.
  EXPECT_NO_THROW(agent.Receive_Character.Call(L'!'));
  EXPECT_EQ(agency.out.Take(), "\a");
  agent.Receive_Character.Call(L'a');
  agent.Wake.Call(319);
  EXPECT_EQ(agency.journal.Take(), (std::vector<std::string>{"LOG:CHAR a", "LOG:WAKE 319"}));
}

}  // namespace
