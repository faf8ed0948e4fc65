#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "agents/projects/commands_fixture.hpp"
#include "agents/projects/q-agence-manager-upgrade.hpp"
#include "platform/wide.hpp"

namespace {

using commands_test::Read;
using manager_test::Manager_Test;
using Q::Agence::Manager::Page_Enum;

const wchar_t LF = L'\n', TAB = L'\t', DEL = 127, CTRL_T = 20, CTRL_R = 18;

void Type(Manager_Test& t, std::wstring_view text) {
  for (wchar_t c : text) t.manager->Receive_Character.Call(c);
}

std::string Cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(Manager_Commands, MakeArgumentsSplitAtBlanksWithQuotesEscapesAndTheFinalNul) {
  using V = std::vector<std::string>;
  const std::tuple<const char*, bool, V> cases[] = {
      {"all", true, V{"all"}},
      {"all ", true, V{"all", ""}},
      {"", true, V{""}},
      {"a  b", true, V{"a", "b"}},
      {"\"a b\" c", true, V{"a b", "c"}},
      {"a\\ b \\\"c", true, V{"a b", "\"c"}},
      {"N-V/N/C/", false, V{"N-V/N/C/"}},
      {"", false, V{}},
  };
  for (const auto& [text, nul, words] : cases)
    EXPECT_EQ(Q::Agence::Manager::Split_Arguments(text, nul), words) << '[' << text << ']';
}

TEST(Manager_Commands, WriteProjectListWritesTheNameTwiceThenTheComponents) {
  project_test::Folder folder;
  project_test::Make_Project(folder / "Ledger-1.4.12c", "Ledger", "1.4.12c");
  Q::Project::PROJECT_RECORD project(256);
  project.Name = "Ledger";
  project.Version = Q::Versions::Version_IO::Value("1.4.12c");
  const std::string before = Read(folder / "Ledger-1.4.12c/Project.lst");
  Q::Agence::Manager::Write_Project_List(project, folder.Path());
  EXPECT_EQ(Read(folder / "Ledger-1.4.12c/Project.lst"), before);
  project.Add_Component("Ledger.Core");
  project.Add_Component("Ledger.Io");
  Q::Agence::Manager::Write_Project_List(project, folder.Path());
  EXPECT_EQ(Read(folder / "Ledger-1.4.12c/Project.lst"), "Ledger\nLedger\nLedger.Core\nLedger.Io\n");
}

TEST(Manager_Commands, UpgradeCopiesTheTreeAndEditsItsTextsInOrder) {
  project_test::Folder folder;
  auto path = commands_test::Stub_Editor(folder);
  const auto old_tree = folder / "Ledger-1.4.12c";
  project_test::Make_Project(old_tree, "Ledger", "1.4.12c");
  std::filesystem::create_directories(old_tree / "log");
  platform::Save_File(old_tree / "log/Todo.lst-1.4.12c", "todo\n");
  platform::Save_File(old_tree / "Makefile", commands_test::Makefile);
  Q::Project::PROJECT_INFO_RECORD info;
  info.Name = "Ledger";
  info.Version = Q::Versions::Version_IO::Value("1.4.12c");
  Q::Logs::session_array sessions{};
  Q::Logs::log_array logs{};
  std::vector<std::string> printed;
  EXPECT_EQ(Q::Agence::Manager::Upgrade_Project(info, Q::Versions::Version_IO::Value("1.4.13a"),
                                                sessions, logs, folder.Path(),
                                                [&](std::string_view l) { printed.emplace_back(l); }),
            0);
  EXPECT_EQ(printed, (std::vector<std::string>{
                         "version Ledger 1 4 12 c", "Upgrade 1 4 13 a",
                         "cp -r Ledger-1.4.12c Ledger-1.4.13a",
                         "cp Ledger-1.4.12c/log/Todo.lst-1.4.12c Ledger-1.4.13a/log/Todo.lst-1.4.13a",
                         "emacs Ledger-1.4.13a/log/Todo.lst-1.4.13a"}));
  const std::string in = folder.Path().string() + " ";
  EXPECT_EQ(Read(folder / "emacs.log"),
            in + "Ledger-1.4.13a/log/Todo.lst-1.4.13a\n" + in + "Ledger-1.4.13a/Ledger/Ledger/src/Ledger.adb\n" +
                in + "Ledger-1.4.13a/HOWTO\n" + in + "Ledger-1.4.13a/HISTORY\n" + in +
                "Ledger-1.4.13a/doc/man/man1/Ledger.1\n" + in + "Ledger-1.4.13a/Makefile\n");
  EXPECT_EQ(Read(folder / "Ledger-1.4.13a/Versions.lst"), "1.4.13a\n");
  EXPECT_EQ(Read(folder / "Ledger-1.4.13a/log/Todo.lst-1.4.13a"), "todo\n");
  const std::string tree = (folder / "Ledger-1.4.13a").string();
  EXPECT_EQ(Read(folder / "Ledger-1.4.13a/make.log"),
            "head " + tree + "\ntail " + tree + "\nmsg " + tree + "\nall " + tree +
                "\nenlight-sources " + tree + "\nclean " + tree + "\n");

  // A copy that fails stops the upgrade before anything else.
  info.Version = Q::Versions::Version_IO::Value("9.9.9z");
  std::filesystem::remove(folder / "emacs.log");
  EXPECT_THROW(Q::Agence::Manager::Upgrade_Project(info, Q::Versions::Version_IO::Value("9.9.10a"),
                                                   sessions, logs, folder.Path(), [](std::string_view) {}),
               platform::Error);
  EXPECT_FALSE(std::filesystem::exists(folder / "emacs.log"));
}

class New_Project_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    commands_test::Make_Template(t.folder);
    template_bytes = Read(t.folder / ".Ada/Torvane-6.4.0.tar.gz");
    t.Start("");
    t.Wake();
    t.Key(LF);  // the blank project: the form
    ASSERT_EQ(t.manager->Page(), Page_Enum::NEW_PROJECT_PAGE);
  }
  void Fill(std::wstring_view name, std::wstring_view version) {
    Type(t, L"A ledger\n");
    Type(t, name);
    Type(t, L"\n");
    Type(t, version);
    Type(t, L"\nnobody\nLedger.Core\nLedger.Io\n");
  }
  Manager_Test t;
  std::string template_bytes;
};

