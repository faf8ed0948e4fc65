// The ORGANIZER and PERSON agents driven through the console, as the key loop drives them.
#include "agents/organizer/q-organizer-agents.hpp"
#include "agents/organizer/q-organizer-builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <sys/stat.h>

#include "agency/agency_fixture.hpp"
#include "model/q-balance.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

using Q::Class_Enum;
using Q::Mode_Enum;
using namespace Q::Organizer;
namespace fs = std::filesystem;

// A missing file reads as an empty string, so a test can compare with "" to show that nothing was
// written.
std::string Read(const fs::path& file) { return platform::Read_File_If_Exists(file).value_or(""); }

struct Organizer : ::testing::Test {
  // The size is a parameter so that derived fixtures can run the same set-up on a smaller
  // terminal.
  explicit Organizer(int lines = 67, int columns = 240) : agency(lines, columns) {}
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("h13-organizer-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    agency.Make_Recording_Agents();
    // Both agents get this fixed time in place of the real clock, so nothing that depends on the
    // time differs between runs.
    auto now = [] { return platform::UTC_Time_Value("2026-12-17 10:00:00"); };
    auto organizer = std::make_unique<ORGANIZER_RECORD>(agency.app, folder, now, std::chrono::hours(1));
    auto person = std::make_unique<PERSON_RECORD>(agency.app, folder, now, std::chrono::hours(1));
    // Kept before the unique_ptrs are moved into the agency, which owns both agents from then on.
    // The locals hide the members of the same name, hence this.
    this->organizer = organizer.get();
    this->person = person.get();
    agency.Put_Agent(std::move(organizer));
    agency.Put_Agent(std::move(person));
    agency.Start_Up();
  }
  void TearDown() override { fs::remove_all(folder); }

  void Switch(Mode_Enum mode) {
    agency.app.console.Switch_Mode.Call(mode);
    agency.app.console.Get_Mode.Call();
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) agency.app.console.Forward_Character.Call(c);
  }
  int Bells(const std::string& bytes) { return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\a')); }
  // Takes its size from the application and not from constants, so it also fits the smaller
  // fixtures. It replays everything since the last Take without consuming it.
  agency_test::Screen Screen_Now() {
    agency_test::Screen screen(agency.app.Term_Lines, agency.app.Term_Columns);
    screen.Replay(agency.out.Peek());
    return screen;
  }
  fs::path File() const { return folder / "q-organizer.txt"; }

  agency_test::Agency agency;
  fs::path folder;
  ORGANIZER_RECORD* organizer = nullptr;
  PERSON_RECORD* person = nullptr;
};

TEST_F(Organizer, FreshWakeShowsAnEmptyTreeAndStartsTheClock) {
  Switch(Mode_Enum::ORGANIZER);
  auto screen = Screen_Now();
  EXPECT_EQ(screen.Row(6).substr(4, 10), L"Obj = null");
  // With no current object the prompt is the bare sign; once a root exists its name stands in
  // front, as in "Home# ".
  EXPECT_EQ(screen.Row(28).substr(2, 2), L"# ");
  EXPECT_TRUE(organizer->Clock().Ticking());
  // Leaving for another mode must stop the clock, or it would go on ticking for a view that is no
  // longer shown.
  agency.app.console.Switch_Mode.Call(Mode_Enum::LOG);
  agency.app.console.Get_Mode.Call();
  EXPECT_FALSE(organizer->Clock().Ticking());
}

