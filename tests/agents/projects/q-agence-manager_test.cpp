/*
 * Runs the whole manager agent against a folder of project directories and list files. A test
 * first creates the directories, then starts the agent with the text of the lists, wakes it, and
 * sends keys or cursor calls. The effect is checked in three places that must agree: the replayed
 * screen, the lists and current project held by the application, and the files on disk.
 * Directories and lists have to exist before the start, because the agent takes its projects from
 * them.
 */
#include "agents/projects/q-agence-manager.hpp"

#include <gtest/gtest.h>

#include "agents/projects/manager_fixture.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

using manager_test::Manager_Test;
using manager_test::Scoped_Env;
using Q::Agence::Manager::Page_Enum;
using Q::Windows::Color;
using namespace std::chrono_literals;

// On a project, LF opens its page, TAB its console, and DEL archives it. On the blank project TAB
// leads to the archives, where TAB restores the selected project.
const wchar_t LF = L'\n', TAB = L'\t', DEL = 127;

// Whether screen row `line` begins with `text`.
::testing::AssertionResult Starts(const agency_test::Screen& screen, int line, std::wstring_view text) {
  const std::wstring row = screen.Row(line);
  if (row.starts_with(text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << line << " is \"" << platform::To_UTF8(row) << '"';
}

// Builds one entry of a list file: the directory, then the seconds of work, by default 3600, shown
// as 1 hours. The default keeps its leading blank and all its digits because saved files are
// compared with this text as a whole.
std::string Line(const std::string& directory, const char* seconds = " 3.60000000000000000E+03") {
  return directory + " " + seconds + "\n";
}

TEST(Manager_Agent, FirstWakeShowsTheProjectsAndTheBlankProjectLastTheFirstInBold) {
  Scoped_Env user("USER", nullptr);
  Manager_Test t;
  t.Project("Ledger", "1.4.12c");
  t.Project("Atlas", "0.2.0b");
  t.Start(Line("Ledger-1.4.12c") + Line("Atlas-0.2.0b"));
  const std::string bold_first = t.Bold_Box(7, Color::CYAN, Color::WHITE);
  auto screen = t.Wake();
  EXPECT_TRUE(Starts(screen, 8, L"||Project Name : Ledger"));
  EXPECT_TRUE(Starts(screen, 9, L"||Version      : 1.4.12c"));
  EXPECT_TRUE(Starts(screen, 10, L"||Project path :"));
  EXPECT_TRUE(Starts(screen, 13, L"||Project Name : Atla"));
  EXPECT_TRUE(Starts(screen, 18, L"||Project Name :"));
  EXPECT_TRUE(Starts(screen, 19, L"||Version      : 0.0.0a"));
  EXPECT_TRUE(Starts(screen, 23, L"| "));  // nothing after the blank project
  EXPECT_NE(t.last_output.find(bold_first), std::string::npos);
  EXPECT_EQ(t.agency.app.Current_Project->Name, "Ledger");
  EXPECT_EQ(t.agency.app.Current_Project_Num, 1);
  EXPECT_EQ(screen.Bells(), 0);

  // The blank project under the cursor is the bold box.
  t.manager->End_Key.Call();
  // The blank project is the third box: 7 + 2 * 5 = 17.
  const std::string bold_blank = t.Bold_Box(17, Color::CYAN, Color::WHITE);
  t.manager->Home.Call();
  t.manager->End_Key.Call();
  t.Look();
  EXPECT_NE(t.last_output.find(bold_blank), std::string::npos);
}

TEST(Manager_Agent, AtMostTwelveBoxesOnSixtySevenLinesAndLongNamesAreCut) {
  Manager_Test t;
  std::string list;
  for (int i = 1; i <= 14; ++i) {
    const std::string name = "P" + std::to_string(i);
    t.Project(name, "1.0.0a");
    list += Line(name + "-1.0.0a");
  }
  // Created last but put first in the list: the order on screen is that of the list file. The long
  // name takes the first box and leaves eleven for P1 to P11.
  const std::string long_name(200, 'N');
  t.Project(long_name, "1.0.0a");
  t.Start(Line(long_name + "-1.0.0a") + list);
  auto screen = t.Wake();
  EXPECT_EQ(screen.Bells(), 0);
  // Of the 200 letters 101 fit before the frame.
  EXPECT_TRUE(Starts(screen, 8, L"||Project Name : " + std::wstring(101, L'N') + L"|"));
  EXPECT_TRUE(screen.Shows(L"Project Name : P11"));  // the twelfth box, at line 62
  EXPECT_TRUE(Starts(screen, 63, L"||Project Name : P1"));
  EXPECT_FALSE(screen.Shows(L"Project Name : P12"));
}

TEST(Manager_Agent, HeaderDashesFollowTheUserNameAndLanguageChoosesTheGreeting) {
  struct Case {
    const char* user;
    const char* lang;
    std::wstring greeting;
    bool unknown;
  };
  // French and English are recognised from LANG. Any other value here, or none, gives the message
  // and falls back to the English greeting. An unset USER leaves the name empty but keeps the
  // blanks around it.
  const Case cases[] = {
      {nullptr, "de_DE.UTF-8", L"|-- Hello  !  --", true},
      {"abc", "C", L"|-- Hello abc !  --", true},
      {nullptr, nullptr, L"|-- Hello  !  --", true},
      {nullptr, "fr_FR.UTF-8", L"|-- Salut  !  --", false},
      {nullptr, "en_US.UTF-8", L"|-- Hello  !  --", false},
  };
  for (const auto& c : cases) {
    Scoped_Env user("USER", c.user);
    Scoped_Env lang("LANG", c.lang);
    Manager_Test t;
    t.Project("Ledger", "1.4.12c");
    t.Start(Line("Ledger-1.4.12c"));
    // The message is written during the start, so it is read before Wake adds the page. The
    // comparison is with the whole output: an unknown language produces this text and nothing
    // more.
    const std::string said = t.agency.out.Peek();
    EXPECT_EQ(said == "Uncknow language ; \n", c.unknown) << (c.lang ? c.lang : "unset");
    auto screen = t.Wake();
    // The greeting is 15 characters plus the user name, and the dashes above and below must be as
    // long. For "abc" that is 18, or 19 with the frame bar in front, which is where the text on
    // the right begins.
    const std::size_t n = c.user ? std::string(c.user).size() : 0;
    EXPECT_TRUE(Starts(screen, 2, L"|" + std::wstring(n + 15, L'-') + L" Project name  : Ledger"));
    EXPECT_EQ(screen.Row(3).substr(0, n + 16), c.greeting.substr(0, n + 16));
    EXPECT_TRUE(screen.Row(3).substr(n + 16).starts_with(L" Elapsed       :  1 hours "))
        << platform::To_UTF8(screen.Row(3));
    EXPECT_TRUE(Starts(screen, 4, L"|" + std::wstring(n + 15, L'-')));
  }
}

TEST(Manager_Agent, ArchiveBoxesShowTheWholeHoursOfWork) {
  Manager_Test t;
  t.Project("Day", "1.0.0a", true);
  t.Project("Short", "1.0.0a", true);
  t.Project("Hour", "1.0.0a", true);
  // The projects list is empty, so the cursor starts on the blank project and TAB goes to the
  // archives. The work times are 86400, 3599 and 3600 seconds: 24, 0 and 1 hours, as a begun hour
  // does not count.
  t.Start("", Line("Day-1.0.0a", " 8.64000000000000000E+04") + Line("Short-1.0.0a", "3599") +
                  Line("Hour-1.0.0a", "3600"));
  t.Wake();
  auto screen = t.Key(TAB);  // on the blank project: the archives
  EXPECT_EQ(t.manager->Page(), Page_Enum::ARCHIVES_PAGE);
  EXPECT_TRUE(Starts(screen, 8, L"||Project Name : Day "));
  EXPECT_TRUE(Starts(screen, 10, L"||Elapsed      :  24 hours "));
  EXPECT_TRUE(screen.Shows(L"Elapsed      :  0 hours"));
  EXPECT_TRUE(screen.Shows(L"Elapsed      :  1 hours"));
}

// Starts each test with an agent already awake on three projects of 3600 seconds each, numbered 1
// to 3, with Alpha current. The blank project follows as number 0, so the list in memory has four
// entries while the file has three.
class Archive_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Alpha", "Ledger", "Gamma"}) t.Project(name, "1.4.12c");
    t.Start(Line("Alpha-1.4.12c") + Line("Ledger-1.4.12c") + Line("Gamma-1.4.12c"));
    t.Wake();
  }
  std::string File(const char* name) { return platform::Read_File(t.folder / name); }
  Manager_Test t;
};

