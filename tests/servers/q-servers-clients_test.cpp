#include "servers/q-servers-clients.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>
#include <unistd.h>

#include "lib/q/q-versions.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"
#include "servers/q-servers-orders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Q::Servers::Clients;

TEST(Client_Projects, UnitListByInterfacesAndContext) {
  struct Case {
    bool win, gtk;
    std::size_t lines;
    std::wstring before_center;
  };
  for (const Case& c : {Case{true, true, 12, L"org-gtk_applications"},
                       Case{true, false, 15, L"org-styles"}, Case{false, true, 10, L"org-strings"}}) {
    Qod::SOLUTION_MODEL_TYPE model;
    model.Interfaces[platform::Pos(Qod::int_enum::WIN)] = c.win;
    model.Context[platform::Pos(Qod::context_enum::GTK)] = c.gtk;
    const auto units = Unit_List(model, L"Gestion");
    ASSERT_EQ(units.size(), c.lines);
    EXPECT_EQ(units[c.lines - 3], c.before_center);
    EXPECT_EQ(units[c.lines - 2], L"org-center");
    EXPECT_EQ(units.back(), L"org-Gestion");
  }
}

TEST(Client_Projects, PlanningStartsOnTheFifthOfTheSecondMonthAfter) {
  auto at = [](int y, int m, int d) { return platform::Time::Of_Local(y, m, d, std::chrono::hours(9)); };
  struct Case {
    platform::Time r;
    int year, month;
  };
  for (const Case c : {Case{at(2026, 11, 20), 2027, 1}, Case{at(2026, 12, 31), 2027, 2},
                       Case{at(2026, 3, 10), 2026, 5}, Case{at(2026, 1, 1), 2026, 3}}) {
    const auto split = Planning_Start(c.r).Local();
    EXPECT_EQ(split.Year, c.year);
    EXPECT_EQ(split.Month, c.month);
    EXPECT_EQ(split.Day, 5);
    EXPECT_EQ(split.Hour, 12);
    EXPECT_EQ(split.Minute, 0);
  }
}

TEST(Client_Projects, ProgramNamesFollowTheNameRuleClientNamesOnlyForTheirDirectory) {
  Qod::ENREGISTREMENT_RECORD r;
  r.Coordonates.Name = Qod::Fixed(L"  alice ", 32);
  r.Solution_Model.Program_Name = Qod::Fixed(L" Gestion", 32);
  auto names = Names_Of(r);
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->Client, "alice");
  EXPECT_TRUE(names->Safe_Client);
  EXPECT_EQ(names->Directory, "Gestion-0.0.0r");
  // A program name becomes a directory and a list line: any other ends the validation.
  for (const wchar_t* bad : {L".", L"..", L"../x", L"a/b", L"-rf", L".hidden", L"tab\there",
                             L"x y", L"\u00e9\u2713"}) {
    r.Solution_Model.Program_Name = Qod::Fixed(bad, 32);
    EXPECT_FALSE(Names_Of(r).has_value()) << platform::To_UTF8(bad);
  }
  r.Solution_Model.Program_Name = Qod::Fixed(L"\u00e9t\u00e9", 32);  // Latin-1 is kept
  ASSERT_TRUE(Names_Of(r).has_value());
  EXPECT_EQ(Names_Of(r)->Directory, "\xe9t\xe9-0.0.0r");
  // A client name that is no safe name keeps the order, without a directory.
  for (const wchar_t* person : {L"Ana Lopez", L"../x", L"a/b", L"-rf", L".", L"\u2713"}) {
    r.Coordonates.Name = Qod::Fixed(person, 32);
    const auto n = Names_Of(r);
    ASSERT_TRUE(n.has_value()) << platform::To_UTF8(person);
    EXPECT_FALSE(n->Safe_Client) << platform::To_UTF8(person);
  }
  r.Coordonates.Name = Qod::Fixed(L"", 32);
  EXPECT_FALSE(Names_Of(r).has_value());
}