TEST_F(Organizer, FormsBuildAndSaveAndRefuseBadDates) {
  Switch(Mode_Enum::ORGANIZER);
  // In an empty tree the first object made becomes the root and the current object, so later
  // objects are added beneath it.
  Type(L"make universe\nHome\n");
  EXPECT_EQ(organizer->Make_Kind(), Class_Enum::NONE);
  EXPECT_NE(Read(File()).find("Home"), std::string::npos);
  EXPECT_EQ(Screen_Now().Row(28).substr(2, 6), L"Home# ");

  // The text has the right shape but February has no 30th day, so a check of the format alone
  // would let it through.
  Type(L"make EVENT\nDentist\n2024-02-30 10:00:00");
  agency.out.Take();
  Type(L"\n");  // no such day: the bell, the field emptied and still the one typed
  EXPECT_EQ(Bells(agency.out.Take()), 1);
  EXPECT_EQ(organizer->Form_Of(Class_Enum::EVENT).Current, 2);
  EXPECT_EQ(Field_Text(organizer->Form_Of(Class_Enum::EVENT), 2), L"");
  // Starts with the date again: the form still waits in field 2, and the remaining texts fill the
  // fields after it in order.
  Type(L"2024-05-01 14:30:00\n45\nRoom 2\nweekly\n");
  EXPECT_EQ(organizer->Make_Kind(), Class_Enum::NONE);
  const std::string saved = Read(File());
  EXPECT_NE(saved.find("Dentist"), std::string::npos);
  EXPECT_NE(saved.find("2024-05-01 14:30:00"), std::string::npos);

  Type(L"remove 1\n");
  EXPECT_EQ(Read(File()).find("Dentist"), std::string::npos);
  EXPECT_NE(Read(File()).find("Home"), std::string::npos);
}

// A field that refuses its text at Enter rings, is emptied and stays the one typed, in every
// form with such a field, in both agents: what is typed next lands in that field alone, shown
// without the refused text, and the object is made with each text in its own place.
TEST_F(Organizer, ARefusedFieldIsEmptiedAndTheNextTextsLandInTheirOwnFields) {
  struct Case {
    // The keys in typing order: the kind to make, the fields before the refusing one with their
    // Enters, the text refused, the text taken instead, and the fields that follow. Saved is what
    // the file must then contain.
    std::wstring make, before, refused, taken, after, saved;
    // Counted from 1, as Current and Field_Text count: 2 is the field after the name.
    std::size_t field;
  };
  // Each refused text is close to a valid one: a date without its time, a number with a unit,
  // letters for an amount. The amount 12.5 is taken as typed but saved with two decimals, as
  // 12.50.
  const Case cases[] = {
      {L"profile", L"Ada\n", L"1990-01-01", L"1990-01-01 00:00:00", L"Street\n555\nada@example.org\n",
       L"1990-01-01 00:00:00", 2},
      {L"event", L"Dentist\n", L"2024-05-01", L"2024-05-01 14:30:00", L"45\nRoom 2\nweekly\n",
       L"2024-05-01 14:30:00", 2},
      {L"job", L"Sweep\n2024-05-01 08:00:00\n", L"30 min", L"30", L"Yard\nweekly\n", L"Yard", 3},
      {L"content", L"Books\nPaper\n", L"abc", L"12.5", L"", L"12.50", 3},
      {L"planning", L"May\n2024-05-01 00:00:00\n", L"2024-05-31", L"2024-05-31 23:00:00", L"",
       L"2024-05-31 23:00:00", 3},
  };
  for (const auto mode : {Mode_Enum::ORGANIZER, Mode_Enum::ENTREPRISE}) {
    Switch(mode);
    auto* agent = mode == Mode_Enum::ORGANIZER ? static_cast<Organizer_View_Agent*>(organizer)
                                               : static_cast<Organizer_View_Agent*>(person);
    // The agents keep separate files, so every form is checked in the file of the agent that made
    // the object.
    const fs::path file = folder / (mode == Mode_Enum::ORGANIZER ? "q-organizer.txt" : "q-person.txt");
    Type(L"make universe\nHome\n");
    for (const auto& c : cases) {
      const std::string what = platform::Image(mode) + " " + platform::To_UTF8(c.make);
      agency.out.Take();  // the screen below: from the form's opening on
      Type(L"make " + c.make + L"\n" + c.before + c.refused);
      // The output since the form's opening is kept for the screen, so the bell is measured as a
      // difference: bells after Enter less those already there.
      const int rung = Bells(agency.out.Peek());
      Type(L"\n");
      EXPECT_EQ(Bells(agency.out.Peek()) - rung, 1) << what;
      // The replay includes the typing of the refused text, so it is missing here only if the
      // agent has drawn over it.
      EXPECT_FALSE(Screen_Now().Shows(c.refused)) << what;
      const auto kind = agent->Make_Kind();
      // Fatal, because the lines below look up the form by this kind and there is none to look up
      // once the form has closed.
      ASSERT_NE(kind, Class_Enum::NONE) << what;
      EXPECT_EQ(agent->Form_Of(kind).Current, c.field) << what;
      EXPECT_EQ(Field_Text(agent->Form_Of(kind), c.field), L"") << what;
      Type(c.taken);
      EXPECT_EQ(Field_Text(agent->Form_Of(kind), c.field), c.taken) << what;
      Type(L"\n" + c.after);
      EXPECT_EQ(agent->Make_Kind(), Class_Enum::NONE) << what;
      const std::string saved = Read(file);
      EXPECT_NE(saved.find(platform::To_UTF8(c.saved)), std::string::npos) << what << "\n" << saved;
      // Refused and taken text joined together would mean the field was not emptied before the
      // next text was typed.
      EXPECT_EQ(saved.find(platform::To_UTF8(c.refused + c.taken)), std::string::npos) << what;
    }
    const std::string saved = Read(file);
    // The line break on both sides demands a whole line of its own, so a text that ran into a
    // neighbouring field would not match.
    for (const char* line : {"Street", "555", "ada@example.org"})
      EXPECT_NE(saved.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << saved;
  }
}

TEST_F(Organizer, CtrlACancelsAFormAndCarClosesOnTheNextKey) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\nmake book\nTitle\x01");
  EXPECT_EQ(organizer->Make_Kind(), Class_Enum::NONE);
  // The cancelled form is emptied as well as closed, so the next book does not start with the old
  // title.
  EXPECT_EQ(Field_Text(organizer->Form_Of(Class_Enum::BOOK), 1), L"");
  EXPECT_EQ(Read(File()).find("Title"), std::string::npos);
  // A car has labels but no field to type into, so the form just stays on screen until another key
  // comes.
  Type(L"make car\n");
  EXPECT_EQ(organizer->Make_Kind(), Class_Enum::CAR);
  EXPECT_TRUE(Screen_Now().Shows(L"Model : "));
  Type(L"l");  // closes the labels and goes to the command line
  EXPECT_EQ(organizer->Make_Kind(), Class_Enum::NONE);
  // The key that closes the labels is not swallowed: it is the first character of the next
  // command.
  EXPECT_EQ(organizer->Command_Text(), L"l");
}

