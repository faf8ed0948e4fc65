/*
 * Runs the two greeting agents through wake, suspend and halt and compares their exact output. The
 * greeting takes its name from the USER variable, which is process-wide, so the test sets it
 * before making an agent and removes it after the last one is gone.
 */
#include "agency/q-agence-computer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "agency/agency_fixture.hpp"
#include "platform/tasking.hpp"

namespace {

using agency_test::Agency;

TEST(Greeting_Agents, NameOnEveryWakeGreetingAfterASuspension) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<Q::Agence::ALL_MODE>(Q::Agence::AGENCE_RECORD&)> make;
  };
  const Case cases[] = {
      {"Computer", [](auto& a) { return std::make_unique<Q::Agence::Computer::COMPUTER_RECORD>(a); }},
      {"World", [](auto& a) { return std::make_unique<Q::Agence::Computer::WORLD_RECORD>(a); }},
  };
  ::setenv("USER", "alice", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Agency agency;
    // Declared after the agency, so it is destroyed first, while the record it was given still
    // exists.
    auto agent = c.make(agency.app);
    agent->Wake.Call(0);  // running: the name only
    EXPECT_EQ(agency.out.Take(), c.name + "\n");
    agent->Suspend.Call();
    // Suspending twice must be accepted and still yield a single greeting at the next wake.
    agent->Suspend.Call();
    agent->Wake.Call(120);
    EXPECT_EQ(agency.out.Take(), c.name + "\nGreetings alice!\n");
    // Keys change nothing.
    agent->Receive_Character.Call(L'a');
    for (int number : {5, 6, 7, 8, 11, 12}) agent->Call_Entry(number);
    EXPECT_EQ(agency.out.Take(), "");
    agent->Halt.Call();
    EXPECT_THROW(agent->Wake.Call(0), platform::Tasking_Error);
  }
  ::unsetenv("USER");
  // With USER unset the name is empty, but the blank and the exclamation mark stay.
  EXPECT_EQ(Q::Agence::Computer::Greeting_Line(), "Greetings !");
}

TEST(Greeting_Agents, HaltEndsTheSuspendedAgentSilently) {
  Agency agency;
  Q::Agence::Computer::COMPUTER_RECORD agent(agency.app);
  agent.Suspend.Call();
  agent.Halt.Call();
  EXPECT_THROW(agent.Wake.Call(0), platform::Tasking_Error);
  EXPECT_EQ(agency.out.Take(), "");
}

}  // namespace