TEST_F(New_Project_Test, CtrlTMakesTheTreeFromTheTemplateAndListsIt) {
  const std::string start = Cwd();
  Fill(L"Ledger", L"1.4.12c");
  t.Key(CTRL_T);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  const auto tree = t.folder / "Ledger-1.4.12c";
  EXPECT_EQ(Read(tree / "Project.lst"), "Ledger\nLedger\nLedger.Core\nLedger.Io\n");
  EXPECT_EQ(Read(tree / "Versions.lst"), "1.4.12c\n");
  EXPECT_EQ(Read(tree / "Copyright"), "nobody\n");
  EXPECT_EQ(Read(tree / "Abstract.txt"), "A ledger\n");
  const std::string d = tree.string();
  EXPECT_EQ(Read(tree / "make.log"), "pre " + d + "\ntail " + d + "\nhead " + d + "\nprepare " + d +
                                         "\nproject " + d + "\nall " + d + "\n");
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"Ledger#1", "#0"}));
  EXPECT_EQ(t.agency.app.Current_Project->Name, "Ledger");
  EXPECT_EQ(Read(t.folder / ".Ada/Torvane-6.4.0.tar.gz"), template_bytes);
  EXPECT_EQ(Cwd(), start);

  // The same texts again fail at the directory: nothing more is listed.
  t.manager->End_Key.Call();
  t.Key(LF);
  Fill(L"Ledger", L"1.4.12c");
  auto screen = t.Key(CTRL_T);
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_EQ(t.agency.app.Projects.Projects.size(), 2u);
}