TEST_F(Organizer, AttributeEntry) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\nattribute\n");
  EXPECT_EQ(organizer->Last_Command(), Object_Cmd_Enum::ATTRIBUTE);
  // Exactly fills the name field. The next character must ring and leave the length at 45.
  Type(std::wstring(45, L'n'));
  agency.out.Take();
  Type(L"n");
  EXPECT_EQ(Bells(agency.out.Take()), 1);
  EXPECT_EQ(organizer->Attribute_Form().Fields[1].Last, 45);
  Type(L"\x01");  // both fields emptied, the entry stays open
  EXPECT_EQ(organizer->Attribute_Form().Fields[1].Last, 0);
  EXPECT_EQ(organizer->Last_Command(), Object_Cmd_Enum::ATTRIBUTE);
  Type(L"\n");  // empty field: bell
  Type(L"color\nblue\n");
  EXPECT_EQ(organizer->Last_Command(), Object_Cmd_Enum::NULL_CMD);
  EXPECT_NE(Read(File()).find("color"), std::string::npos);

  // Together with color these nine make ten attributes, which is as many as an object takes.
  for (int i = 0; i < 9; ++i) Type(L"attribute\na" + std::to_wstring(i) + L"\nv\n");
  const std::string ten = Read(File());
  // With the file gone, finding the same text again proves that it was written anew and not merely
  // left alone.
  fs::remove(File());
  Type(L"attribute\nextra\nv\n");  // an eleventh: nothing added, the file written all the same
  EXPECT_EQ(Read(File()), ten);
}

