// Every real agent against the terminal's size: woken on a terminal of its own stated minimum
// it draws whole (no bell, nothing outside); on a smaller one the console shows its line.
// Woken as the current agent, from the shell, as a function key does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <vector>
#include <filesystem>
#include <string>
#include <thread>

#include "agency/agency_fixture.hpp"
#include "agents/q-agence-agents.hpp"
#include "e2e/screen_bounds.hpp"

namespace {

using Q::Mode_Enum;

// The greeting agents write their lines where the cursor is, positioning nothing.
bool Greeting(Mode_Enum mode) { return mode == Mode_Enum::AGENT || mode == Mode_Enum::PROCESS; }

// The money agents draw their own notice below their size and are not held back by the
// console: what they draw on a small terminal is theirs.
bool Own_Small_Behaviour(Mode_Enum mode) {
  return mode == Mode_Enum::MONEYBOX || mode == Mode_Enum::ACTIVITY || mode == Mode_Enum::STOCKS ||
         mode == Mode_Enum::TERMINATOR;
}

struct Scratch {
  Scratch() {
    folder = std::filesystem::temp_directory_path() /
             ("pelora-sizes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "home");
  }
  ~Scratch() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// Wakes each agent in turn on a terminal of lines x columns (as F-keys do, from the shell) and
// `check` sees the mode and what the agent drew.
template <class Check>
void Wake_Every_Agent(int lines, int columns, Check check) {
  Scratch scratch;
  Q::Agence::Cpu::Cpu_Task cpu((scratch.folder / "home").string());
  {
    agency_test::Agency agency(lines, columns);
    auto agents = Q::Agence::Create_Agents(agency.app, cpu, scratch.folder);
    auto& console = agency.app.console;
    console.Init_All_Agents.Call();
    console.Switch_Mode.Call(Mode_Enum::NONE);
    console.Get_Mode.Call();
    for (std::size_t m = 1; m < Q::Agence::Agent_Count; ++m) {
      const auto mode = static_cast<Mode_Enum>(m);
      agency.out.Take();
      console.Switch_Mode.Call(mode);
      console.Get_Mode.Call();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a clock's first tick
      check(mode, agency.out.Take());
      console.Switch_Mode.Call(Mode_Enum::NONE);
      console.Get_Mode.Call();
    }
    console.Halt_All_Agents.Call();
  }
  cpu.Halt.Call();
}

TEST(Agent_Sizes, EveryAgentDrawsWholeOnTheDefaultTerminal) {
  Wake_Every_Agent(67, 240, [](Mode_Enum mode, const std::string& out) {
    const auto report = screen_test::Check_Bounds(out, 67, 240);
    EXPECT_EQ(report.Bells, 0) << platform::Image(mode);
    EXPECT_EQ(report.First_Fault, "") << platform::Image(mode);
  });
}

// 40 x 100: the agents that fit draw inside it; the others leave only their line.
TEST(Agent_Sizes, OnASmallTerminalEachAgentDrawsInsideOrSaysWhatItNeeds) {
  int shown_lines = 0;
  Wake_Every_Agent(40, 100, [&](Mode_Enum mode, const std::string& out) {
    if (Own_Small_Behaviour(mode)) return;
    const auto report = screen_test::Check_Bounds(out, 40, 100);
    EXPECT_EQ(report.First_Fault, "") << platform::Image(mode);
    const bool told = out.find(Q::Agence::Agent_Name(mode) + " needs a terminal of ") !=
                          std::string::npos &&
                      out.find("; this one is 40 x 100") != std::string::npos;
    if (told) ++shown_lines;
  });
  EXPECT_GT(shown_lines, 0);
}

// The stated minimum is enough: each agent, on a terminal of exactly its own minimum (at least
// the 20 x 24 that the shell uses), draws whole.
TEST(Agent_Sizes, EachAgentDrawsWholeOnATerminalOfItsMinimum) {
  std::map<std::pair<int, int>, std::vector<Mode_Enum>> by_size;
  {
    Scratch scratch;
    Q::Agence::Cpu::Cpu_Task cpu((scratch.folder / "home").string());
    {
      agency_test::Agency agency(67, 240);
      auto agents = Q::Agence::Create_Agents(agency.app, cpu, scratch.folder);
      for (const auto& agent : agents) {
        const auto need = agent->Minimum_Size();
        by_size[{std::max(need.Lines, 20), std::max(need.Columns, 24)}].push_back(agent->Mode);
      }
    }
    cpu.Halt.Call();
  }
  for (const auto& [size, modes] : by_size) {
    Wake_Every_Agent(size.first, size.second, [&](Mode_Enum mode, const std::string& out) {
      if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return;
      if (Own_Small_Behaviour(mode) || Greeting(mode)) return;
      const auto report = screen_test::Check_Bounds(out, size.first, size.second);
      const std::string what = platform::Image(mode) + " at " + std::to_string(size.first) +
                               " x " + std::to_string(size.second);
      EXPECT_EQ(report.First_Fault, "") << what;
      EXPECT_EQ(report.Bells, 0) << what;
      EXPECT_EQ(out.find("; this one is "), std::string::npos) << what;
    });
  }
}

}  // namespace