// After Ctrl-T the first project is the chosen one, as drawn: Enter opens it, Tab opens its
// console, and an arrow moves from it.
TEST_F(New_Project_Test, AfterCtrlTTheChosenProjectIsTheOneTheKeysTake) {
  auto& app = t.agency.app;
  auto make = [&](std::wstring_view name) {
    if (t.manager->Page() != Page_Enum::NEW_PROJECT_PAGE) {
      t.manager->End_Key.Call();  // the blank project, then its form
      t.Key(LF);
    }
    Fill(name, L"1.0.0a");
    return t.Key(CTRL_T);
  };
  auto screen = make(L"Ledger");
  ASSERT_EQ(t.Names(app.Projects), (std::vector<std::string>{"Ledger#1", "#0"}));
  EXPECT_EQ(app.Current_Project_Num, 1);
  EXPECT_NE(t.last_output.find(t.Bold_Box(7, Q::Windows::Color::CYAN, Q::Windows::Color::WHITE)),
            std::string::npos);
  t.Key(LF);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_PAGE);
  ASSERT_TRUE(app.Current_Project);
  EXPECT_EQ(app.Current_Project->Name, "Ledger");
  t.Key(CTRL_R);
  ASSERT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);

  make(L"Abacus");
  ASSERT_EQ(t.Names(app.Projects), (std::vector<std::string>{"Ledger#1", "Abacus#2", "#0"}));
  t.Key(TAB);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_CONSOLE);
  EXPECT_EQ(app.Current_Project->Name, "Ledger");
  t.Key(DEL);  // an empty command line: back to the projects page
  ASSERT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);

  make(L"Cedar");
  t.manager->Line_Down.Call();
  EXPECT_EQ(app.Current_Project_Num, 2);
  EXPECT_EQ(app.Current_Project->Name, "Abacus");
  t.Key(LF);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_PAGE);
  EXPECT_EQ(app.Current_Project->Name, "Abacus");
}

// A version that is no version no longer becomes 0.0.0a: nothing is made.
TEST_F(New_Project_Test, AVersionThatIsNoVersionMakesNoTree) {
  Fill(L"Ledger", L"x");
  t.Key(CTRL_T);
  EXPECT_FALSE(std::filesystem::exists(t.folder / "Ledger-0.0.0a"));
  EXPECT_EQ(t.manager->Page(), Page_Enum::NEW_PROJECT_PAGE);
}

// A name that names no directory is refused at its line feed (and at Ctrl-T): the bell, the
// field emptied and still the one typed.
TEST_F(New_Project_Test, NamesThatAreNoDirectoryNameAreRefused) {
  const auto& form = t.agency.app.New_Project_Form;
  for (const wchar_t* name : {L"", L"-x", L".x", L"a/b", L"My Ledger"}) {
    t.Key(1);  // Ctrl-A: a fresh form
    Type(t, L"A ledger\n");
    Type(t, name);
    EXPECT_EQ(t.Key(LF).Bells(), 1) << platform::To_UTF8(name);
    EXPECT_EQ(form.Current, 2);
    EXPECT_EQ(form.Fields[2].Length, 0);
    EXPECT_EQ(form.Fields[2].Text, std::wstring(78, L' '));
    Type(t, name);
    EXPECT_EQ(t.Key(CTRL_T).Bells(), 1) << platform::To_UTF8(name);
    EXPECT_EQ(t.manager->Page(), Page_Enum::NEW_PROJECT_PAGE);
    EXPECT_EQ(form.Fields[2].Length, 0);
  }
  EXPECT_EQ(t.agency.app.Projects.Projects.size(), 1u);
}

TEST_F(New_Project_Test, FieldsHold78CharactersAndAnEmptyLibraryAddsNothing) {
  Type(t, std::wstring(78, L'a'));
  auto screen = t.Key(L'b');
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_EQ(t.agency.app.New_Project_Form.Fields[1].Length, 78);
  Type(t, L"\nLedger\n1.0.0a\n\n");  // to the Library field
  t.Key(LF);
  EXPECT_EQ(t.agency.app.Draft_Project->Component_Count(), 0);
  Type(t, L"Io\n");
  EXPECT_EQ(t.agency.app.Draft_Project->Component_Count(), 1);
  t.Key(CTRL_R);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
}

