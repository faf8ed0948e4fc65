// The person voice list, the PLANNING agent and its page, the CONTACTS agent and its page.
#include "agents/organizer/q-person-voice_list.hpp"
#include "agents/organizer/q-planning-agents.hpp"
#include "agents/organizer/q-planning-pages.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agency/q-agence-layouts.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "planning_test_support.hpp"

namespace {

using namespace Q::Organizer;
using namespace planning_test;
using Q::Mode_Enum;
using Q::Windows::Color;
namespace fs = std::filesystem;
namespace Books = Q::Accountant;

// ---------------------------------------------------------------- voice list

struct Voice_List : ::testing::Test {
  Voice_List() : agency(67, 240) {
    for (auto* w : {&start, &end, &table}) *w = agency.app.New_Window();
    start.Initialize(3, 1, 10, 60, Color::BLUE, Color::WHITE);
    end.Initialize(3, 61, 10, 60, Color::BLUE, Color::WHITE);
    table.Initialize(13, 1, 47, 120, Color::CYAN, Color::WHITE);
    for (auto& w : columns) w = agency.app.New_Window();
    Q::Agence::Layouts::Voice_Columns_Layout(columns, 67 - 23, 120, 0);
    Books::Main_Accountant().Clear();
  }
  ~Voice_List() override { Books::Main_Accountant().Clear(); }

  // Books an entry at the next free place. Entries are numbered from 1, so the counter is raised
  // first and then serves as both index and Voice_Num. The date order of the calls does not
  // matter, because the list is drawn sorted by date.
  void Invoice(int account, const char* date, const char* ht, const char* tva = "0",
               const char* ttc = "0") {
    auto& books = Books::Main_Accountant();
    auto& voice = books.Invoices(++books.Invoice_Count);
    voice.Voice_Num = books.Invoice_Count;
    voice.Account_Num = account;
    voice.Date = At(date);
    voice.Total_HT = Books::Amount::Value(ht);
    voice.Total_TVA = Books::Amount::Value(tva);
    voice.Total_TTC = Books::Amount::Value(ttc);
    voice.Peer_Name = L"Peer";
  }
  // Outvoices have a counter of their own, so an invoice and an outvoice can carry the same
  // number. TVA and TTC are not set here; a test that needs them writes them afterwards.
  void Outvoice(int account, const char* date, const char* ht) {
    auto& books = Books::Main_Accountant();
    auto& voice = books.Outvoices(++books.Outvoice_Count);
    voice.Voice_Num = books.Outvoice_Count;
    voice.Account_Num = account;
    voice.Date = At(date);
    voice.Total_HT = Books::Amount::Value(ht);
  }
  // The first Take drops what earlier calls wrote, so the returned screen shows this one drawing
  // and nothing else.
  agency_test::Screen Draw(const char* from, int row_limit) {
    agency.out.Take();
    Person_Voice_List(At(from), row_limit, start, end, table, columns);
    agency_test::Screen screen(67, 240);
    screen.Replay(agency.out.Take());
    return screen;
  }
  // Line `line` of the start (column 2) or end (column 62) box.
  static std::wstring Box(const agency_test::Screen& s, bool end_box, int line) {
    std::wstring row = s.Row(3 + line);
    // Padding to the full width keeps substr within the row when the drawn text stops before the
    // box. Index 61 is screen column 62, and 58 is the box width of 60 without its two frame
    // columns.
    row.resize(240, L' ');
    std::wstring text = row.substr(end_box ? 61 : 1, 58);
    // On a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased and the result is empty.
    return text.erase(text.find_last_not_of(L' ') + 1);
  }
  // Voice row `row`: the first column (Voice_Num) and the date column.
  static std::wstring Cell(const agency_test::Screen& s, int row, int column, int width) {
    (void)width;
    return Cell_Text(s.Row(15 + row), static_cast<std::size_t>(column));
  }