TEST_F(Archive_Test, ArchivingMovesTheDirectoryAndTheListEntryAndSavesBoth) {
  // Moves from Alpha to Ledger, the project that DEL then archives.
  t.manager->Line_Down.Call();
  t.Key(DEL);
  EXPECT_TRUE(std::filesystem::is_directory(t.folder / "Archives/Ledger-1.4.12c"));
  EXPECT_FALSE(std::filesystem::exists(t.folder / "Ledger-1.4.12c"));
  // The projects left keep their numbers, so 2 stays free, while the archive list counts from 1 on
  // its own.
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"Alpha#1", "Gamma#3", "#0"}));
  EXPECT_EQ(t.Names(t.agency.app.Archived_Projects), (std::vector<std::string>{"Ledger#1"}));
  // The blank project is an entry in memory and is not saved.
  EXPECT_EQ(File("Projects.lst"), Line("Alpha-1.4.12c") + Line("Gamma-1.4.12c"));
  EXPECT_EQ(File("Archives/Projects.lst"), Line("Ledger-1.4.12c"));
  EXPECT_EQ(t.agency.app.Current_Project->Name, "Alpha");
  EXPECT_EQ(t.agency.app.Current_Project_Num, 1);

  // Restore it: first in the list with the next number; the archive file is emptied.
  t.manager->End_Key.Call();
  // The first TAB, on the blank project, opens the archives; the second, on Ledger, restores it
  // and returns to the projects.
  t.Key(TAB);
  EXPECT_EQ(t.manager->Page(), Page_Enum::ARCHIVES_PAGE);
  t.Key(TAB);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_TRUE(std::filesystem::is_directory(t.folder / "Ledger-1.4.12c"));
  EXPECT_FALSE(std::filesystem::exists(t.folder / "Archives/Ledger-1.4.12c"));
  // The restored project does not get its old number 2 back but 4, one above the highest in the
  // list.
  EXPECT_EQ(t.Names(t.agency.app.Projects),
            (std::vector<std::string>{"Ledger#4", "Alpha#1", "Gamma#3", "#0"}));
  EXPECT_TRUE(t.agency.app.Archived_Projects.Projects.empty());
  EXPECT_EQ(File("Projects.lst"),
            Line("Ledger-1.4.12c") + Line("Alpha-1.4.12c") + Line("Gamma-1.4.12c"));
  EXPECT_EQ(File("Archives/Projects.lst"), "");

  // The saved lists load again.
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD projects, archives;
  Q::Projects_Manager::Load_Projects(projects, "Projects.lst", t.folder.Path());
  Q::Projects_Manager::Load_Archives(archives, "Archives/Projects.lst", t.folder.Path());
  // Loading gives the three saved projects without a blank one, and the emptied archive file loads
  // as an empty list.
  EXPECT_EQ(projects.Projects.size(), 3u);
  EXPECT_TRUE(archives.Projects.empty());
}