// An attribute name with a blank or "=" would read back from the file as another attribute.
TEST_F(Organizer, AttributeNamesThatWouldChangeOnReloadAreRefused) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\n");
  // An equals sign, a blank inside and a blank in front are each tried, since the check must look
  // at the whole name.
  for (const wchar_t* name : {L"k=v", L"my size", L" a"}) {
    Type(L"attribute\n" + std::wstring(name));
    agency.out.Take();
    Type(L"\n");
    EXPECT_EQ(Bells(agency.out.Take()), 1) << platform::To_UTF8(name);
    EXPECT_EQ(organizer->Attribute_Form().Current, 1) << platform::To_UTF8(name);
    EXPECT_EQ(organizer->Attribute_Form().Fields[1].Last, 0) << platform::To_UTF8(name);
    Type(L"x\n1\n");  // the emptied field takes a plain name
  }
  const std::string saved = Read(File());
  EXPECT_EQ(saved.find("k=v"), std::string::npos);
  EXPECT_EQ(saved.find("my size"), std::string::npos);
  // One attribute for each round. All three are called x, so a repeated name is added again and
  // does not replace the earlier one.
  EXPECT_EQ(agency.app.Organizer_Navigator.With_Lock([](const auto& tree) {
    return tree.Current->Data.Table.Attribute_Count;
  }), 3);
}

TEST_F(Organizer, ProfileNumbersContinueTheHighestAfterRemovalAndReload) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\n");
  // Ann gets number 1 and Bob number 2. The date and the three short texts fill the rest of the
  // form.
  for (const wchar_t* name : {L"Ann", L"Bob"})
    Type(std::wstring(L"make profile\n") + name + L"\n1990-01-01 00:00:00\na\nb\nc\n");
  Type(L"remove 1\n");  // Ann goes; Bob keeps number 2
  // A restart: the tree comes back from the file, counting one profile.
  agency.app.Organizer_Navigator.With_Lock([&](Q::Object_Trees::OBJECT_TREE_RECORD& tree) {
    tree = Q::Object_Trees::OBJECT_TREE_RECORD{};
    auto file = Q::Tree_Format::Wide_Input::Open(File());
    Q::Object_Trees::Load_Object_Tree(tree, file);
    // The count is 1 while the highest number in use is 2. Numbering from the count would give the
    // next profile 2 again, the same as Bob's.
    EXPECT_EQ(tree.Profile_Count, 1);
  });
  Type(L"make profile\nCid\n1990-01-01 00:00:00\na\nb\nc\n");
  std::vector<std::int32_t> numbers;
  agency.app.Organizer_Navigator.With_Lock([&](const Q::Object_Trees::OBJECT_TREE_RECORD& tree) {
    for (const auto& child : tree.Root->Data.Children) numbers.push_back(child->Data.Extra_Number);
  });
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{2, 3}));
}

TEST_F(Organizer, CommandLineLimitAndPrompt) {
  Switch(Mode_Enum::ORGANIZER);
  EXPECT_EQ(organizer->Command_Max(), 114);
  Type(L"make universe\nHome\n");
  // With Home's four letters in the prompt the line takes 110 characters, four fewer than the 114
  // allowed before there was a root. The next one rings and is not added.
  Type(std::wstring(110, L'x'));
  agency.out.Take();
  Type(L"x");
  // The command window (57 columns inside) shows the end of the line.
  EXPECT_EQ(Screen_Now().Row(28).substr(2, 57), std::wstring(57, L'x'));
  EXPECT_EQ(Bells(agency.out.Take()), 1);
  EXPECT_EQ(organizer->Command_Text().size(), 110u);
  // One bell is expected for the two keys together.
  Type(L"\n\x7f");  // an unknown command, then DEL on an empty line
  EXPECT_EQ(Bells(agency.out.Take()), 1);
}

struct Small_Organizer : Organizer {
  // Fewer lines leave a shorter list window, so that 25 entries need several pages.
  Small_Organizer() : Organizer(41) {}
};