TEST(Client_Projects, CollectPlanningObjectsInPreOrder) {
  auto root = Q::Classes::PLANNING_CLASS::Create();
  auto a = Q::Classes::PLANNING_CLASS::Create();
  auto job = Q::Classes::JOB_CLASS::Create();
  auto b = Q::Classes::PLANNING_CLASS::Create();
  auto under_job = Q::Classes::PLANNING_CLASS::Create();
  job->Data.Children.Append(under_job);
  root->Data.Children.Append(a);
  root->Data.Children.Append(job);
  root->Data.Children.Append(b);
  std::vector<Q::Classes::Class_Access> list;
  Collect_Planning_Objects(root, list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], root);
  EXPECT_EQ(list[1], a);
  EXPECT_EQ(list[2], under_job);
  EXPECT_EQ(list[3], b);
  list.clear();
  Collect_Planning_Objects(nullptr, list);
  EXPECT_TRUE(list.empty());
}

class Client_Files : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("pelora-clients-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "web" / "alice");
    fs::create_directories(base_ / "projects");
    where_.Web_Root = base_ / "web";
    where_.Folder = base_;
    where_.Projects = base_ / "projects";
    where_.Organizer = &tree_;
    tree_.With_Lock([](Q::Object_Trees::OBJECT_TREE_RECORD& t) {
      t.Root = Q::Classes::EVENT_CLASS::Create();
      t.Root->Data.Children.Append(Q::Classes::EVENT_CLASS::Create());
      auto e = Q::Classes::EVENT_CLASS::Create();
      e->Data.Child_Count = 1;
      t.Root->Data.Children.Append(e);
    });
    r_.Coordonates.Name = Qod::Fixed(L"alice", 32);
    r_.Solution_Model.Program_Name = Qod::Fixed(L"Gestion", 32);
    r_.Solution_Model.Axiomatique = Qod::Fixed(L"  " + std::wstring(100, L'a'), 4096);
    r_.Solution_Model.Method = Qod::method_enum::SEARCH;                 // S = 2 + 1 (ADA)
    r_.Solution_Model.Formule = Qod::solution_enum::OUTILS;
    r_.Solution_Model.Carte[2] = true;
  }
  void TearDown() override { fs::remove_all(base_); }

  // A project tree as the quick-start script leaves it in the client's web directory: the
  // files the start-up reads back for a listed project.
  void Make_Project(const fs::path& Directory, const std::string& Program) {
    fs::create_directories(Directory);
    platform::Save_File(Directory / "Versions.lst", "0.0.0r\n");
    platform::Save_File(Directory / "Project.lst", Program + "\n\n");
    platform::Save_File(Directory / "Copyright", "alice\n");
  }

  fs::path base_;
  Q::Object_Trees::Shared_Object_Tree tree_;
  Places where_;
  Qod::ENREGISTREMENT_RECORD r_;
};

// A client's free text with line breaks stays one line of the log, so it can never pass for a
// transaction number the book gave.
TEST(Order_Log, AClientsTextStaysOneLineAndForgesNoTransaction) {
  const fs::path folder = fs::temp_directory_path() / ("order-log-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  platform::Save_File(folder / "cmd.txt", "Transaction No 7\n");
  for (const wchar_t* breaks : {L"\n", L"\r\n", L"\r", L"\x2028"}) {
    const std::wstring text = std::wstring(L"my project") + breaks + L"Transaction No 99999";
    ASSERT_TRUE(Append_Order_Log(folder, {text}));
  }
  const std::string log = platform::Read_File(folder / "cmd.txt");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);
  EXPECT_EQ(log.find('\r'), std::string::npos);
  EXPECT_EQ(Q::Servers::Orders::Highest_Logged_Transaction(folder), 7);
  fs::remove_all(folder);
}