  // Declared before the windows, because they are obtained from its app: it is built first and
  // destroyed last.
  agency_test::Agency agency;
  Q::Windows::WINDOW_RECORD start, end, table;
  Q::Agence::Layouts::Voice_Column_Windows columns;
};

// The start totals cover what lies before the start date plus the first voice listed: 10.00 +
// 20.00 = 30.00. The end totals run on through the last voice: 10.00 + 20.00 + 30.00 = 60.00. The
// outvoice adds to the "in" line because account 607 decides, not the book it was entered in.
TEST_F(Voice_List, StartTotalsTakeTheFirstListedVoice) {
  Outvoice(607, "2024-03-03 12:00:00", "30.00");  // an outvoice counts by its account
  Invoice(607, "2024-03-01 12:00:00", "10.00");
  Invoice(607, "2024-03-02 12:00:00", "20.00");
  auto s = Draw("2024-03-02 00:00:00", 40);
  EXPECT_EQ(Box(s, false, 1), L"From         : 2024-03-02 12:00:00");
  EXPECT_EQ(Box(s, false, 2), L"Deal  in HT  :  30.00");
  EXPECT_EQ(Box(s, true, 1), L"To           : 2024-03-03 12:00:00");
  EXPECT_EQ(Box(s, true, 2), L"Deal  in HT  :  60.00");
  // Two rows, oldest first, the date in the sixth column.
  EXPECT_EQ(Cell(s, 1, 68, 20), L"2024-03-02 12:00:00");
  // The outvoice was entered first but is listed second, since rows follow the date across both
  // books.
  EXPECT_EQ(Cell(s, 2, 68, 20), L"2024-03-03 12:00:00");
  EXPECT_EQ(Cell(s, 3, 68, 20), L"");
  EXPECT_EQ(s.Row(14).substr(1, 10), L"Voice Num,");
}

// The result adds the opening entry on account 10, subtracts the purchase on 607 and adds the sale
// on 707: 1000.00 - 100.00 + 200.00 = 1100.00. The amounts are before tax; the TVA and TTC figures
// have lines of their own.
TEST_F(Voice_List, ResultOfAWholeBook) {
  Invoice(10, "2024-01-01 08:00:00", "1000.00");
  Invoice(607, "2024-01-02 08:00:00", "100.00", "20.00", "120.00");
  Outvoice(707, "2024-01-03 08:00:00", "200.00");
  auto& out = Books::Main_Accountant().Outvoices(1);
  out.Total_TVA = Books::Amount::Value("40.00");
  out.Total_TTC = Books::Amount::Value("240.00");
  // The start date lies before the first voice, so the whole book is listed and the end box holds
  // the final figures.
  auto s = Draw("2023-12-01 00:00:00", 40);
  EXPECT_EQ(Box(s, true, 8), L"Result       :  1100.00");
  EXPECT_EQ(Box(s, true, 3), L"Deal  in TTC :  120.00");
  EXPECT_EQ(Box(s, true, 6), L"Deal out TTC :  240.00");
  // The direction of the TVA lines is opposite to that of the deals: tax on the 607 purchase
  // stands under "out", tax on the 707 sale under "in".
  EXPECT_EQ(Box(s, true, 4), L"TVA  out     :  20.00");
  EXPECT_EQ(Box(s, true, 7), L"TVA   in     :  40.00");
}

TEST_F(Voice_List, EmptyBookShowsDefaultsAndTheHeaderOnly) {
  auto s = Draw("2024-03-02 00:00:00", 40);
  // Taken from Epoch_Local instead of written out, so the check follows whatever date that
  // function returns for a book without voices.
  const std::wstring epoch = platform::From_Latin1(platform::UTC_Image(Books::Epoch_Local()));
  EXPECT_EQ(Box(s, false, 1), L"From         : " + epoch);
  EXPECT_EQ(Box(s, true, 1), L"To           : " + epoch);
  EXPECT_EQ(Box(s, false, 8), L"Result       :  0.00");
  EXPECT_EQ(Cell(s, 1, 2, 8), L"");
}

// With a limit of 2 the table and the "To" date stop at the second voice, but the total already
// includes the third: 1.00 + 2.00 + 4.00 = 7.00. The fourth, 8.00, stays out. Changing where the
// walk stops changes this sum.
TEST_F(Voice_List, RowLimitAndTheEndTotalsTakeTheNextVoice) {
  Invoice(607, "2024-03-01 12:00:00", "1.00");
  Invoice(607, "2024-03-02 12:00:00", "2.00");
  Invoice(607, "2024-03-03 12:00:00", "4.00");
  Invoice(607, "2024-03-04 12:00:00", "8.00");
  auto s = Draw("2024-03-01 00:00:00", 2);
  EXPECT_EQ(Cell(s, 2, 68, 20), L"2024-03-02 12:00:00");
  EXPECT_EQ(Cell(s, 3, 68, 20), L"");
  EXPECT_EQ(Box(s, true, 1), L"To           : 2024-03-02 12:00:00");
  EXPECT_EQ(Box(s, true, 2), L"Deal  in HT  :  7.00");  // the walk stops after the 3rd
}

TEST_F(Voice_List, LongPeerNameIsCutToItsColumn) {
  Invoice(607, "2024-03-02 12:00:00", "1.00");
  Books::Main_Accountant().Invoices(1).Peer_Name = std::wstring(40, L'n');
  // Replaces the layout made by the constructor. The total width of 100 instead of 120 narrows the
  // name column, so 6 of the 40 letters remain and none runs into the next column.
  Q::Agence::Layouts::Voice_Columns_Layout(columns, 67 - 23, 100, 0);  // name column 6 wide
  auto s = Draw("2024-03-01 00:00:00", 40);
  EXPECT_EQ(Cell(s, 1, 90, 10), L"nnnnnn");
}

// ---------------------------------------------------------------- planning page and agent

const platform::Time Now = At("2026-12-17 10:00:00");
// Pages and agents take their time from this function, so "now" is the same instant that the test
// objects are dated from, and results do not depend on when the tests run.
const Clock_Function Fixed_Clock = [] { return Now; };

// Collecting walks the tree from the root and keeps the dated objects, so the book is passed over
// and three of the four objects remain.
TEST(Planning_Helpers, CollectSortAndCountEnded) {
  Q::Object_Trees::Shared_Object_Tree tree;
  Universe(tree);
  auto parent = Dated(L"parent", Now + std::chrono::hours(5), std::chrono::hours(1));
  Add(tree, parent);
  Add(tree, Make<Q::Classes::BOOK_CLASS>(L"book"));
  // Selects the first child, "parent", so that the next two objects are added below it and not
  // beside it.
  tree.With_Lock([](auto& t) { Q::Object_Trees::Select_Object_Child(t, 1); });
  Add(tree, Dated(L"child", Now - std::chrono::hours(5), std::chrono::hours(1)));
  Add(tree, Dated(L"same", Now + std::chrono::hours(5), std::chrono::hours(1)));
  Q::Classes::ABSTRACT_VECTORS list;
  Collect_Dated_Objects(tree.Snapshot().Root, list);
  ASSERT_EQ(list.Length(), 3);
  EXPECT_EQ(*list.Element(1)->Data.Name, L"parent");  // the parent before its children
  EXPECT_EQ(*list.Element(2)->Data.Name, L"child");
  Engineering_Sort(list);
  EXPECT_EQ(*list.Element(1)->Data.Name, L"child");
  // "parent" and "same" have equal dates. Their dates are compared here, not their names, so the
  // test does not fix which of the two comes first.
  EXPECT_EQ(list.Element(2)->Data.Event_Date, list.Element(3)->Data.Event_Date);

  // Ends strictly before the clock count; an end equal to the clock does not.
  Q::Classes::ABSTRACT_VECTORS ends;
  // The three objects end one hour before the clock, exactly at the clock, and 30 minutes after
  // it, so one of them counts as ended.
  ends.Append(Dated(L"a", Now - std::chrono::hours(2), std::chrono::hours(1)));
  ends.Append(Dated(L"b", Now - std::chrono::hours(1), std::chrono::hours(1)));
  ends.Append(Dated(L"c", Now - std::chrono::minutes(30), std::chrono::hours(1)));
  EXPECT_EQ(Ended_Count(ends, Fixed_Clock), 1);

  // Sorting needs an event date in every element. A book in the list is refused with
  // Constraint_Error; once a null is added as well, the test asks for no more than
  // platform::Error.
  Q::Classes::ABSTRACT_VECTORS bad;
  bad.Append(Dated(L"a", Now, {}));
  bad.Append(Make<Q::Classes::BOOK_CLASS>(L"b"));
  EXPECT_THROW(Engineering_Sort(bad), platform::Constraint_Error);
  bad.Append(nullptr);
  EXPECT_THROW(Engineering_Sort(bad), platform::Error);
}

// The frame is bold while begin <= now < begin + period. A period of 0 makes that interval empty,
// so such an object is not bold even at its own start.
TEST(Planning_Page, FramesByTheClock) {
  agency_test::Agency agency(67, 240);
  struct Case {
    platform::Time begin;
    platform::Duration period;
    bool bold;
  } cases[] = {
      {Now, std::chrono::hours(1), true},                         // begins now
      {Now - std::chrono::hours(1), std::chrono::hours(1), false},  // ends now
      {Now, platform::Duration{0}, false},                       // period 0
      {Now - std::chrono::minutes(1), std::chrono::hours(1), true},
      {Now + std::chrono::minutes(1), std::chrono::hours(1), false},
  };
  for (const auto& c : cases) {
    Q::Classes::ABSTRACT_VECTORS list;
    list.Append(Dated(L"x", c.begin, c.period));
    const std::string bold = Bold_Frame(agency, 2, 2, 6, 118);
    // Must come after Bold_Frame and before the page, so that nothing but the page's own output
    // can match.
    agency.out.Take();
    Planning_Page(agency.app, list, 0, 118, 0, Fixed_Clock);
    EXPECT_EQ(agency.out.Take().find(bold) != std::string::npos, c.bold)
        << platform::UTC_Image(c.begin);
  }
}

TEST(Planning_Page, TwentyFiveObjectsFromTwenty) {
  agency_test::Agency agency(67, 240);
  Q::Classes::ABSTRACT_VECTORS list;
  for (int i = 1; i <= 25; ++i)
    list.Append(Dated(L"obj" + std::to_wstring(i), Now + std::chrono::hours(i), std::chrono::hours(1)));
  list.Element(22)->Data.Name = std::wstring(300, L'w');  // cut to the window
  Planning_Page(agency.app, list, 20, 118, 0, Fixed_Clock);
  agency_test::Screen s(67, 240);
  s.Replay(agency.out.Take());
  EXPECT_EQ(s.Row(2).substr(1, 3), L"+--");
  EXPECT_EQ(Cell_Text(s.Row(3), 2), L"Name : obj21");
  // 21 hours after 10:00 on December 17 is 07:00 on the 18th.
  EXPECT_EQ(Cell_Text(s.Row(4), 2), L"Date : 2026-12-18 07:00:00");
  EXPECT_EQ(Cell_Text(s.Row(5), 2), L"Locality : Room");
  EXPECT_EQ(Cell_Text(s.Row(6), 2), L"define : text");
  // The box is 118 wide, 116 inside its frame: 7 characters of "Name : " leave 109 for the name.
  // The substring asks for more than the row should hold, so text running past the right frame
  // would also fail the comparison.
  EXPECT_EQ(s.Row(9).substr(2, 7 + 116), L"Name : " + std::wstring(109, L'w') + L"|");
  EXPECT_EQ(Cell_Text(s.Row(27), 2), L"Name : obj25");
  EXPECT_EQ(s.Row(31).substr(1, 3), L"+--");
  EXPECT_EQ(s.Row(32), L"");

  agency.out.Take();
  // Skipping as many objects as there are writes no byte at all, not even to clear the page.
  Planning_Page(agency.app, list, 25, 118, 0, Fixed_Clock);
  EXPECT_EQ(agency.out.Take(), "");
}

// The real PLANNING and CONTACTS agents are put in after the recording ones, and before Start_Up;
// other modes such as MANAGER keep a recording agent whose calls can be read from the journal. The
// agency owns the agents, and the two pointers here just observe them.
struct Planning : ::testing::Test {
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders. What an earlier run may have left under the same name is removed first.
    folder = fs::temp_directory_path() /
             ("h21-planning-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    agency.Make_Recording_Agents();
    auto planning = std::make_unique<PLANNING_RECORD>(agency.app, folder, Fixed_Clock);
    this->planning = planning.get();
    agency.Put_Agent(std::move(planning));
    auto contacts = std::make_unique<CONTACTS_RECORD>(agency.app);
    this->contacts = contacts.get();
    agency.Put_Agent(std::move(contacts));
    agency.Start_Up();
  }
  void TearDown() override { fs::remove_all(folder); }
  // The answer of Get_Mode is not used. The call is made so that the test goes on after the
  // console has answered once more following the switch.
  void Switch(Mode_Enum mode) {
    agency.app.console.Switch_Mode.Call(mode);
    agency.app.console.Get_Mode.Call();
  }
  agency_test::Screen Screen_Now() {
    agency_test::Screen screen(67, 240);
    screen.Replay(agency.out.Peek());
    return screen;
  }
  // Writes one project folder. The test itself has to list it in Projects.lst. The temporary
  // streams close at the end of each statement, so the files are complete before anything reads
  // them.
  void Project_Dir(const std::string& dir, const std::string& name, const std::string& version) {
    fs::create_directories(folder / dir);
    std::ofstream(folder / dir / "Versions.lst") << version << "\n";
    std::ofstream(folder / dir / "Project.lst") << name << "\nmain\n";
    std::ofstream(folder / dir / "Copyright") << "(c) someone\n";
  }