// The name rule at the form's Ctrl-T: a refused name rings and makes nothing; every name taken
// is in "Projects.lst" as soon as its tree is made, and reads back as it was typed.
TEST_F(New_Project_Test, TheNameRuleDecidesWhatIsMadeAndEveryMadeNameReadsBack) {
  struct Case {
    std::wstring name;
    bool made;
  };
  const Case cases[] = {
      {L"", false},          {L"My Proj", false}, {L"a\tb", false},   {L"\u2713", false},
      {L".x", false},        {L"-x", false},      {L"..", false},     {L"a/b", false},
      {L"Caf\u00e9", true},  {L"Ledger", true},   {L"a.b-c_d", true}, {std::wstring(78, L'n'), true},
  };
  auto set = [&](int field, std::wstring_view text) {
    auto& f = t.agency.app.New_Project_Form.Fields[field];
    f.Text.replace(0, text.size(), text);
    f.Length = static_cast<std::int32_t>(text.size());
  };
  std::vector<std::string> made;
  for (const auto& c : cases) {
    if (t.manager->Page() != Page_Enum::NEW_PROJECT_PAGE) {
      t.manager->End_Key.Call();  // the blank project, then its form
      t.Key(LF);
    }
    t.Key(1);  // Ctrl-A: a fresh form
    set(2, c.name);
    set(3, L"1.0.0a");
    set(4, L"nobody");
    auto screen = t.Key(CTRL_T);
    const std::string narrow = platform::To_Latin1(c.name);
    EXPECT_EQ(screen.Bells(), c.made ? 0 : 1) << narrow;
    if (!c.made) {
      EXPECT_EQ(t.manager->Page(), Page_Enum::NEW_PROJECT_PAGE) << narrow;
      continue;
    }
    made.push_back(narrow);
    EXPECT_TRUE(std::filesystem::is_directory(t.folder / (narrow + "-1.0.0a"))) << narrow;
    // Listed on disk already, before any shut-down.
    const std::string list = Read(t.folder / "Projects.lst");
    EXPECT_NE(list.find(narrow + "-1.0.0a  0.00000000000000000E+00\n"), std::string::npos) << list;
  }
  std::size_t trees = 0;
  for (const auto& entry : std::filesystem::directory_iterator(t.folder.Path()))
    trees += entry.is_directory() && entry.path().filename().string().ends_with("-1.0.0a");
  EXPECT_EQ(trees, made.size());

  Q::Projects_Manager::PROJECTS_MANAGER_RECORD back;
  Q::Projects_Manager::Load_Projects(back, "Projects.lst", t.folder.Path());
  std::vector<std::string> names;
  for (const auto& p : back.Projects) names.push_back(p->Name);
  EXPECT_EQ(names, made);
}

// A version that is no version (no release letter) rings at its line feed, is emptied and
// stays the one typed: "1.0.0" then "1.0.0a" makes the project 1.0.0a.
TEST_F(New_Project_Test, ARefusedVersionIsEmptiedAndTypedAgain) {
  const auto& form = t.agency.app.New_Project_Form;
  Type(t, L"A ledger\nLedger\n");
  for (const wchar_t* refused : {L"1.0.0", L"x", L"1.0.0ab", L""}) {
    Type(t, refused);
    auto screen = t.Key(LF);
    EXPECT_EQ(screen.Bells(), 1) << platform::To_UTF8(refused);
    EXPECT_EQ(form.Current, 3);
    EXPECT_EQ(form.Fields[3].Length, 0);
    EXPECT_EQ(t.Key(CTRL_T).Bells(), 1);
    EXPECT_EQ(t.manager->Page(), Page_Enum::NEW_PROJECT_PAGE);
  }
  Type(t, L"1.0.0a");
  EXPECT_EQ(t.Key(LF).Bells(), 0);
  EXPECT_EQ(form.Current, 4);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder.Path()), {}), 3);  // .Ada, Archives, Projects.lst
  Type(t, L"nobody\n");
  t.Key(CTRL_T);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_TRUE(std::filesystem::is_directory(t.folder / "Ledger-1.0.0a"));
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"Ledger#1", "#0"}));
}