TEST_F(Client_Files, ProjectFilePlanningEntryLogAndList) {
  const auto names = Names_Of(r_);
  ASSERT_TRUE(names);
  Qod::COMMAND_RECORD order;
  const auto now = platform::Time::Of_Local(2026, 11, 20, std::chrono::hours(10));
  ASSERT_TRUE(Write_Client_Project(where_, *names, r_, order, now));
  const auto lines = platform::Read_Wide_Lines(base_ / "web/alice/Gestion-0.0.0r.txt");
  ASSERT_EQ(lines.size(), 4u + 10 + 3);
  EXPECT_EQ(lines[0], std::wstring(80, L'a'));
  EXPECT_EQ(lines[1], L"");
  EXPECT_EQ(lines[2], L"Gestion");
  EXPECT_EQ(lines[4], L"org");
  EXPECT_EQ(lines[13], L"org-Gestion");
  EXPECT_EQ(lines[15], L"0.0.0r");
  EXPECT_EQ(lines[16], L"alice");
  // W = 1 + OUTILS 1 + SEARCH 2 + ADA 1 = 5.
  EXPECT_EQ(order.Prices[3].Count(), 5 * 2'048'000);
  tree_.With_Lock([&](Q::Object_Trees::OBJECT_TREE_RECORD& t) {
    const auto& e = t.Root->Data.Children.Element(2);
    EXPECT_EQ(e->Data.Child_Count, 2);
    ASSERT_EQ(e->Data.Children.Length(), 1);
    const auto& p = static_cast<const Q::Classes::PLANNING_CLASS&>(*e->Data.Children.Element(1));
    EXPECT_EQ(p.Data.Number, 2);
    EXPECT_EQ(p.Data.Name, L"Gestion-0.0.0r");
    EXPECT_EQ(p.From_Date.Local().Year, 2027);
    EXPECT_EQ(p.From_Date.Local().Month, 1);
    EXPECT_EQ(p.To_Date - p.From_Date, std::chrono::hours(24) * 30 * 4);
    const auto& j = *p.Data.Children.Element(1);
    EXPECT_EQ(j.Data.Name, L"Planning");
    EXPECT_EQ(j.Data.Locality, L"Gestion");
    EXPECT_EQ(j.Data.Event_Date - p.From_Date, std::chrono::hours(1));
  });
  // The commands: the stub's own project directory is copied, the list gets its line.
  Make_Project(base_ / "web/alice/Gestion-0.0.0r", "Gestion");
  platform::Save_File(base_ / "projects/Projects.lst", "");
  ASSERT_TRUE(Run_Project_Commands(where_, *names));
  EXPECT_TRUE(fs::exists(base_ / "projects/Gestion-0.0.0r/Versions.lst"));
  EXPECT_EQ(platform::Read_File(base_ / "projects/Projects.lst"),
            "Gestion-0.0.0r  0.00000000000000E+00\n");
  // A second validation of the same program lists it no second time: a directory named twice
  // would stop the next start-up.
  EXPECT_FALSE(Run_Project_Commands(where_, *names));
  EXPECT_EQ(platform::Read_File(base_ / "projects/Projects.lst"),
            "Gestion-0.0.0r  0.00000000000000E+00\n");
  // Nor is a tree listed that the start-up could not read (the script made no project files).
  r_.Solution_Model.Program_Name = Qod::Fixed(L"Bare", 32);
  fs::create_directories(base_ / "web/alice/Bare-0.0.0r");
  EXPECT_FALSE(Run_Project_Commands(where_, *Names_Of(r_)));
  EXPECT_EQ(platform::Read_File(base_ / "projects/Projects.lst"),
            "Gestion-0.0.0r  0.00000000000000E+00\n");
  r_.Solution_Model.Program_Name = Qod::Fixed(L"Gestion", 32);
  // The order log block.
  EXPECT_FALSE(Log_New_Client(where_, *names, r_, order));  // no "cmd.txt": never created
  platform::Save_File(base_ / "cmd.txt", "");
  ASSERT_TRUE(Log_New_Client(where_, *names, r_, order));
  const auto log = platform::Read_Wide_Lines(base_ / "cmd.txt");
  EXPECT_EQ(log[2], L"--                 NEW CLIENT                      --");
  EXPECT_EQ(log[2].size(), 53u);
  EXPECT_EQ(log[5].size(), 32u);  // the name as stored
  EXPECT_EQ(log[17], L"OUTILS");  // no Carte line for OUTILS
  EXPECT_EQ(log[18], L"SEARCH");
  EXPECT_EQ(log[19], L"ADA");
  EXPECT_EQ(log[20], L"MANUEL");
  EXPECT_EQ(log[22], L"Filename : Gestion-0.0.0r");
  EXPECT_EQ(log[25], L"NULL_ITEM :  80000.00 euro");
  EXPECT_EQ(log[26], L"Total HT   :  0.00 euro ");  // not priced yet in this test
}