  agency_test::Agency agency;
  fs::path folder;
  PLANNING_RECORD* planning = nullptr;
  CONTACTS_RECORD* contacts = nullptr;
};

// Sorted by date the objects are past3, past2, past1 and now. The first three have ended, so the
// page opens with 3 skipped and "now" at the top. Page_Top counts skipped objects from 0, which
// makes 3 the highest value for 4 objects.
TEST_F(Planning, WakeOpensAfterTheEndedObjectsAndScrolls) {
  auto& tree = agency.app.Organizer_Navigator;
  Universe(tree);
  for (int i = 1; i <= 3; ++i)
    Add(tree, Dated(L"past" + std::to_wstring(i), Now - std::chrono::hours(10 + i), std::chrono::hours(1)));
  Add(tree, Dated(L"now", Now - std::chrono::minutes(5), std::chrono::hours(1)));
  Switch(Mode_Enum::PLANNING);
  EXPECT_EQ(planning->Dated_Count(), 4);
  EXPECT_EQ(planning->Page_Top(), 3);
  EXPECT_EQ(Cell_Text(Screen_Now().Row(3), 2), L"Name : now");
  agency.app.console.Line_Down.Call();  // the last object is already at the top
  EXPECT_EQ(planning->Page_Top(), 3);
  agency.app.console.Line_Up.Call();
  EXPECT_EQ(planning->Page_Top(), 2);
  // One step back shows the object before "now" in date order: past1, which began 11 hours ago,
  // not past3, which began 13 hours ago.
  EXPECT_EQ(Cell_Text(Screen_Now().Row(3), 2), L"Name : past1");
  agency.app.console.Forward_Character.Call(L'x');  // nothing
  EXPECT_EQ(agency.app.Current_Agent, planning);
}

// The folder has no Projects.lst, so Enter skips the loading and still hands over. MANAGER is
// suspended before it is woken, and the 0 in its wake event is the column offset of the left half.
// Later keys go to MANAGER.
TEST_F(Planning, EnterWithoutAListHandsOverToManager) {
  Switch(Mode_Enum::PLANNING);
  agency.out.Take();
  agency.journal.Take();
  agency.app.console.Forward_Character.Call(L'\n');
  EXPECT_EQ(agency.out.Take().find("Loading"), std::string::npos);
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::MANAGER));
  EXPECT_EQ(agency.app.Previous_Agent, planning);
  EXPECT_EQ(agency.app.Mode, Mode_Enum::MANAGER);
  EXPECT_TRUE(planning->Is_Suspended());
  const auto events = agency.journal.Take();
  EXPECT_EQ(events, (std::vector<std::string>{"MANAGER:SUSPEND", "MANAGER:WAKE 0"}));
  agency.app.console.Forward_Character.Call(L'a');
  EXPECT_EQ(agency.journal.Take(), std::vector<std::string>{"MANAGER:CHAR a"});
}