TEST_F(Archive_Test, AnOccupiedArchiveDirectoryChangesNothing) {
  // Puts another project where Ledger's directory would have to go, so the move cannot take place.
  project_test::Make_Project(t.folder / "Archives/Ledger-1.4.12c", "Other", "9.9.9z");
  // Both files are kept as text, so that the slightest rewrite would show.
  const std::string projects = File("Projects.lst"), archives = File("Archives/Projects.lst");
  t.manager->Line_Down.Call();
  auto screen = t.Key(DEL);
  EXPECT_EQ(File("Projects.lst"), projects);
  EXPECT_EQ(File("Archives/Projects.lst"), archives);
  EXPECT_TRUE(std::filesystem::is_directory(t.folder / "Ledger-1.4.12c"));
  EXPECT_EQ(t.agency.app.Projects.Projects.size(), 4u);
  EXPECT_TRUE(t.agency.app.Archived_Projects.Projects.empty());
  // The cursor stays on Ledger; after a successful archiving it would be back on the first
  // project.
  EXPECT_EQ(t.agency.app.Current_Project->Name, "Ledger");
}

TEST_F(Archive_Test, DelOnTheBlankProjectDoesNothing) {
  // The last entry is the blank project, which has no directory to move, so all four entries must
  // remain.
  t.manager->End_Key.Call();
  t.Key(DEL);
  EXPECT_EQ(t.agency.app.Projects.Projects.size(), 4u);
  EXPECT_TRUE(t.agency.app.Archived_Projects.Projects.empty());
}

