/*
 * Drives the real MENU agent through the console, with recording agents standing in the other
 * modes. Keys go in by the console's entries; results are read from the captured terminal bytes,
 * the agents' journal and the menu's own state. Programs are never started: a fake launcher
 * supplies the typed arguments and notes each run in `runs`. Both captures are emptied by Take, so
 * a test takes the output before the step it wants to observe alone.
 */
#include "agency/q-agence-menu.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "agency/q-agence-composition.hpp"
#include "agency_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/terminal_scope.hpp"
#include "platform/process.hpp"

namespace {

using Q::Mode_Enum;
using Q::Agence::Menu::MENU_RECORD;

// What the fake launcher saw.
struct Runs {
  std::string Typed;  // the line the user "types"
  // Makes the prompt throw End_Error, as at the end of the input.
  bool Keyboard_Ended = false;
  bool Interrupted = false;  // Ctrl-C at the prompt
  // The run is still recorded before the failure is thrown.
  bool Fail_To_Start = false;
  int Reads = 0;
  // Grows in step with Directories, one element for each run asked for.
  std::vector<std::vector<std::string>> Arguments;
  std::vector<std::filesystem::path> Directories;
};

// An agency of recording agents with the real MENU agent, the console started, MENU current.
struct Menu : ::testing::Test {
  // With 67 lines the whole main menu fits; Small_Menu passes fewer.
  explicit Menu(int lines = 67) : agency(lines, 240) {}

  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() /
             ("h13-menu-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    // The order matters: recording agents first, then the real MENU through Put_Agent, and
    // Start_Up last, once the agents are in place.
    agency.Make_Recording_Agents();
    Q::Agence::Menu::Launcher launcher;
    launcher.Read_Line = [this] {
      // Counted before the throws, so a prompt that was interrupted or ended still counts as a
      // read.
      ++runs.Reads;
      if (runs.Keyboard_Ended) throw platform::End_Error();
      if (runs.Interrupted) throw platform::Interrupted();
      return runs.Typed;
    };
    launcher.Run = [this](const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory) {
      // Noted before the possible throw, so a failed start leaves its arguments behind as well.
      runs.Arguments.push_back(arguments);
      runs.Directories.push_back(directory);
      if (runs.Fail_To_Start) throw platform::Spawn_Error("cannot", 2);
    };
    const Q::Agence::Composition::COMPOSITION composition(agency.app);
    auto menu = std::make_unique<MENU_RECORD>(agency.app, composition.Main_Menu_Items, folder,
                                              launcher);
    // Ownership moves to the agency on the next line, so the plain pointer has to be taken first.
    this->menu = menu.get();
    agency.Put_Agent(std::move(menu));
    agency.Start_Up();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Add_Project(const std::string& name, Q::Versions::version_type version) {
    auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
    project->Name = name;
    project->Version = version;
    agency.app.Projects.Append(project);
  }
  // F10: the console wakes the MENU; output and journal cleared afterwards.
  void Switch_To_Menu() {
    agency.app.console.Switch_Mode.Call(Mode_Enum::MENU);
    // A second call to the console before the captures are emptied, so that it has answered again
    // after the switch and the menu's first drawing is among what is dropped.
    agency.app.console.Get_Mode.Call();
    agency.out.Take();
    agency.journal.Take();
  }
  void Key(wchar_t c) { agency.app.console.Forward_Character.Call(c); }
  void Down(int times = 1) {
    for (int i = 0; i < times; ++i) agency.app.console.Line_Down.Call();
  }
  void Up() { agency.app.console.Line_Up.Call(); }
  agency_test::Screen Screen_Of(const std::string& bytes) {
    agency_test::Screen screen(agency.app.Term_Lines, 240);
    screen.Replay(bytes);
    return screen;
  }
  // The label of an item drawn highlighted: bold, then the attributes reset.
  static std::string Highlighted(const std::string& label) {
    // The label must have at most 48 characters: the subtraction is unsigned and would wrap on a
    // longer one. "ACTIVITY" gets 40 blanks before the reset. The bold sequence in front is not
    // part of the string.
    return label + std::string(48 - label.size(), ' ') + "\x1b[0m";
  }

  agency_test::Agency agency;
  std::filesystem::path folder;
  Runs runs;
  // Not an owner; the agent belongs to the agency once SetUp has handed it over.
  MENU_RECORD* menu = nullptr;
};

TEST_F(Menu, WakeDrawsTheMainMenuWithItemOneHighlighted) {
  Switch_To_Menu();
  // Moves off item 1 so that the return from LOG can show that a wake resets the selection.
  Down(5);
  EXPECT_EQ(menu->Selection(), 6);
  agency.app.console.Switch_Mode.Call(Mode_Enum::LOG);
  agency.app.console.Get_Mode.Call();
  // Drops the drawing of the five moves, in which other items were highlighted.
  agency.out.Take();
  agency.app.console.Switch_Mode.Call(Mode_Enum::MENU);
  agency.app.console.Get_Mode.Call();
  const std::string bytes = agency.out.Take();
  EXPECT_EQ(menu->Selection(), 1);
  EXPECT_FALSE(menu->Projects_Mode());
  auto screen = Screen_Of(bytes);
  EXPECT_EQ(screen.Row(4).substr(52, 9), L"Main menu");
  // Item k is drawn on row 6 + 2k: item 1 on row 8, item 2 on row 10 and item 21 on row 48.
  EXPECT_EQ(screen.Row(8).substr(52, 13), L"Projects menu");
  EXPECT_EQ(screen.Row(10).substr(52, 9), L"ORGANIZER");
  EXPECT_EQ(screen.Row(48).substr(52, 7), L"PROCESS");
  EXPECT_EQ(screen.Row(1)[0], L'+');  // the frame of the left half
  // The frame covers 120 of the 240 columns.
  EXPECT_EQ(screen.Row(1).size(), 120u);
  EXPECT_NE(bytes.find(Highlighted("Projects menu")), std::string::npos);
  EXPECT_EQ(bytes.find(Highlighted("ACTIVITY")), std::string::npos);
}

TEST_F(Menu, LineKeysStopAtTheEndsButRedraw) {
  Switch_To_Menu();
  Up();
  EXPECT_EQ(menu->Selection(), 1);
  EXPECT_NE(agency.out.Take().find(Highlighted("Projects menu")), std::string::npos);
  // Twenty steps from item 1 reach item 21, the last one.
  Down(20);
  EXPECT_EQ(menu->Selection(), 21);
  agency.out.Take();
  Down();
  EXPECT_EQ(menu->Selection(), 21);
  // The selection could not move, yet the title and the highlighted item are written again.
  const std::string bytes = agency.out.Take();
  EXPECT_NE(bytes.find("Main menu"), std::string::npos);
  EXPECT_NE(bytes.find(Highlighted("PROCESS")), std::string::npos);
  Up();
  EXPECT_EQ(menu->Selection(), 20);
  EXPECT_NE(agency.out.Take().find(Highlighted("ENTREPRISE")), std::string::npos);
}

TEST_F(Menu, ProjectsMenuListsTheNamedProjectsInListOrder) {
  Add_Project("Foo", {1, 2, 3, 'a'});
  Add_Project("Bar", {0, 25, 0, 'b'});
  Add_Project("Baz", {2026, 1, 17, 'c'});
  agency.app.Projects.Append(Q::Project::New_Blank_Project());  // the blank project: not listed
  Switch_To_Menu();
  // An item is the name, a dash, three numbers joined by dots and the letter; "Main menu" always
  // comes first.
  EXPECT_EQ(menu->Project_Items(), (std::vector<std::string>{"Main menu", "Foo-1.2.3a",
                                                             "Bar-0.25.0b", "Baz-2026.1.17c"}));
  Key(L'\n');
  EXPECT_TRUE(menu->Projects_Mode());
  EXPECT_EQ(menu->Selection(), 1);
  auto screen = Screen_Of(agency.out.Take());
  EXPECT_EQ(screen.Row(4).substr(52, 13), L"Projects menu");
  EXPECT_EQ(screen.Row(8).substr(52, 9), L"Main menu");
  EXPECT_EQ(screen.Row(10).substr(52, 10), L"Foo-1.2.3a");
  EXPECT_EQ(screen.Row(14).substr(52, 14), L"Baz-2026.1.17c");
  EXPECT_EQ(screen.Row(16).substr(52, 48), std::wstring(48, L' '));  // nothing after item 4

  // Five steps from item 1 would pass the end; the selection stops at 4, and three steps up bring
  // it back to 1.
  Down(5);
  EXPECT_EQ(menu->Selection(), 4);
  Up();
  Up();
  Up();
  Key(L'\n');  // "Main menu"
  EXPECT_FALSE(menu->Projects_Mode());
  EXPECT_NE(agency.out.Take().find("ORGANIZER"), std::string::npos);
}

TEST_F(Menu, EmptyProjectListGivesOnlyMainMenu) {
  Switch_To_Menu();
  Key(L'\n');
  EXPECT_TRUE(menu->Projects_Mode());
  EXPECT_EQ(menu->Project_Items(), std::vector<std::string>{"Main menu"});
  // With a single item the selection has nowhere to go.
  Down();
  EXPECT_EQ(menu->Selection(), 1);
}

TEST_F(Menu, EnterOnItsOwnItemDoesNothing) {
  Switch_To_Menu();
  // Ten steps from item 1 select item 11, the MENU itself.
  Down(10);
  agency.out.Take();
  Key(L'\n');
  EXPECT_EQ(agency.out.Take(), "");
  EXPECT_TRUE(agency.journal.Take().empty());
  // Neither a suspend nor a wake took place: the agent and the mode stay as they were.
  EXPECT_EQ(agency.app.Current_Agent, menu);
  EXPECT_EQ(agency.app.Mode, Mode_Enum::MENU);
}

TEST_F(Menu, EnterOnAnAgentHandsTheScreenOver) {
  Switch_To_Menu();
  Key(L'x');  // any other character is ignored
  EXPECT_EQ(agency.out.Take(), "");
  Down();
  Key(L'\n');
  // Done before the key returned: the MENU is suspended and ORGANIZER woken with 0.
  EXPECT_EQ(agency.journal.Take(), (std::vector<std::string>{"ORGANIZER:WAKE 0"}));
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::ORGANIZER));
  EXPECT_EQ(agency.app.Previous_Agent, menu);
  EXPECT_EQ(agency.app.Mode, Mode_Enum::ORGANIZER);
  EXPECT_TRUE(menu->Is_Suspended());
  EXPECT_EQ(agency.app.console.Get_Mode.Call(), Mode_Enum::ORGANIZER);
  // The next key must reach the woken agent and no longer the menu.
  Key(L'k');
  EXPECT_EQ(agency.journal.Take(), (std::vector<std::string>{"ORGANIZER:CHAR k"}));