// The time of the open session has to be added to the list before the reload, because the reload
// replaces the record that knows when the session began. Afterwards the first project is current
// and no session is open.
TEST_F(Planning, EnterReloadsTheListAndKeepsTheOpenSessionsTime) {
  Project_Dir("Ledger-1.4.12c", "Ledger", "1.4.12c");
  Project_Dir("Atlas-0.1.0a", "Atlas", "0.1.0a");
  std::ofstream(folder / "Projects.lst") << "Ledger-1.4.12c 3.60000000000000000E+03\n"
                                            "Atlas-0.1.0a 0.00000000000000000E+00\n";
  // MANAGER had Atlas open for 30 minutes; its record is replaced by the reload.
  auto& app = agency.app;
  // Loaded directly, as if MANAGER had done it earlier; the messages this prints are discarded by
  // the Take further down.
  Q::Projects_Manager::Load_Projects(app.Projects, "Projects.lst", folder);
  app.Current_Project = app.Projects.Projects.back();
  app.Current_Project->Set_Session_Start(Now - std::chrono::minutes(30));
  app.Project_Session_Open = true;
  Switch(Mode_Enum::PLANNING);
  agency.out.Take();
  agency.app.console.Forward_Character.Call(L'\n');
  EXPECT_EQ(agency.out.Take(), "Loading Projects.lst..\n\nDone.\n");
  // Two projects from the file plus one blank entry appended at the end.
  ASSERT_EQ(app.Projects.Projects.size(), 3u);
  EXPECT_EQ(app.Projects.Project_Count, 3);
  EXPECT_EQ(app.Projects.Projects.back()->Name, "");
  EXPECT_EQ(app.Current_Project, app.Projects.Projects.front());
  EXPECT_EQ(app.Projects_Cursor, app.Projects.Projects.front());
  EXPECT_EQ(app.Current_Project_Num, 1);
  // The file was written with 0 for Atlas, so these 30 minutes can come from nowhere but the open
  // session. Index 1 is the second project, while Current_Project_Num counts from 1.
  EXPECT_EQ(app.Projects.Projects[1]->Work_Time, std::chrono::minutes(30));
  EXPECT_FALSE(app.Project_Session_Open);
  EXPECT_EQ(app.Current_Agent, agency.Agent(Mode_Enum::MANAGER));
}