TEST_F(Small_Organizer, PagingTheListWindow) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\n");
  // Making an object leaves the current one as it is, so all 25 become children of Home and not a
  // chain of nested objects.
  for (int i = 1; i <= 25; ++i) Type(L"make universe\nU" + std::to_wstring(i) + L"\n");
  Type(L"list\n");
  EXPECT_EQ(organizer->Line_Count(), 25u);
  auto& console = agency.app.console;
  std::vector<int> firsts;
  for (int i = 0; i < 3; ++i) {
    // Emptied on every round, so the count after the loop covers the last Page_Down alone.
    agency.out.Take();
    console.Page_Down.Call();
    firsts.push_back(organizer->First_Line());
  }
  // A page is ten lines here. The first line goes 0, 10, 20; a third step would start at 30, past
  // the 25 lines, so it stays at 20 and rings.
  EXPECT_EQ(firsts, (std::vector<int>{10, 20, 20}));
  EXPECT_EQ(Bells(agency.out.Take()), 1);  // the third rang
  // Two pages back lead from 20 to 0, so the third call finds nothing above and rings.
  console.Page_Up.Call();
  console.Page_Up.Call();
  agency.out.Take();
  console.Page_Up.Call();
  EXPECT_EQ(organizer->First_Line(), 0);
  EXPECT_EQ(Bells(agency.out.Take()), 1);
}

TEST_F(Organizer, PersonDatesViewSettlesTheMainBalance) {
  {
    // The guard lasts for this block only and is gone before the agent itself draws or settles the
    // balance.
    Q::Balance::Money_Guard guard;
    Q::Balance::Set_Folder(folder);
    // The order is that of the line shown below: capital, material, TVA in and TVA out.
    Q::Balance::Main_Balance = {Q::Balance::Amount::Value("1000.00"), Q::Balance::Amount::Value("240.00"),
                                Q::Balance::Amount::Value("40.00"), Q::Balance::Amount::Value("20.00")};
    Q::Balance::Write_Main_Balance();
  }
  Switch(Mode_Enum::ENTREPRISE);
  EXPECT_TRUE(Screen_Now().Shows(L" Capital :  1000.00, Material : 240.00, TVA In : 40.00, TVA Out : 20.00"));
  Type(L"\t");
  EXPECT_TRUE(person->Date_Mode());
  Type(L"\x14");  // Ctrl-T
  // Settling raises the capital from 1000.00 to 1220.00 and brings the other three amounts to
  // zero.
  EXPECT_TRUE(Screen_Now().Shows(L" Capital :  1220.00, Material : 0.00, TVA In : 0.00, TVA Out : 0.00"));
  {
    Q::Balance::Money_Guard guard;
    // Cleared first, so the figures checked next can only have come from the file.
    Q::Balance::Main_Balance = {};
    Q::Balance::Read_Main_Balance();
    // Count is in hundredths: 1220.00 is 122000.
    EXPECT_EQ(Q::Balance::Main_Balance.Available.Count(), 122000);
    EXPECT_EQ(Q::Balance::Main_Balance.Receivable.Count(), 0);
  }
  // The date line takes 111 characters; the 112th rings. As many DELs empty it again before a
  // proper date is typed.
  Type(std::wstring(111, L'9'));
  agency.out.Take();
  Type(L"9");
  EXPECT_EQ(Bells(agency.out.Take()), 1);
  Type(std::wstring(111, L'\x7f') + L"2024-03-02 12:00:00\n");
  EXPECT_EQ(platform::UTC_Image(person->List_Date()), "2024-03-02 12:00:00");
  // A date that is taken leaves the line empty, whereas a refused one stays there to be corrected.
  EXPECT_EQ(person->Date_Text(), L"");
  Type(L"2024-3-2\n");  // refused: the text stays
  EXPECT_EQ(person->Date_Text(), L"2024-3-2");
  // Tab leads out of the dates view even with a refused text still on the line.
  Type(L"\t");
  EXPECT_FALSE(person->Date_Mode());
  EXPECT_EQ(person->Offset(), 0);
}