// Archiving Alpha with less and less room to write: a write that fails anywhere (the journal,
// either list) rings and leaves the directory, both files and both lists as they were; with
// room enough, Alpha is archived.
TEST_F(Archive_Test, AFailedSaveRingsAndTheAgentKeepsServing) {
  const std::string projects = File("Projects.lst"), archives = File("Archives/Projects.lst");
  int failures = 0;
  // Each round allows ten more units of writing and tries the same project again. This works only
  // because a failed attempt leaves everything as it was; a half-done one would spoil the next
  // round. The limit of 2000 ends the loop if archiving never succeeds.
  for (std::size_t budget = 0;; budget += 10) {
    ASSERT_LT(budget, 2000u) << "never archived";
    platform::Failing_File_System failing(budget);
    int bells = 0;
    {
      // The failing file system covers the key press alone, so the checks below read the files
      // without it.
      platform::Scoped_File_System scope(failing);
      bells = t.Key(DEL).Bells();
    }
    // No bell means the archiving went through, and the checks after the loop apply.
    if (bells == 0) break;
    ++failures;
    EXPECT_EQ(bells, 1);
    EXPECT_TRUE(std::filesystem::is_directory(t.folder / "Alpha-1.4.12c")) << budget;
    EXPECT_FALSE(std::filesystem::exists(t.folder / "Archives/Alpha-1.4.12c")) << budget;
    EXPECT_TRUE(t.agency.app.Archived_Projects.Projects.empty()) << budget;
    EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"Alpha#1", "Ledger#2", "Gamma#3", "#0"}));
    EXPECT_EQ(File("Projects.lst"), projects) << budget;
    EXPECT_EQ(File("Archives/Projects.lst"), archives) << budget;
    EXPECT_EQ(t.agency.app.Current_Project->Name, "Alpha");
  }
  EXPECT_GT(failures, 2);  // the journal, the archive list and the projects list each failed
  EXPECT_TRUE(std::filesystem::is_directory(t.folder / "Archives/Alpha-1.4.12c"));
  EXPECT_EQ(File("Projects.lst").find("Alpha"), std::string::npos);
  // Ledger is first now that Alpha is gone, so one step down reaches Gamma and shows that the
  // agent still answers.
  t.manager->Line_Down.Call();
  EXPECT_EQ(t.agency.app.Current_Project->Name, "Gamma");
}

TEST_F(Archive_Test, OpeningAProjectStartsAWorkSession) {
  auto& app = t.agency.app;
  // Taken before the key, so that a session started by it cannot lie earlier.
  const platform::Time before = platform::Time::Clock();
  t.Key(LF);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_PAGE);
  EXPECT_TRUE(app.Project_Session_Open);
  EXPECT_GE(app.Current_Project->Session_Start, before);
  // The form is already filled from the project up to its fifth field, the command, where the next
  // key goes.
  EXPECT_EQ(app.Open_Project_Form.Current, 5);
  EXPECT_TRUE(std::filesystem::is_regular_file(t.folder / "vorn.versions.start_date"));
  EXPECT_GE(app.Sessions[Q::Logs::log_enum::PROJECT].Opened, before);
  auto screen = t.Key(L'x');
  EXPECT_EQ(screen.Bells(), 0);
  EXPECT_TRUE(screen.Shows(L"Command   : x"));
  EXPECT_TRUE(screen.Shows(L"Name      : Alpha"));
  EXPECT_TRUE(screen.Shows(L"Version   : 1.4.12c"));
  EXPECT_TRUE(screen.Shows(L"Author    : nobody"));

  // A suspend keeps the page and the session.
  t.manager->Suspend.Call();
  // The wake has to draw the page anew from the kept form, so the name must show again.
  screen = t.Wake();
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_PAGE);
  EXPECT_TRUE(screen.Shows(L"Name      : Alpha"));
  EXPECT_TRUE(app.Project_Session_Open);
}

TEST_F(Archive_Test, TabOpensTheProjectOnItsConsole) {
  t.manager->Line_Down.Call();
  auto screen = t.Key(TAB);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_CONSOLE);
  EXPECT_EQ(t.agency.app.Current_Project->Name, "Ledger");
  EXPECT_TRUE(t.agency.app.Project_Session_Open);
  EXPECT_TRUE(screen.Shows(L"Command   :"));
  // Line up with no component selected rings and draws nothing.
  t.manager->Line_Up.Call();
  screen = t.Look();
  // The whole output since the last look must be the one bell byte; any drawing would make it
  // longer.
  EXPECT_EQ(t.last_output, "\x07");
}