// Ctrl-T on a field not yet entered refuses it the same way and brings the typing back to it;
// the fields after it keep their texts.
TEST_F(New_Project_Test, CtrlTEmptiesTheRefusedFieldAndTypesItAgain) {
  const auto& form = t.agency.app.New_Project_Form;
  Type(t, L"A ledger\nLedger\n1.0.0a\nnobody\n");
  ASSERT_EQ(form.Current, 5);
  auto& version = t.agency.app.New_Project_Form.Fields[3];  // as if typed and never entered
  version.Text.replace(0, 5, L"1.0.0");
  version.Length = 5;
  EXPECT_EQ(t.Key(CTRL_T).Bells(), 1);
  EXPECT_EQ(form.Current, 3);
  EXPECT_EQ(form.Fields[3].Length, 0);
  EXPECT_EQ(platform::To_Latin1(form.Fields[4].Text.substr(0, 6)), "nobody");
  Type(t, L"2.0.0b");
  t.Key(CTRL_T);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_EQ(Read(t.folder / "Ledger-2.0.0b/Copyright"), "nobody\n");
}

// A tar that fails (here: no template) rings, leaves no directory and no journal, and writes
// nothing over the screen: its complaint is in "nimb-spawn.stdout".
TEST_F(New_Project_Test, AFailingTarLeavesNothingAndStaysOffTheScreen) {
  std::filesystem::remove(t.folder / ".Ada/Torvane-6.4.0.tar.gz");
  Fill(L"Ledger", L"1.4.12c");
  auto screen = t.Key(CTRL_T);
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_FALSE(std::filesystem::exists(t.folder / "Ledger-1.4.12c"));
  EXPECT_FALSE(std::filesystem::exists(t.folder / Q::Projects_Manager::Journal_Name));
  EXPECT_EQ(t.last_output.find("tar"), std::string::npos) << t.last_output;
  EXPECT_NE(Read(t.folder / "nimb-spawn.stdout").find("tar"), std::string::npos);
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"#0"}));

  // A directory of that name made by someone else is refused before anything is made in it.
  std::filesystem::create_directories(t.folder / "Ledger-1.4.12c");
  platform::Save_File(t.folder / "Ledger-1.4.12c/mine", "x");
  commands_test::Make_Template(t.folder);
  EXPECT_EQ(t.Key(CTRL_T).Bells(), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder / "Ledger-1.4.12c"), {}), 1);
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"#0"}));
}

class Command_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    commands_test::Make_Template(t.folder);
    t.Project("Ledger", "1.4.12c", false, {"Ledger.Core"});
    platform::Save_File(t.folder / "Ledger-1.4.12c/Makefile", commands_test::Makefile);
    platform::Save_File(t.folder / "Makefile", commands_test::Makefile);
    t.Start("Ledger-1.4.12c 60\n");
    t.Wake();
  }
  std::string List() { return Read(t.folder / "Ledger-1.4.12c/Project.lst"); }
  Manager_Test t;
};