TEST_F(Organizer, PersonTreeIsItsOwnAndHaltSaysSoOnce) {
  Switch(Mode_Enum::ENTREPRISE);
  Type(L"make universe\nMine\n");
  EXPECT_NE(Read(folder / "q-person.txt").find("Mine"), std::string::npos);
  // The other agent's file does not exist, which shows that the two trees share neither objects
  // nor storage.
  EXPECT_EQ(Read(File()), "");
  agency.out.Take();
  agency.app.console.Halt_All_Agents.Call();
  const std::string bytes = agency.out.Take();
  // First and last place being equal means at most one occurrence. It would also hold with none,
  // as both are then npos, so the next line rules that out.
  EXPECT_EQ(bytes.find("Person process halted\n"), bytes.rfind("Person process halted\n"));
  EXPECT_NE(bytes.find("Person process halted\n"), std::string::npos);
}

TEST_F(Organizer, NavigationCommands) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\nmake universe\nA\nmake universe\nB\n");
  // Goes into B, the second child, so Deep lands one level lower than A and B, and then returns to
  // Home.
  Type(L"switch 2\nmake universe\nDeep\nroot\n");
  // The name is copied out while the lock is held, so nothing refers into the tree after it is
  // released.
  auto current_name = [&] {
    return agency.app.Organizer_Navigator.With_Lock(
        [](const Q::Object_Trees::OBJECT_TREE_RECORD& tree) { return *tree.Current->Data.Name; });
  };
  EXPECT_EQ(current_name(), L"Home");
  // Started from Home, the search must go down through B to find it and then makes Deep the
  // current object.
  Type(L"search Deep\n");
  EXPECT_EQ(current_name(), L"Deep");
  EXPECT_TRUE(Screen_Now().Shows(L"Deep"));
  Type(L"parent\n");
  EXPECT_EQ(current_name(), L"B");
  Type(L"parent\nparent\n");  // at the first level: the root, kept in the path
  EXPECT_EQ(current_name(), L"Home");
  Type(L"switch 0\nswitch x\nswitch 9\n");  // refused silently
  EXPECT_EQ(current_name(), L"Home");
  agency.out.Take();
  // PRINT takes either a child's number or its name: 2 finds B, and A is found by name below.
  Type(L"print 2\n");
  EXPECT_TRUE(Screen_Now().Shows(L"Name : B"));
  Type(L"print A\n");
  EXPECT_TRUE(Screen_Now().Shows(L"Name : A"));
  Type(L"tree\n");
  EXPECT_EQ(organizer->Line_Count(), 6u);  // Home, a marker, A, B, a marker, Deep
  Type(L"remove\n");  // only the listing is refreshed
  EXPECT_EQ(organizer->Line_Count(), 6u);
  Type(L"\x0c");  // Ctrl+L forgets the listing
  EXPECT_EQ(organizer->Line_Count(), 0u);
}

// A number past the last child, however large, changes nothing: 2^32 + 1 is not child 1.
TEST_F(Organizer, NumbersBeyondTheChildrenChangeNothing) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\nmake universe\nA\nmake universe\nB\n");
  const std::string file = Read(File());
  // Gives the current object and its children in one text, so that a wrong move and a wrong
  // removal both show, as anything other than "Home: A B".
  auto names = [&] {
    return agency.app.Organizer_Navigator.With_Lock(
        [](const Q::Object_Trees::OBJECT_TREE_RECORD& tree) {
          std::wstring text = *tree.Current->Data.Name + L":";
          for (const auto& child : tree.Current->Data.Children) text += L" " + *child->Data.Name;
          return text;
        });
  };
  // The numbers run from just past the last child, through some that no longer fit 32 bits, to one
  // too long for 64. Cut to 32 bits, 4294967298 would be 2 and remove B.
  for (const wchar_t* line : {L"switch 3", L"switch 4294967297", L"switch 99999999999",
                              L"switch 99999999999999999999999", L"remove 3",
                              L"remove 4294967297", L"remove 99999999999",
                              L"remove 4294967298"}) {
    Type(std::wstring(line) + L"\n");
    EXPECT_EQ(names(), L"Home: A B") << platform::To_UTF8(line);
    EXPECT_EQ(Read(File()), file) << platform::To_UTF8(line);
  }
  agency.out.Take();
  Type(L"print 4294967297\n");  // no such child, and nothing of that name
  EXPECT_FALSE(Screen_Now().Shows(L"Name : A"));
  // A number within range still works, so the lines above were refused for their size and not
  // because the command does nothing.
  Type(L"remove 2\n");
  EXPECT_EQ(names(), L"Home: A");
}