  // Back to the menu: a wake from the suspended state shows item 1 again.
  Switch_To_Menu();
  EXPECT_EQ(menu->Selection(), 1);
  EXPECT_FALSE(menu->Is_Suspended());
}

TEST_F(Menu, ProjectProgramRunsInItsDirectoryWithTheTypedArguments) {
  Add_Project("Foo", {1, 2, 3, 'a'});
  // The directory carries the full item text, while the program inside it is named without the
  // version: Foo-1.2.3a/bin/Foo.
  std::filesystem::create_directories(folder / "Foo-1.2.3a" / "bin");
  Switch_To_Menu();
  Key(L'\n');
  Down();
  agency.out.Take();
  struct Case {
    std::string Typed;
    std::vector<std::string> Arguments;
  };
  // Quotes do not group words: 'c d' arrives as two arguments, each keeping its quote character.
  // An empty line gives the program alone.
  for (const Case& c : {Case{"x y", {"bin/Foo", "x", "y"}},
                        Case{"  a\t b  'c d'  ", {"bin/Foo", "a", "b", "'c", "d'"}},
                        Case{"", {"bin/Foo"}}}) {
    runs.Typed = c.Typed;
    // Arguments is emptied for each case and must hold exactly one run afterwards; Directories
    // keeps growing, which is why its last element is read.
    runs.Arguments.clear();
    Key(L'\n');
    const std::string bytes = agency.out.Take();
    EXPECT_EQ(bytes.find("\nProgram name : Foo-1.2.3a/bin/Foo\nArguments :"), 0u) << bytes;
    ASSERT_EQ(runs.Arguments.size(), 1u);
    EXPECT_EQ(runs.Arguments[0], c.Arguments);
    EXPECT_EQ(runs.Directories.back(), folder / "Foo-1.2.3a");
    EXPECT_NE(bytes.find(Highlighted("Foo-1.2.3a")), std::string::npos);  // drawn again
  }
  // A program that cannot start changes nothing more: the menu comes back.
  runs.Fail_To_Start = true;
  Key(L'\n');
  EXPECT_TRUE(menu->Projects_Mode());
  // Item 2 is the project, so the failed start has not moved the selection.
  EXPECT_EQ(menu->Selection(), 2);
  EXPECT_NE(agency.out.Take().find(Highlighted("Foo-1.2.3a")), std::string::npos);
}