TEST_F(Archive_Test, DelOnTheArchivePageAddsTheOpenSessionOnce) {
  auto& app = t.agency.app;
  // Kept apart because the current project changes with the cursor, while the checks need Alpha
  // throughout.
  const auto alpha = app.Current_Project;
  // Reaching the archives means passing over the blank project, which makes it current, so Alpha
  // is put back by hand for DEL to act on.
  auto to_archive_page = [&] {
    t.manager->End_Key.Call();
    t.Key(TAB);
    ASSERT_EQ(t.manager->Page(), Page_Enum::ARCHIVES_PAGE);
    app.Current_Project = alpha;
  };
  // The session began 90 seconds ago, so one addition gives 3600 + 90 = 3690. The upper limit
  // leaves a minute for the test to run and lies below 3780, the result of adding the session
  // twice.
  alpha->Set_Session_Start(platform::Time::Clock() - 90s);
  app.Project_Session_Open = true;
  to_archive_page();
  t.Key(DEL);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_GE(alpha->Work_Time, platform::Duration(3690s));
  EXPECT_LT(alpha->Work_Time, platform::Duration(3750s));
  EXPECT_FALSE(app.Project_Session_Open);

  // The first DEL closed the session, so the second finds nothing to add and the work time must
  // stay exactly the same.
  const auto counted = alpha->Work_Time;
  to_archive_page();
  t.Key(DEL);
  EXPECT_EQ(alpha->Work_Time, counted);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
}

TEST_F(Archive_Test, CursorKeysMoveThroughTheListAndWakeKeepsTheCursor) {
  auto& app = t.agency.app;
  t.manager->Line_Down.Call();
  t.manager->Line_Down.Call();
  EXPECT_EQ(app.Current_Project->Name, "Gamma");
  // Rows count from 0 and numbers from 1: Gamma is row 2 and number 3, and the blank project is
  // row 3 and number 0.
  EXPECT_EQ(app.Projects_Row, 2);
  t.manager->Line_Down.Call();
  t.manager->Line_Down.Call();  // on the last entry: stays
  EXPECT_EQ(app.Current_Project_Num, 0);
  EXPECT_EQ(app.Projects_Row, 3);
  // Suspend and Wake must not send the cursor back to the first project.
  t.manager->Suspend.Call();
  t.manager->Wake.Call(0);
  EXPECT_EQ(app.Projects_Cursor, app.Projects.Projects.back());
  t.manager->Home.Call();
  EXPECT_EQ(app.Current_Project->Name, "Alpha");
  EXPECT_EQ(app.Projects_Row, 0);
  t.manager->Line_Up.Call();  // on the first entry: stays, still redraws
  auto screen = t.Look();
  EXPECT_EQ(app.Current_Project->Name, "Alpha");
  EXPECT_TRUE(screen.Shows(L"Project Name : Alpha"));
}

TEST(Manager_Agent, EndOnALongListScrollsAndAnEmptyArchiveChangesNothing) {
  Manager_Test t;
  std::string list;
  for (int i = 1; i <= 19; ++i) {
    const std::string name = "P" + std::to_string(i);
    t.Project(name, "1.0.0a");
    list += Line(name + "-1.0.0a");
  }
  t.Start(list);
  t.Wake();
  t.manager->End_Key.Call();  // 20 entries with the blank one, 12 rows a page
  EXPECT_EQ(t.agency.app.Projects_Top, 7);
  // Counted from 0, the last of 20 entries is row 19, beyond the first page of 12, so the top has
  // to move as well.
  EXPECT_EQ(t.agency.app.Projects_Row, 19);
  t.Key(TAB);
  EXPECT_EQ(t.manager->Page(), Page_Enum::ARCHIVES_PAGE);
  // Takes the drawing of the archive page out of the way. What the next look finds then comes from
  // End and Home alone, and with no archived project both must write nothing.
  t.Look();
  t.manager->End_Key.Call();
  t.manager->Home.Call();
  t.Look();
  EXPECT_EQ(t.last_output, "");
}

}  // namespace