// REMOVE past the last child changes nothing, in the tree or on file (not even rewritten), yet
// the listing shown is drawn again, as after any REMOVE; in both agents, after LIST and TREE.
TEST_F(Organizer, RemovePastTheLastChildRedrawsTheListingAndLeavesTheFile) {
  // Comparing the text alone would miss a file replaced by an identical one; a changed inode
  // number gives that away. It is 0 when the file cannot be read.
  auto inode = [](const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : ino_t{0};
  };
  for (auto [mode, file] : {std::pair{Mode_Enum::ORGANIZER, File()},
                            std::pair{Mode_Enum::ENTREPRISE, folder / "q-person.txt"}}) {
    Switch(mode);
    Type(L"make universe\nHome\nmake universe\nAlpha\nmake universe\nBravo\n");
    for (const wchar_t* listing : {L"list\n", L"tree\n"}) {
      const std::string what = platform::Image(mode) + " " + platform::To_UTF8(listing);
      Type(listing);
      const std::string saved = Read(file);
      const auto saved_inode = inode(file);
      // Fatal, since comparing the file before and after would prove nothing if the objects had
      // never been saved.
      ASSERT_NE(saved.find("Bravo"), std::string::npos) << what;
      agency.out.Take();
      Type(L"remove 3\n");
      // A blank screen is used because Screen_Now after a Take would serve as well but hides the
      // point: only rows drawn by this command can be counted.
      agency_test::Screen drawn(67, 240);  // what the command drew, on a blank screen
      drawn.Replay(agency.out.Take());
      int listed = 0;
      // The rows of the listing window. One row each for Alpha and Bravo makes two, after LIST as
      // after TREE.
      for (int line = 31; line <= 66; ++line)
        if (drawn.Row(line).find(L"Alpha") != std::wstring::npos ||
            drawn.Row(line).find(L"Bravo") != std::wstring::npos)
          ++listed;
      EXPECT_EQ(listed, 2) << what;
      EXPECT_EQ(Read(file), saved) << what;
      EXPECT_EQ(inode(file), saved_inode) << what;
    }
    Type(L"remove 2\n");  // the last child itself still goes
    EXPECT_EQ(Read(file).find("Bravo"), std::string::npos) << platform::Image(mode);
  }
}

// A change whose save fails rings and is taken back: the tree stays as its file has it.
TEST_F(Organizer, AFailedSaveRingsAndLeavesTheTreeAsItsFileHasIt) {
  Switch(Mode_Enum::ORGANIZER);
  Type(L"make universe\nHome\nmake universe\nA\nmake universe\nB\nlist\n");
  const std::string file = Read(File());
  // Numbers, names, child count and attribute count in one text, so a change taken back only in
  // part is noticed.
  auto state = [&] {
    return agency.app.Organizer_Navigator.With_Lock(
        [](const Q::Object_Trees::OBJECT_TREE_RECORD& tree) {
          std::wstring text;
          for (const auto& child : tree.Current->Data.Children)
            text += std::to_wstring(child->Data.Number) + *child->Data.Name + L" ";
          return text + std::to_wstring(tree.Current->Data.Child_Count) + L" attributes " +
                 std::to_wstring(tree.Current->Data.Table.Attribute_Count);
        });
  };
  const std::wstring before = state();
  // Reads as child 1 named A, child 2 named B, two children and no attributes.
  EXPECT_EQ(before, L"1A 2B 2 attributes 0");
  {
    platform::Failing_File_System failing(0);
    // The replacement lasts to the end of this block, after which saving works again.
    platform::Scoped_File_System scope(failing);
    // Covers each kind of change: removing the first child, which shifts the number of the other,
    // removing the last, adding one, and adding an attribute.
    for (const wchar_t* keys : {L"remove 1\n", L"remove 2\n", L"make universe\nC\n",
                                L"attribute\nk\nv\n"}) {
      agency.out.Take();
      Type(keys);
      EXPECT_EQ(Bells(agency.out.Peek()), 1) << platform::To_UTF8(keys);
      EXPECT_EQ(state(), before) << platform::To_UTF8(keys);
      EXPECT_EQ(Read(File()), file) << platform::To_UTF8(keys);
    }
    Type(L"list\n");
    // B is still listed as number 2, so the failed removals have left neither a gap nor a new
    // numbering behind.
    EXPECT_TRUE(Screen_Now().Shows(L" 2 UNIVERSE B"));
  }
  Type(L"remove 1\n");  // the file system works again
  // This time the removal holds, and B moves up from number 2 to number 1.
  EXPECT_EQ(state(), L"1B 1 attributes 0");
  EXPECT_EQ(Read(File()).find("\nA\n"), std::string::npos);
}