TEST_F(Menu, MissingProjectDirectoryRunsNothing) {
  Add_Project("Gone", {1, 0, 0, 'a'});
  Switch_To_Menu();
  Key(L'\n');
  Down();
  agency.out.Take();
  runs.Typed = "x";
  Key(L'\n');
  const std::string bytes = agency.out.Take();
  // The fake reader echoes nothing, so the message follows the prompt on the same line.
  EXPECT_NE(bytes.find("Arguments :Directory not found\n"), std::string::npos);
  // The arguments are asked for even though the directory is missing; that check comes after the
  // prompt.
  EXPECT_EQ(runs.Reads, 1);
  EXPECT_TRUE(runs.Arguments.empty());
  EXPECT_NE(bytes.find(Highlighted("Gone-1.0.0a")), std::string::npos);

  // Now the input ends at the prompt: again nothing runs and the projects menu comes back.
  runs.Keyboard_Ended = true;
  Key(L'\n');
  EXPECT_TRUE(runs.Arguments.empty());
  EXPECT_NE(agency.out.Take().find("Projects menu"), std::string::npos);
}

TEST_F(Menu, InterruptAtTheArgumentsPromptCancelsTheLaunchAndRedraws) {
  Add_Project("Foo", {1, 2, 3, 'a'});
  std::filesystem::create_directories(folder / "Foo-1.2.3a" / "bin");
  Switch_To_Menu();
  Key(L'\n');
  Down();
  agency.out.Take();
  runs.Interrupted = true;
  Key(L'\n');
  EXPECT_EQ(runs.Reads, 1);
  EXPECT_TRUE(runs.Arguments.empty());
  // The lines of the prompt are cleared and the projects menu is drawn again, as it was.
  const agency_test::Screen screen = Screen_Of(agency.out.Take());
  EXPECT_FALSE(screen.Shows(L"Program name"));
  EXPECT_FALSE(screen.Shows(L"Arguments :"));
  EXPECT_TRUE(screen.Shows(L"Projects menu"));
  EXPECT_TRUE(menu->Projects_Mode());
  EXPECT_EQ(menu->Selection(), 2);
  // The cancelled launch must leave nothing behind that affects the next one.
  runs.Interrupted = false;  // the next launch runs as usual
  runs.Typed = "x";
  Key(L'\n');
  ASSERT_EQ(runs.Arguments.size(), 1u);
  EXPECT_EQ(runs.Arguments[0], (std::vector<std::string>{"bin/Foo", "x"}));
}