// One loaded project already reaches the maximum of 1, so the blank entry is left out and a bell
// follows "Done." The hand-over to MANAGER takes place all the same.
TEST_F(Planning, AFullListGetsNoBlankProject) {
  Project_Dir("Ledger-1.4.12c", "Ledger", "1.4.12c");
  std::ofstream(folder / "Projects.lst") << "Ledger-1.4.12c 0.0E+00\n";
  agency.app.Projects.Max_Projects = 1;
  Switch(Mode_Enum::PLANNING);
  agency.out.Take();
  agency.app.console.Forward_Character.Call(L'\n');
  const std::string out = agency.out.Take();
  EXPECT_NE(out.find("Done.\n\a"), std::string::npos);
  EXPECT_EQ(agency.app.Projects.Projects.size(), 1u);
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::MANAGER));
}

TEST_F(Planning, RightHalfWake) {
  auto& tree = agency.app.Organizer_Navigator;
  Universe(tree);
  Add(tree, Dated(L"a", Now + std::chrono::hours(1), std::chrono::hours(1)));
  Add(tree, Dated(L"b", Now + std::chrono::hours(2), std::chrono::hours(1)));
  // Wakes the agent directly with offset 120, without going through the console. That is why
  // Current_Agent has to be set by hand below.
  agency.Agent(Mode_Enum::PLANNING)->Wake.Call(120);
  agency.out.Take();
  agency.app.Current_Agent = planning;  // as if the console had made it current
  planning->Line_Down.Call();
  auto s = agency_test::Screen(67, 240);
  s.Replay(agency.out.Take());
  // The left frame stands at 120 + 2 = 122. Neither object has ended, so the page opened on "a"
  // and one Line_Down brings "b" to the top.
  EXPECT_EQ(Cell_Text(s.Row(3), 122), L"Name : b");
}