TEST_F(Command_Test, TheProjectPageLineAddsAndRemovesComponents) {
  t.Key(LF);
  ASSERT_EQ(t.manager->Page(), Page_Enum::PROJECT_PAGE);
  auto& project = *t.agency.app.Current_Project;
  Type(t, std::wstring(256, L'z'));
  EXPECT_EQ(t.Key(L'z').Bells(), 1);
  t.Key(DEL);
  for (int i = 0; i < 255; ++i) t.manager->Receive_Character.Call(DEL);
  EXPECT_EQ(t.Key(DEL).Bells(), 1);  // an empty line on the project page

  for (const wchar_t* refused : {L"add\n", L"add \n"}) {
    Type(t, refused);
    EXPECT_EQ(t.Look().Bells(), 1);
  }
  Type(t, L"add Io\n");
  Type(t, L"ADD Io\n");
  EXPECT_EQ(project.Component_Count(), 3);
  EXPECT_EQ(List(), "Ledger\nLedger\nLedger.Core\nIo\nIo\n");
  platform::Save_File(t.folder / "Ledger-1.4.12c/Project.lst", "changed\n");
  Type(t, L"remove 0\n");
  EXPECT_EQ(List(), "Ledger\nLedger\nLedger.Core\nIo\nIo\n");
  Type(t, L"remove two\n");
  Type(t, L"remove 9\n");
  EXPECT_EQ(project.Component_Count(), 3);
  auto screen = t.Key(LF);
  EXPECT_TRUE(screen.Shows(L"Command   :"));
  EXPECT_FALSE(screen.Shows(L"Command   : r"));
  Type(t, L"remove 2\n");
  EXPECT_EQ(List(), "Ledger\nLedger\nLedger.Core\nIo\n");
}

TEST_F(Command_Test, TheConsoleRunsMakeInTheTreeOrTheFolderAndShowsItsOutput) {
  const std::string start = Cwd();
  t.Key(TAB);
  ASSERT_EQ(t.manager->Page(), Page_Enum::PROJECT_CONSOLE);
  Type(t, L"make all");
  auto screen = t.Key(LF);
  const std::string tree = (t.folder / "Ledger-1.4.12c").string();
  EXPECT_EQ(Read(t.folder / "Ledger-1.4.12c/make.log"), "all " + tree + "\n");
  EXPECT_TRUE(screen.Shows(L"made all"));
  EXPECT_TRUE(std::filesystem::is_regular_file(t.folder / "Ledger-1.4.12c/nimb-spawn.stdout"));
  Type(t, L"make \n");
  EXPECT_EQ(Read(t.folder / "Ledger-1.4.12c/make.log"), "all " + tree + "\n");
  Type(t, L"make\n");  // no argument, in the working directory: its first target
  EXPECT_EQ(Read(t.folder / "make.log"), "pre " + t.folder.Path().string() + "\n");
  EXPECT_EQ(Cwd(), start);

  // DEL on an empty line ends the session.
  t.Key(DEL);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_FALSE(t.agency.app.Project_Session_Open);
}

TEST_F(Command_Test, TheEditorOpensTheSelectedComponentsDirectory) {
  auto path = commands_test::Stub_Editor(t.folder);
  // The LOG agent was current before: it is woken in the right half afterwards.
  t.agency.Put_Agent(std::make_unique<agency_test::Recording_Agent>(Q::Mode_Enum::LOG, t.agency.app,
                                                                    t.agency.journal));
  t.agency.app.Previous_Agent = t.agency.Agent(Q::Mode_Enum::LOG);
  t.Key(TAB);
  t.Key(LF);  // no component selected: nothing
  EXPECT_FALSE(std::filesystem::exists(t.folder / "emacs.log"));
  t.manager->Line_Down.Call();
  t.Key(LF);
  EXPECT_EQ(Read(t.folder / "emacs.log"),
            t.folder.Path().string() + " Ledger-1.4.12c/Ledger/Ledger.Core/\n");
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_CONSOLE);
  EXPECT_EQ(t.agency.journal.Take(), (std::vector<std::string>{"LOG:WAKE 120"}));
}

}  // namespace