TEST_F(Menu, LongNamesAreDrawnCutAndRunWhole) {
  // With the version the item has 67 characters, but an item is drawn 48 wide.
  const std::string name(60, 'N');
  Add_Project(name, {1, 0, 0, 'a'});
  std::filesystem::create_directories(folder / (name + "-1.0.0a"));
  Switch_To_Menu();
  Key(L'\n');
  Down();
  // Taken before Enter, so the search for 49 letters in a row sees only the menu, not the launch
  // prompt.
  const std::string bytes = agency.out.Take();
  EXPECT_NE(bytes.find(std::string(48, 'N') + "\x1b[0m"), std::string::npos);
  EXPECT_EQ(bytes.find(std::string(49, 'N')), std::string::npos);
  Key(L'\n');
  ASSERT_EQ(runs.Arguments.size(), 1u);
  // The cut applies to the drawing alone; the program keeps all 60 letters.
  EXPECT_EQ(runs.Arguments[0][0], "bin/" + name);
}

TEST_F(Menu, ProjectsMenuListsOnlyWhatFitsTheWindow) {
  for (int i = 1; i <= 40; ++i) Add_Project("P" + std::to_string(i), {1, 0, 0, 'a'});
  Switch_To_Menu();
  // Items on interior lines 7, 9, ..., 65 of a 67-line terminal: 30 items.
  EXPECT_EQ(menu->Project_Items().size(), 30u);
  Key(L'\n');
  Down(40);
  EXPECT_EQ(menu->Selection(), 30);
  EXPECT_EQ(Screen_Of(agency.out.Take()).Row(66).substr(52, 10), L"P29-1.0.0a");
}