// Keys typed at once from two threads while the hand-over runs (a ThreadSanitizer case): the
// MANAGER is suspended and woken before it serves any key, and PLANNING ends suspended.
TEST_F(Planning, HandOverWithKeysTypedAtOnce) {
  Project_Dir("Ledger-1.4.12c", "Ledger", "1.4.12c");
  std::ofstream(folder / "Projects.lst") << "Ledger-1.4.12c 0.0E+00\n";
  auto& tree = agency.app.Organizer_Navigator;
  Universe(tree);
  Add(tree, Dated(L"a", Now + std::chrono::hours(1), std::chrono::hours(1)));
  Switch(Mode_Enum::PLANNING);
  agency.journal.Take();
  // How these arrows fall between the typed keys is left to the scheduler, so the journal is not
  // checked for them.
  std::thread arrows([&] {
    for (int i = 0; i < 5; ++i) agency.app.console.Line_Down.Call();
  });
  std::thread typing([&] {
    // One thread types the three keys, so Enter comes before x and y, and y must reach MANAGER
    // once it is awake.
    for (wchar_t c : std::wstring(L"\nxy")) agency.app.console.Forward_Character.Call(c);
  });
  // Meanwhile another session adds to the tree.
  for (int i = 0; i < 20; ++i) Add(tree, Contact(L"c" + std::to_wstring(i), i));
  // Both threads have to finish before the agents' state and the journal are read.
  arrows.join();
  typing.join();
  EXPECT_EQ(agency.app.Current_Agent, agency.Agent(Mode_Enum::MANAGER));
  EXPECT_TRUE(planning->Is_Suspended());
  const auto events = agency.journal.Take();
  const auto wake = std::find(events.begin(), events.end(), "MANAGER:WAKE 0");
  ASSERT_NE(wake, events.end());
  // The next check reads the element before wake, so wake must be neither the end nor the first
  // event.
  ASSERT_NE(wake, events.begin());
  // Directly before, not merely earlier: a key recorded between the two events would mean MANAGER
  // had served it while suspended.
  EXPECT_EQ(*(wake - 1), "MANAGER:SUSPEND");
  EXPECT_NE(std::find(wake, events.end(), "MANAGER:CHAR y"), events.end());
  EXPECT_EQ(agency.app.Projects.Projects.size(), 2u);
}