// At the agents' stated minimum the listing window shows LIST's and TREE's lines: two events
// listed, and the tree's root with its first child.
struct Smallest_Organizer : Organizer {
  Smallest_Organizer() : Organizer(34, 232) {}
};

TEST_F(Smallest_Organizer, ListAndTreeShowTheirLinesAtTheStatedMinimum) {
  for (const auto mode : {Mode_Enum::ORGANIZER, Mode_Enum::ENTREPRISE}) {
    const auto need = (mode == Mode_Enum::ORGANIZER ? static_cast<Organizer_View_Agent*>(organizer)
                                                    : static_cast<Organizer_View_Agent*>(person))
                          ->Minimum_Size();
    // Ties the fixture's 34 by 232 to what both agents state. If a minimum changes, this fails and
    // the fixture must follow, or the test would no longer run at the limit.
    EXPECT_EQ(need.Lines, agency.app.Term_Lines);
    EXPECT_EQ(need.Columns, agency.app.Term_Columns);
    Switch(mode);
    Type(L"make universe\nHome\n");
    for (const wchar_t* name : {L"Dentist", L"Barber"})
      Type(std::wstring(L"make event\n") + name + L"\n2024-05-01 14:30:00\n45\nRoom\nx\n");
    // Drops what making the events drew, so their names on the screen below can only come from the
    // listing.
    agency.out.Take();
    Type(L"list\n");
    auto screen = Screen_Now();
    EXPECT_TRUE(screen.Shows(L" 1 EVENT Dentist")) << platform::Image(mode);
    EXPECT_TRUE(screen.Shows(L" 2 EVENT Barber")) << platform::Image(mode);
    Type(L"tree\n");
    screen = Screen_Now();
    EXPECT_TRUE(screen.Shows(L"+  1 UNIVERSE Home")) << platform::Image(mode);
    EXPECT_TRUE(screen.Shows(L"+  1 EVENT Dentist")) << platform::Image(mode);
    Type(L"\x0c");  // Ctrl-L: the listing off, for the other agent
  }
}

struct Tiny_Organizer : Organizer {
  // Four lines fewer than the agents' minimum of 34, with the width left ample, so the height
  // alone is too small.
  Tiny_Organizer() : Organizer(30) {}
};

TEST_F(Tiny_Organizer, WakeOnATooSmallTerminalRingsAndDrawsNothing) {
  agency.app.console.Switch_Mode.Call(Mode_Enum::ORGANIZER);
  agency.app.console.Get_Mode.Call();
  const std::string bytes = agency.out.Take();
  // This text is what a fresh wake draws first of all in an empty tree, so its absence shows that
  // the view was not drawn.
  EXPECT_EQ(bytes.find("Obj = null"), std::string::npos);
  // The console does not wake it: it says what the agent needs instead.
  EXPECT_NE(bytes.find("ORGANIZER needs a terminal of "), std::string::npos);
  // A clock started here would later draw into a view that does not fit the terminal.
  EXPECT_FALSE(organizer->Clock().Ticking());
}

}  // namespace