// One line short of the 49 that the message asks for.
struct Small_Menu : Menu {
  Small_Menu() : Menu(48) {}
};

TEST_F(Small_Menu, TerminalUnder49LinesSaysSoAndItsKeysChangeNothing) {
  // Switch_To_Menu is not used here because it would throw away the very output to be checked.
  agency.app.console.Switch_Mode.Call(Mode_Enum::MENU);
  agency.app.console.Get_Mode.Call();
  std::string bytes = agency.out.Take();
  EXPECT_EQ(bytes.find("Main menu"), std::string::npos);
  EXPECT_EQ(Screen_Of(bytes).Row(1), L"MENU needs a terminal of 49 lines and 164 columns");
  Down();
  Key(L'\n');
  EXPECT_EQ(menu->Selection(), 1);
  // One bell for the line key and one for Enter, with no redraw.
  EXPECT_EQ(agency.out.Take(), "\a\a");
  EXPECT_EQ(agency.app.Current_Agent, menu);
  // The console's own switches go on.
  agency.app.console.Switch_Mode.Call(Mode_Enum::ORGANIZER);
  EXPECT_EQ(agency.app.console.Get_Mode.Call(), Mode_Enum::ORGANIZER);
}

TEST(Split_Arguments, RunsOfBlanks) {
  using Q::Agence::Menu::Split_Arguments;
  // Blanks and tabs separate and are dropped, so a line of blanks gives no argument at all.
  // Quotes, $ and ; stay ordinary characters of their word.
  EXPECT_TRUE(Split_Arguments("").empty());
  EXPECT_TRUE(Split_Arguments(" \t ").empty());
  EXPECT_EQ(Split_Arguments("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(Split_Arguments(" a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Split_Arguments("\"a b\" $HOME;ls"),
            (std::vector<std::string>{"\"a", "b\"", "$HOME;ls"}));
  // The name is cut at the last dash, so dashes inside it survive; without a dash the whole text
  // is the name.
  EXPECT_EQ(Q::Agence::Menu::Project_Name("Foo-Bar-1.2.3a"), "Foo-Bar");
  EXPECT_EQ(Q::Agence::Menu::Project_Name("Plain"), "Plain");
}

}  // namespace