namespace {

using Start = Q::Agence::Manager::MANAGER_RECORD::Session_Start;

// A project Ledger whose tree holds a main body and a library "Core" with a specification
// and a body; the session's checks see the files touched after the project was opened.
class Session_Test : public ::testing::Test {
 protected:
  void Open(const std::string& version, bool new_spec, bool new_body) {
    tree = t.folder / ("Ledger-" + version);
    t.Project("Ledger", version, false, {"Core"});
    platform::Save_File(tree / "Makefile", commands_test::Makefile);
    const auto main_body = tree / "Ledger/Ledger/src/ledger.adb";
    const auto spec = tree / "Ledger/Core/src/lib/core.ads";
    const auto body = tree / "Ledger/Core/src/lib/core.adb";
    for (const auto& file : {main_body, spec, body}) {
      std::filesystem::create_directories(file.parent_path());
      platform::Save_File(file, "   Version : constant String := \"0\";\n");
    }
    t.Start("Ledger-" + version + " 60\n");
    t.Wake();
    t.Key(LF);  // opens the project: the start date is now
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(main_body, now - std::chrono::hours(1));
    std::filesystem::last_write_time(spec, now + std::chrono::hours(new_spec ? 1 : -1));
    std::filesystem::last_write_time(body, now + std::chrono::hours(new_body ? 1 : -1));
    t.Look();
  }
  // Runs the session and answers the version of the new entry ("" when none was made).
  std::string Session(Start how, const std::optional<std::string>& prefix) {
    ok = t.manager->Version_Session(how, prefix);
    said = t.agency.out.Take();
    const auto& projects = t.agency.app.Projects.Projects;
    for (const auto& p : projects)
      if (p->Name == "Ledger" && p->Directory_Name() != tree.filename().string())
        return Q::Versions::Version_IO::Image(p->Version, '.');
    return "";
  }
  std::vector<std::string> Said_Lines() {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < said.size()) {
      auto end = said.find('\n', start);
      if (end == std::string::npos) end = said.size();
      lines.push_back(said.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  std::unique_ptr<manager_test::Scoped_Env> path = nullptr;
  Manager_Test t;
  std::filesystem::path tree;
  std::string said;
  bool ok = false;
};

TEST_F(Session_Test, NothingChangedStepsTheMinorOnTheConsoleAndOneMoreRevisionOnThePage) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3a", false, false);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "1.3.0b");
  EXPECT_TRUE(ok);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_EQ(Read(t.folder / "Ledger-1.3.0b/Versions.lst"), "1.3.0b\n");
  const std::string list = Read(t.folder / "Projects.lst");
  EXPECT_EQ(list.find("Ledger-1.3.0b "), list.find('\n') + 1) << list;  // after the open project
  EXPECT_EQ(t.agency.app.Projects.Projects.back()->Name, "");
  EXPECT_EQ(t.agency.app.Current_Project->Directory_Name(), "Ledger-1.2.3a");
  EXPECT_FALSE(t.agency.app.Project_Session_Open);
}

TEST_F(Session_Test, ThePageUpgradeShowsTheChecksAndStepsTheRevisionOnce) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3a", false, false);
  EXPECT_EQ(Session(Start::PAGE_UPGRADE, "Led"), "1.3.1b");
  const auto lines = Said_Lines();
  const std::vector<std::string> expected = {
      "Update version...", "-- check for New Specifications...", "New Description : FALSE",
      "-- check for New Implementation...", "New Implementation : FALSE", "-- Version Update...",
      "Project prefix : Led", "Project name : Ledger", "-- Editting release version...",
      "version Ledger 1 2 3 a", "Upgrade 1 3 1 b"};
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

// Only a newer body: a revision step, then the step that comes with the prefix.
TEST_F(Session_Test, ANewerBodyTakesTwoRevisionSteps) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3r", false, true);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "1.2.5r");
}

TEST_F(Session_Test, ANewerSpecificationTakesTwoMinorSteps) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3b", true, false);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "1.4.0a");
}

TEST_F(Session_Test, BothKindsTakeThreeMinorStepsAndRewriteTheChangedSources) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3b", true, true);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "1.5.0b");
  const std::string body = Read(tree / "Ledger/Core/src/lib/core.adb");
  EXPECT_NE(body.find("Version : constant String := 1.4.0b"), std::string::npos) << body;
}