// ---------------------------------------------------------------- contacts

TEST_F(Planning, ContactsInNameOrderAndPaging) {
  auto& tree = agency.app.Organizer_Navigator;
  Universe(tree);
  for (const wchar_t* name : {L"b", L"a", L"ab", L"B"}) Add(tree, Contact(name, 1));
  Switch(Mode_Enum::CONTACTS);
  auto s = Screen_Now();
  EXPECT_EQ(Cell_Text(s.Row(3), 2), L"Name : B");
  EXPECT_EQ(Cell_Text(s.Row(10), 2), L"Name : a");
  EXPECT_EQ(Cell_Text(s.Row(17), 2), L"Name : ab");
  EXPECT_EQ(Cell_Text(s.Row(24), 2), L"Name : b");
  EXPECT_EQ(Cell_Text(s.Row(4), 2), L"Born : 1990-05-04 00:00:00");
  EXPECT_EQ(Cell_Text(s.Row(7), 2), L"Email : B@mail");
}

TEST_F(Planning, TenContactsScrollUpToTheLastButOne) {
  auto& tree = agency.app.Organizer_Navigator;
  Universe(tree);
  for (int i = 0; i < 10; ++i) Add(tree, Contact(L"c" + std::to_wstring(i), i + 1));
  // A profile below a profile comes right after its parent.
  tree.With_Lock([](auto& t) { Q::Object_Trees::Select_Object_Child(t, 1); });
  Q::Classes::ABSTRACT_VECTORS list;
  Collect_Profile_Objects(tree.Snapshot().Root, list);
  // Collecting starts at the root, so the selection just made does not change the count.
  EXPECT_EQ(list.Length(), 10);
  Switch(Mode_Enum::CONTACTS);
  auto s = Screen_Now();
  EXPECT_EQ(Cell_Text(s.Row(52), 2), L"Name : c7");  // contacts 1 .. 8
  EXPECT_EQ(Cell_Text(s.Row(59), 2), L"");  // no ninth contact
  int moves[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // First_Contact counts from 1 and stops at 9 of 10, so the last two contacts remain in view; the
  // ninth move changes nothing. PLANNING differs here, as it scrolls until its last object is at
  // the top.
  int expected[] = {2, 3, 4, 5, 6, 7, 8, 9, 9};
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    agency.app.console.Line_Down.Call();
    EXPECT_EQ(contacts->First_Contact(), expected[i]);
  }
  agency.out.Take();
  agency.app.console.Line_Down.Call();
  // A move at the limit must not redraw. The same holds at the top of the list, checked at the
  // end.
  EXPECT_EQ(agency.out.Take(), "");
  for (int i = 8; i >= 1; --i) {
    agency.app.console.Line_Up.Call();
    EXPECT_EQ(contacts->First_Contact(), i);
  }
  agency.out.Take();
  agency.app.console.Line_Up.Call();
  EXPECT_EQ(agency.out.Take(), "");
}

// No universe is added, so both agents wake on a tree without objects. They report a count of 0,
// and scrolling in PLANNING writes nothing in either direction.
TEST_F(Planning, EmptyTreeDrawsTheFrameOnly) {
  Switch(Mode_Enum::CONTACTS);
  EXPECT_EQ(contacts->Contact_Count(), 0);
  Switch(Mode_Enum::PLANNING);
  EXPECT_EQ(planning->Dated_Count(), 0);
  agency.out.Take();
  agency.app.console.Line_Down.Call();
  agency.app.console.Line_Up.Call();
  EXPECT_EQ(agency.out.Take(), "");
}

}  // namespace
