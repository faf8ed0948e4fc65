/*
 * Drives two plain agents by hand on one 24 x 80 agency and replays what they write, to check
 * where each window lands and how an agent behaves after its halt.
 */
#include "support/plain_agent.hpp"

#include <gtest/gtest.h>

#include "agency/agency_fixture.hpp"
#include "platform/tasking.hpp"

namespace {

using Q::Mode_Enum;
using agency_test::Agency;
using agency_test::Screen;

TEST(Plain_Agent, WakeDrawsAWindowTitledWithItsModeOnEitherHalf) {
  Agency agency(24, 80);
  // The shell's layout wakes at entry 4 and halts at entry 2.
  auto shell = test_support::Make_Plain_Agent(Mode_Enum::NONE, agency.app);
  auto bank = test_support::Make_Plain_Agent(Mode_Enum::BANK, agency.app);
  shell->Call_Entry(4, 0);
  Screen full(24, 80);
  full.Replay(agency.out.Take());
  // Find counts from 0: (80 - 4) / 2 = 38 centres the title. BANK at offset 40 gets 40 + (40 - 4)
  // / 2 = 58.
  EXPECT_EQ(full.Row(2).find(L"NONE"), 38u);
  EXPECT_EQ(full.Row(24).size(), 80u);
  bank->Wake.Call(40);
  Screen right(24, 80);
  right.Replay(agency.out.Take());
  EXPECT_EQ(right.Row(2).find(L"BANK"), 58u);
  EXPECT_EQ(right.Row(24).find(L"+"), 40u);

  bank->Page_Down.Call();
  bank->Receive_Character.Call(L'z');
  EXPECT_EQ(agency.out.Take(), "");
  shell->Call_Entry(2);
  EXPECT_THROW(shell->Call_Entry(4, 0), platform::Tasking_Error);
}

}  // namespace