TEST_F(Session_Test, WithoutAPrefixTheConsoleUpgradeStepsTheVersion) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3a", false, false);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, std::nullopt), "1.3.0b");
  EXPECT_NE(said.find("Project name : Ledger\n-- Editting release version...\n"), std::string::npos)
      << said;
}

// The date rule steps only the shared version: the tree of the same version cannot be copied,
// and the session ends quietly with the list as it was.
TEST_F(Session_Test, WithoutAPrefixTheDateRuleKeepsTheVersionAndTheCopyFailsQuietly) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3a", false, false);
  const std::string list = Read(t.folder / "Projects.lst");
  EXPECT_EQ(Session(Start::CONSOLE_CTRL_U, std::nullopt), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"Ledger#1", "#0"}));
  EXPECT_EQ(Read(t.folder / "Projects.lst"), list);
}

// A copy that fails undoes the new entry; the projects page keeps its chosen line: back there,
// Enter opens the project again.
TEST_F(Session_Test, AFailedCopyLeavesTheProjectsPageItsChosenLine) {
  path = commands_test::Stub_Editor(t.folder);
  platform::Save_File(t.folder / "bin/cp", "#!/bin/sh\nexit 1\n");
  ::chmod((t.folder / "bin/cp").c_str(), 0755);
  Open("1.2.3a", false, false);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(t.Names(t.agency.app.Projects), (std::vector<std::string>{"Ledger#1", "#0"}));
  t.Key(CTRL_R);
  ASSERT_EQ(t.manager->Page(), Page_Enum::PROJECTS_PAGE);
  EXPECT_EQ(t.agency.app.Projects_Cursor, t.agency.app.Projects.Projects.front());
  t.Key(LF);
  EXPECT_EQ(t.manager->Page(), Page_Enum::PROJECT_PAGE);
}

// A version whose tree exists already is refused before anything is rewritten, copied, listed
// or saved; the session's time still counts, and the key rings.
TEST_F(Session_Test, AnUpgradeOntoAnExistingVersionIsRefusedAndStillCountsTheTime) {
  path = commands_test::Stub_Editor(t.folder);
  Open("1.2.3a", false, false);
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "1.3.0b");
  const std::string list = Read(t.folder / "Projects.lst");
  const std::string editor = Read(t.folder / "emacs.log");
  const std::string body = Read(tree / "Ledger/Ledger/src/ledger.adb");

  // Again from the same project: 1.3.0b exists.
  t.Key(LF);  // opens the first project, Ledger-1.2.3a, again
  auto& project = *t.agency.app.Current_Project;
  ASSERT_EQ(project.Directory_Name(), "Ledger-1.2.3a");
  const auto worked = project.Work_Time;
  t.Look();
  EXPECT_EQ(Session(Start::CONSOLE_UPGRADE, "Led"), "1.3.0b");
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\a'), 1);
  EXPECT_EQ(Read(t.folder / "Projects.lst"), list);
  EXPECT_EQ(Read(t.folder / "emacs.log"), editor);
  EXPECT_EQ(Read(tree / "Ledger/Ledger/src/ledger.adb"), body);
  EXPECT_FALSE(std::filesystem::exists(t.folder / "Ledger-1.3.0b/Ledger-1.2.3a"));
  std::vector<std::string> listed;
  for (const auto& p : t.agency.app.Projects.Projects) listed.push_back(p->Directory_Name());
  EXPECT_EQ(listed, (std::vector<std::string>{"Ledger-1.2.3a", "Ledger-1.3.0b", "-0.0.0a"}));
  EXPECT_GT(project.Work_Time, worked);
  EXPECT_TRUE(t.agency.app.Project_Session_Open);

  // Ctrl-U on the console whose date rule keeps the version: refused, and it rings.
  EXPECT_EQ(Session(Start::CONSOLE_CTRL_U, std::nullopt), "1.3.0b");
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\a'), 1);
  EXPECT_EQ(Read(t.folder / "Projects.lst"), list);
}

}  // namespace