// With the projects directory main's own, the validated project enters the loaded list before
// the blank project, so the shut-down save keeps its line; a projects directory elsewhere
// leaves the list alone. Validations and the list's savers run at once under its lock.
TEST_F(Client_Files, TheLoadedListGetsTheProjectWhenTheDirectoryIsMainsOwn) {
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD loaded;
  auto ledger = std::make_shared<Q::Project::PROJECT_RECORD>();
  ledger->Name = "Ledger";
  ledger->Version = Q::Versions::Version_IO::Value("1.4.12c");
  loaded.Append(ledger);
  loaded.Append(Q::Project::New_Blank_Project());
  where_.Loaded_Projects = &loaded;
  const std::vector<std::wstring> programs = {L"Alpha", L"Beta", L"Gamma", L"Delta"};
  for (const auto& program : programs)
    Make_Project(base_ / "web/alice" / (platform::To_Latin1(program) + "-0.0.0r"),
                 platform::To_Latin1(program));
  fs::create_directories(base_ / "elsewhere");
  platform::Save_File(base_ / "elsewhere/Projects.lst", "");
  platform::Save_File(base_ / "Projects.lst", "");

  // Elsewhere: the file gets the line, the loaded list does not change.
  where_.Projects = base_ / "elsewhere";
  r_.Solution_Model.Program_Name = Qod::Fixed(programs[0], 32);
  auto names = Names_Of(r_);
  ASSERT_TRUE(names);
  ASSERT_TRUE(Run_Project_Commands(where_, *names));
  EXPECT_EQ(platform::Read_File(base_ / "elsewhere/Projects.lst"),
            "Alpha-0.0.0r  0.00000000000000E+00\n");
  EXPECT_EQ(loaded.Projects.size(), 2u);

  // Main's own folder: every validation enters the list, while the list is saved meanwhile.
  where_.Projects = base_;
  std::atomic<bool> done{false};
  std::thread saver([&] {
    while (!done) {
      std::lock_guard lock(loaded.Lock);
      Q::Projects_Manager::Save_Projects(loaded, base_ / "saved.lst");
    }
  });
  std::vector<std::thread> sessions;
  for (const auto& program : programs) {
    sessions.emplace_back([&, program] {
      Qod::ENREGISTREMENT_RECORD r = r_;
      r.Solution_Model.Program_Name = Qod::Fixed(program, 32);
      const auto n = Names_Of(r);
      EXPECT_TRUE(n && Run_Project_Commands(where_, *n));
    });
  }
  for (auto& t : sessions) t.join();
  done = true;
  saver.join();
  ASSERT_EQ(loaded.Projects.size(), 6u);
  EXPECT_EQ(loaded.Projects.front(), ledger);
  EXPECT_TRUE(loaded.Projects.back()->Name.empty());  // the blank project stays last
  EXPECT_EQ(loaded.Project_Count, 6);
  // What the shut-down save writes keeps every validated project, each once.
  const std::string text = Q::Projects_Manager::List_Text(loaded);
  for (const auto& program : programs) {
    const std::string line = platform::To_Latin1(program) + "-0.0.0r  0.00000000000000000E+00\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line));
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(Client_Files, ABlankAxiomStopsTheStepAfterCreatingTheFile) {
  r_.Solution_Model.Axiomatique = Qod::Fixed(L"", 4096);
  Qod::COMMAND_RECORD order;
  EXPECT_FALSE(Write_Client_Project(where_, *Names_Of(r_), r_, order, platform::Time::Clock()));
  EXPECT_EQ(platform::Read_File(base_ / "web/alice/Gestion-0.0.0r.txt"), "");
  EXPECT_EQ(order.Prices[3].Count(), 0);
  // No web directory: the step is skipped, and the commands end the session.
  fs::remove_all(base_ / "web/alice");
  EXPECT_FALSE(Run_Project_Commands(where_, *Names_Of(r_)));
}

}  // namespace

namespace {

TEST_F(Client_Files, AClientNameOutsideTheRuleNamesNoDirectoryEvenWhenOneExists) {
  // "Ana Lopez" exists under the web root, yet a name with a blank is no directory name here.
  fs::create_directories(base_ / "web" / "Ana Lopez");
  platform::Save_File(base_ / "projects/Projects.lst", "");
  r_.Coordonates.Name = Qod::Fixed(L"Ana Lopez", 32);
  const auto names = Names_Of(r_);
  ASSERT_TRUE(names);
  EXPECT_FALSE(Client_Directory(where_, *names));
  Qod::COMMAND_RECORD order;
  EXPECT_FALSE(Write_Client_Project(where_, *names, r_, order, platform::Time::Clock()));
  EXPECT_FALSE(Run_Project_Commands(where_, *names));
  EXPECT_TRUE(fs::is_empty(base_ / "web" / "Ana Lopez"));
  EXPECT_EQ(platform::Read_File(base_ / "projects/Projects.lst"), "");
  EXPECT_EQ(order.Prices[3].Count(), 0);
}

}  // namespace
