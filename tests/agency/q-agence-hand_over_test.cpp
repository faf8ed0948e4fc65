// The console's hand-over: an agent that makes another agent current itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agency/q-agence-console.hpp"
#include "agency_fixture.hpp"
#include "platform/errors.hpp"

namespace {

using Q::Mode_Enum;

// A PLANNING agent that hands over to `next` on a line feed or a page down, and journals the
// entries it serves as the recording agents do.
class Handing_Agent final : public Q::Agence::ALL_MODE {
 public:
  Handing_Agent(Q::Agence::AGENCE_RECORD& agence, agency_test::Journal& journal, Mode_Enum next)
      : ALL_MODE(Mode_Enum::PLANNING, agence), journal_(journal), next_(next) {
    // The initialiser list has set journal_ and next_ before this call, so a hook that runs once
    // the agent has started finds both ready.
    Start();
  }
  // The thread has to end here rather than in the base class: after this body journal_ and next_
  // are gone and the overrides no longer apply.
  ~Handing_Agent() override { End_Thread(); }

 protected:
  void On_Wake(int offset, bool) override { journal_.Add("PLANNING:WAKE " + std::to_string(offset)); }
  void On_Suspend(bool) override { journal_.Add("PLANNING:SUSPEND"); }
  void On_Character(wchar_t c) override {
    if (c == L'\n') Hand();
  }
  void On_Key(Q::Agence::Action_Enum action) override {
    if (action == Q::Agence::Action_Enum::PAGE_DOWN) Hand();
  }

 private:
  // The entry is written once Hand_Over has returned. The tests see it ahead of PLANNING:SUSPEND,
  // so the change of agent waits until the hook is over. If Hand_Over throws, no entry is written
  // at all.
  void Hand() {
    Agence->console.Hand_Over(*this, next_);
    journal_.Add("PLANNING:HANDED");
  }
  agency_test::Journal& journal_;
  Mode_Enum next_;
};

struct Hand_Over : ::testing::Test {
  void Start(Mode_Enum next) {
    agency.Make_Recording_Agents();
    auto agent = std::make_unique<Handing_Agent>(agency.app, agency.journal, next);
    // The plain pointer is taken before the move empties `agent`. The agency holds the agent from
    // then on, so `handing` is good only while `agency` lives.
    handing = agent.get();
    agency.Put_Agent(std::move(agent));
    agency.Start_Up();
    agency.app.console.Switch_Mode.Call(Mode_Enum::PLANNING);
    // The answer is dropped; the call makes the console serve one more request after the switch,
    // before the journal and the output are emptied.
    agency.app.console.Get_Mode.Call();
    agency.journal.Take();
    agency.out.Take();
  }
  agency_test::Agency agency;
  Handing_Agent* handing = nullptr;
};

TEST_F(Hand_Over, CallerIsSuspendedAndNextWokenBeforeTheKeyReturns) {
  Start(Mode_Enum::MANAGER);
  agency.app.console.Forward_Character.Call(L'\n');
  EXPECT_EQ(agency.journal.Take(),
            (std::vector<std::string>{"PLANNING:HANDED", "PLANNING:SUSPEND", "MANAGER:WAKE 0"}));
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::MANAGER));
  EXPECT_EQ(agency.app.Previous_Agent, handing);
  EXPECT_EQ(agency.app.Mode, Mode_Enum::MANAGER);
  EXPECT_TRUE(handing->Is_Suspended());
  // No switch line, no log session, no cleared screen: the new agent draws its own.
  EXPECT_EQ(agency.out.Take(), "");
  // The next character shows where input goes now: MANAGER journals it and PLANNING does not.
  agency.app.console.Forward_Character.Call(L'z');
  EXPECT_EQ(agency.journal.Take(), (std::vector<std::string>{"MANAGER:CHAR z"}));
}

TEST_F(Hand_Over, FromAForwardedPagingKeyToo) {
  Start(Mode_Enum::BANK);
  // This route reaches Hand through On_Key and PAGE_DOWN instead of On_Character, and must give
  // the same order of entries.
  agency.app.console.Page_Down.Call();
  EXPECT_EQ(agency.journal.Take(),
            (std::vector<std::string>{"PLANNING:HANDED", "PLANNING:SUSPEND", "BANK:WAKE 0"}));
  EXPECT_EQ(agency.app.console.Get_Mode.Call(), Mode_Enum::BANK);
}

TEST_F(Hand_Over, ToNoAgentChangesNothing) {
  Start(Mode_Enum::AUTH);
  // Hand_Over throws inside On_Character, but the exception does not reach this caller. The only
  // trace is the bell, and PLANNING stays current and awake.
  agency.app.console.Forward_Character.Call(L'\n');
  EXPECT_TRUE(agency.journal.Take().empty());  // the hook failed before journalling
  EXPECT_EQ(agency.app.Current_Agent, handing);
  EXPECT_EQ(agency.app.Mode, Mode_Enum::PLANNING);
  EXPECT_FALSE(handing->Is_Suspended());
  EXPECT_EQ(agency.out.Take(), "\a");
}

TEST_F(Hand_Over, OnlyTheCurrentAgentMayHandOver) {
  Start(Mode_Enum::MANAGER);
  auto* bank = agency.Agent(Mode_Enum::BANK);
  EXPECT_THROW(agency.app.console.Hand_Over(*bank, Mode_Enum::LOG), platform::Constraint_Error);
  EXPECT_EQ(agency.app.Current_Agent, handing);
  // PLANNING ignores 'q', so an entry here could only come from the refused request having been
  // kept.
  agency.app.console.Forward_Character.Call(L'q');  // no hand-over pending
  EXPECT_TRUE(agency.journal.Take().empty());
}

// Handed to an agent that needs a bigger terminal: that agent stays suspended and the screen
// says why; the keys after it ring the bell.
TEST(Hand_Over_Small, ToAnAgentTooBigLeavesItsLineAndNoAgentAwake) {
  // The terminal has 40 lines and 100 columns, while MANAGER below asks for 50 and 240, so it
  // falls short both ways.
  agency_test::Agency agency(40, 100);
  agency.Make_Recording_Agents();
  agency.Put_Agent(std::make_unique<agency_test::Recording_Agent>(
      Mode_Enum::MANAGER, agency.app, agency.journal, Q::Agence::Screen_Size{50, 240}));
  agency.Put_Agent(std::make_unique<Handing_Agent>(agency.app, agency.journal, Mode_Enum::MANAGER));
  agency.Start_Up();
  agency.app.console.Switch_Mode.Call(Mode_Enum::PLANNING);
  agency.app.console.Get_Mode.Call();
  agency.journal.Take();
  agency.out.Take();
  agency.app.console.Forward_Character.Call(L'\n');
  EXPECT_EQ(agency.journal.Take(), (std::vector<std::string>{"PLANNING:HANDED", "PLANNING:SUSPEND",
                                                             "MANAGER:SUSPEND"}));
  // The mode does move to MANAGER although that agent never woke, so Mode alone does not tell
  // whether an agent is awake.
  EXPECT_EQ(agency.app.console.Get_Mode.Call(), Mode_Enum::MANAGER);
  agency_test::Screen screen(40, 100);
  screen.Replay(agency.out.Take());
  EXPECT_EQ(screen.Row(1), L"MANAGER needs a terminal of 50 lines and 240 columns");
  agency.app.console.Forward_Character.Call(L'z');
  EXPECT_TRUE(agency.journal.Take().empty());
  EXPECT_EQ(agency.out.Take(), "\a");
}

}  // namespace
