// Every real agent against the terminal's size: woken on a terminal of its own stated minimum
// it draws whole and shows its data (no bell, nothing outside); on a smaller one it shows the
// line that says what it needs, and the README's table gives the same figures.
// Woken as the current agent, from the shell, as a function key does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "agency/q-agence-helpers.hpp"
#include "agents/organizer/planning_test_support.hpp"
#include "agents/q-agence-agents.hpp"
#include "e2e/screen_bounds.hpp"
#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "model/q-engine-navigator.hpp"
#include "model/q-engine.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

using Q::Mode_Enum;
using Q::Agence::Screen_Size;
namespace fs = std::filesystem;

// The greeting agents write their lines where the cursor is, positioning nothing.
bool Greeting(Mode_Enum mode) { return mode == Mode_Enum::AGENT || mode == Mode_Enum::PROCESS; }

struct Scratch {
  Scratch() {
    folder = fs::temp_directory_path() / ("pelora-sizes-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
  }
  ~Scratch() {
    Q::Balance::Reset();
    Nimb::Stocks_Manager::Reset();
    fs::remove_all(folder);
  }
  fs::path folder;
};

// What the agents show, put into the agency and its folder before they wake: an organizer
// tree with an event to come, a contact and a book; a person tree; two element trees; a bank
// line; a balance and a stock; the dialog's glossary; the workstation's data sets; a project.
void Give_Data(Q::Agence::AGENCE_RECORD& app, const fs::path& folder) {
  using namespace planning_test;
  Universe(app.Organizer_Navigator);
  Add(app.Organizer_Navigator,
      Dated(L"Dentist", At("2099-05-04 10:00:00"), std::chrono::hours(1)));
  Add(app.Organizer_Navigator, Contact(L"Annabel", 1));
  Add(app.Organizer_Navigator, Book(L"Dune"));
  Add(app.Person_Navigator, Make<Q::Classes::UNIVERSE_CLASS>(L"Family"));
  Q::Engine::Add_Element(app.Engine_Navigator,
                         Q::Engine::New_Element_From_Form(L"Plant", L"plant", 1, Q::Element_Enum::PROGRAM));
  Q::Engine::Add_Element(app.Master_Navigator,
                         Q::Engine::New_Element_From_Form(L"Works", L"works", 1, Q::Element_Enum::PROGRAM));

  Q::Accounts_Manager::OPERATION_RECORD rent;
  rent.LABEL = L"Rent of May";
  rent.SUM = 125.0f;
  app.Bank_Lines.Append(rent);
  app.Bank_Total = 125.0f;

  Q::Balance::Reset();
  Nimb::Stocks_Manager::Reset();
  Q::Balance::Set_Folder(folder);
  {
    Q::Balance::Money_Guard money;
    Q::Balance::Balance.Available = Q::Accountant::Amount::Value("4321.50");
    Q::Balance::Write_Balance();
    Nimb::Stock::STOCK_RECORD widget;
    widget.Number = 1;
    widget.Name = Nimb::Stock::Name_Field(L"Widget");
    widget.Quantity = 3.0f;
    Nimb::Stocks_Manager::Add_Stock(Nimb::Stocks_Manager::Soft_Stocks(), widget);
  }
  app.Initialized = true;

  fs::create_directories(folder / "data" / "sets");
  platform::Save_File(folder / "data" / "glossary.txt", "alpha\nbravo\n");
  platform::Save_File(folder / "data" / "samples_set.txt", "alpha bravo.\nbravo alpha.\n");
  platform::Save_File(folder / "data" / "sets" / "content.txt", "Books\n2.5\n");
  platform::Save_File(folder / "data" / "sets" / "event.txt", "Dentist\n2024-05-02 08:30:00\n90\n");
  platform::Save_File(folder / "data" / "sets" / "job.txt", "Sweep\n");

  const fs::path project = folder / "Foo-1.2.3a";
  fs::create_directories(project);
  platform::Save_File(project / "Versions.lst", "1.2.3a\n");
  platform::Save_File(project / "Project.lst", "Foo\nA test project\ncore\n");
  platform::Save_File(project / "Copyright", "Copyright (C) the tester\n");
  platform::Save_File(folder / "Projects.lst", "Foo-1.2.3a  3.60000000000000000E+03\n");
  Q::Projects_Manager::Load_Projects(app.Projects, folder / "Projects.lst", folder,
                                     [](std::string_view) {});
}

// What each agent shows of its data on a terminal where it fits: texts that must all be on
// the screen, each one of its alternatives ("a|b").
const std::map<Mode_Enum, std::vector<std::wstring>>& Data_Shown() {
  static const std::map<Mode_Enum, std::vector<std::wstring>> shown = {
      {Mode_Enum::ORGANIZER, {L"Home# ", L"Total  =  1 EVENT"}},
      {Mode_Enum::DIALOG, {L"alpha"}},
      {Mode_Enum::PLANNING, {L"Name : Dentist", L"Date : 2099-05-04 10:00:00"}},
      {Mode_Enum::MANAGER, {L"Project Name : Foo"}},
      {Mode_Enum::MONEYBOX, {L"Capital :  4321.50"}},
      {Mode_Enum::ACTIVITY, {L"Capital :  4321.50"}},
      {Mode_Enum::STOCKS, {L"Widget", L"3.00000E+00"}},
      {Mode_Enum::BANK, {L"Rent of May", L"Total :  1.25000E+02"}},
      {Mode_Enum::LOG, {L"ORGANIZER     :  0.00", L"BANK          :  0.00", L"Total"}},
      {Mode_Enum::MENU, {L"Main menu", L"Projects menu"}},
      {Mode_Enum::CONTACTS, {L"Name : Annabel", L"Born : 1990-05-04 00:00:00"}},
      {Mode_Enum::LIBRARY, {L"Library menu", L"LIST"}},
      {Mode_Enum::NAVIGATION, {L"Works# "}},
      {Mode_Enum::ENGINEER, {L"Plant# "}},
      {Mode_Enum::AGENT, {L"Computer"}},
      {Mode_Enum::ADMIN, {L"W. O. P. R. menu", L"Administration"}},
      {Mode_Enum::TERMINATOR, {L"Workstation", L"Content : Books|Job : Sweep|Dentist"}},
      {Mode_Enum::JOSHUA, {L"|-\\-"}},
      {Mode_Enum::ENTREPRISE, {L"Family# "}},
      {Mode_Enum::PROCESS, {L"World"}},
  };
  return shown;
}

bool Shows_Data(Mode_Enum mode, const std::function<bool(const std::wstring&)>& shows) {
  for (const auto& texts : Data_Shown().at(mode)) {
    bool any = false;
    for (std::size_t from = 0; from <= texts.size() && !any;) {
      const std::size_t bar = std::min(texts.find(L'|', from), texts.size());
      any = shows(texts.substr(from, bar - from));
      from = bar + 1;
    }
    if (!any) return false;
  }
  return true;
}

// Wakes each agent in turn (those of `only`, or all) on a terminal of lines x columns (as
// F-keys do, from the shell), with the data of Give_Data, and `check` sees the mode and what
// the agent drew. With `for_data`, each agent is given until its data is drawn (at most 10 s);
// otherwise its first clock tick.
template <class Check>
void Wake_Every_Agent(int lines, int columns, Check check, const std::vector<Mode_Enum>& only = {},
                      bool for_data = false) {
  Scratch scratch;
  Q::Agence::Cpu::Cpu_Task cpu((scratch.folder / "home").string());
  {
    agency_test::Agency agency(lines, columns);
    Give_Data(agency.app, scratch.folder);
    auto agents = Q::Agence::Create_Agents(agency.app, cpu, scratch.folder);
    auto& console = agency.app.console;
    console.Init_All_Agents.Call();
    console.Switch_Mode.Call(Mode_Enum::NONE);
    console.Get_Mode.Call();
    for (std::size_t m = 1; m < Q::Agence::Agent_Count; ++m) {
      const auto mode = static_cast<Mode_Enum>(m);
      if (!only.empty() && std::find(only.begin(), only.end(), mode) == only.end()) continue;
      agency.out.Take();
      console.Switch_Mode.Call(mode);
      console.Get_Mode.Call();
      if (for_data) {
        agency.out.Wait_For(
            [&](const std::string& bytes) {
              return Shows_Data(mode, [&](const std::wstring& text) {
                return bytes.find(platform::To_UTF8(text)) != std::string::npos;
              });
            },
            std::chrono::seconds(60));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a clock's first tick
      }
      // From the switch's clear on: the shell's prompt, still ticking before it, is not the
      // agent's.
      const std::string out = agency.out.Take();
      const std::size_t clear = out.find("\x1b[;H\x1b[2J");
      check(mode, clear == std::string::npos ? out : out.substr(clear));
      console.Switch_Mode.Call(Mode_Enum::NONE);
      console.Get_Mode.Call();
    }
    console.Halt_All_Agents.Call();
  }
  cpu.Halt.Call();
}

// The figures of the notices in `out` ("<name> needs a terminal of L lines and C columns",
// each right after the screen is cleared), by agent name.
std::map<std::string, Screen_Size> Notices_In(const std::string& out) {
  static const std::regex notice(
      "\x1b\\[2J([A-Z]+) needs a terminal of ([0-9]+) lines and ([0-9]+) columns");
  std::map<std::string, Screen_Size> found;
  for (std::sregex_iterator i(out.begin(), out.end(), notice), end; i != end; ++i)
    found[(*i)[1]] = {std::stoi((*i)[2]), std::stoi((*i)[3])};
  return found;
}

// Each agent's stated minimum, as its notice gives it: woken on a terminal of 6 x 80, smaller
// than every agent's screens but for the shell's, COMPUTER's and WORLD's (1 x 1, which have no
// notice) and wide enough for every notice whole.
std::map<Mode_Enum, Screen_Size> Stated_Minimums() {
  std::map<Mode_Enum, Screen_Size> stated;
  stated[Mode_Enum::NONE] = {};
  Wake_Every_Agent(6, 80, [&](Mode_Enum mode, const std::string& out) {
    const auto notices = Notices_In(out);
    const auto mine = notices.find(Q::Agence::Agent_Name(mode));
    stated[mode] = mine != notices.end() ? mine->second : Screen_Size{};
    EXPECT_LE(notices.size(), 1u) << platform::Image(mode);
  });
  return stated;
}

TEST(Agent_Sizes, EveryAgentDrawsWholeOnTheDefaultTerminal) {
  Wake_Every_Agent(67, 240, [](Mode_Enum mode, const std::string& out) {
    const auto report = screen_test::Check_Bounds(out, 67, 240);
    EXPECT_EQ(report.Bells, 0) << platform::Image(mode);
    EXPECT_EQ(report.First_Fault, "") << platform::Image(mode);
  });
}

// 40 x 100: the agents that fit draw inside it; the others leave only their line, alone on
// the cleared screen.
TEST(Agent_Sizes, OnASmallTerminalEachAgentDrawsInsideOrSaysWhatItNeeds) {
  int shown_lines = 0;
  Wake_Every_Agent(40, 100, [&](Mode_Enum mode, const std::string& out) {
    const auto report = screen_test::Check_Bounds(out, 40, 100);
    EXPECT_EQ(report.First_Fault, "") << platform::Image(mode);
    if (Notices_In(out).count(Q::Agence::Agent_Name(mode)) == 0) return;
    ++shown_lines;
    agency_test::Screen screen(40, 100);
    screen.Replay(out);
    EXPECT_TRUE(platform::To_UTF8(screen.Row(1)).starts_with(Q::Agence::Agent_Name(mode) +
                                                             " needs a terminal of "))
        << platform::Image(mode);
    for (int line = 2; line <= 40; ++line) EXPECT_EQ(screen.Row(line), L"") << line;
  });
  EXPECT_GT(shown_lines, 0);
}

// On a terminal narrower than the notice, it wraps onto the rows below, whoever draws it: both
// figures whole, nothing drawn beyond the terminal.
TEST(Agent_Sizes, ANoticeWrapsOnANarrowTerminal) {
  const auto stated = Stated_Minimums();
  Wake_Every_Agent(6, 30, [&](Mode_Enum mode, const std::string& out) {
    const auto report = screen_test::Check_Bounds(out, 6, 30);
    EXPECT_EQ(report.First_Fault, "") << platform::Image(mode);
    if (Greeting(mode)) return;
    agency_test::Screen screen(6, 30);
    screen.Replay(out);
    std::string joined;
    for (int line = 1; line <= 6; ++line) {
      const std::string row = platform::To_UTF8(screen.Row(line));
      if (row.empty()) continue;
      joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(joined, Q::Agence::Helpers::Too_Small_Text(Q::Agence::Agent_Name(mode),
                                                          stated.at(mode)))
        << platform::Image(mode);
  });
}

// The stated minimum is enough: each agent, on a terminal of exactly its own minimum (as its
// notice gives it), draws whole and shows its data.
TEST(Agent_Sizes, EachAgentShowsItsDataOnATerminalOfItsMinimum) {
  std::map<std::pair<int, int>, std::vector<Mode_Enum>> by_size;
  for (const auto& [mode, need] : Stated_Minimums()) {
    if (mode == Mode_Enum::NONE) continue;
    // The shell, woken between the agents, needs room for its prompt line.
    by_size[{std::max(need.Lines, 2), std::max(need.Columns, 24)}].push_back(mode);
  }
  for (const auto& entry : by_size) {
    const auto size = entry.first;
    const auto& modes = entry.second;
    Wake_Every_Agent(
        size.first, size.second,
        [&](Mode_Enum mode, const std::string& out) {
          const std::string what = platform::Image(mode) + " at " + std::to_string(size.first) +
                                   " x " + std::to_string(size.second);
          const auto report = screen_test::Check_Bounds(out, size.first, size.second);
          if (!Greeting(mode)) {
            EXPECT_EQ(report.First_Fault, "") << what;
          }
          EXPECT_EQ(report.Bells, 0) << what;
          EXPECT_TRUE(Notices_In(out).empty()) << what;
          agency_test::Screen screen(size.first, size.second);
          screen.Replay(out);
          if (!Shows_Data(mode, [&](const std::wstring& text) { return screen.Shows(text); })) {
            std::string rows;
            for (int line = 1; line <= size.first; ++line)
              rows += platform::To_UTF8(screen.Row(line)) + "\n";
            ADD_FAILURE() << what << " does not show its data:\n" << rows;
          }
        },
        modes, true);
  }
}

// The README's table of sizes lists the 21 agents with the figures their notices give.
TEST(Agent_Sizes, TheReadmeTableGivesEachAgentsStatedMinimum) {
  std::ifstream readme(PELORA_README);
  ASSERT_TRUE(readme) << PELORA_README;
  static const std::regex row(R"(^\| ([A-Z]+)[^|]*\| ([0-9]+) x ([0-9]+) \|$)");
  std::map<std::string, std::pair<int, int>> table;
  std::string line;
  while (std::getline(readme, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    const bool first = table.emplace(match[1], std::pair{std::stoi(match[2]), std::stoi(match[3])}).second;
    EXPECT_TRUE(first) << "listed twice: " << match[1];
  }
  EXPECT_EQ(table.size(), Q::Agence::Agent_Count);
  for (const auto& [mode, need] : Stated_Minimums()) {
    const std::string name = Q::Agence::Agent_Name(mode);
    ASSERT_TRUE(table.count(name)) << name << " has no row";
    EXPECT_EQ(table.at(name), (std::pair{need.Lines, need.Columns})) << name;
  }
}

}  // namespace
