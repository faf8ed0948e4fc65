// The LIBRARY agent through the console: menu, renting, taking back, listing, the media page
// and the "Media not avaible" box.
#include "agents/organizer/q-library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "planning_test_support.hpp"

namespace {

using namespace Q::Organizer;
using namespace planning_test;
using Q::Mode_Enum;
namespace fs = std::filesystem;

// Keys the box reads: a queue; an empty queue is the end of input.
struct Fake_Keys {
  std::mutex mutex;
  std::deque<wchar_t> keys;
  // The callable captures this, so the queue must outlive whoever holds the source. Each call
  // takes one key from the front under the lock.
  Library_Keys Source() {
    return {[this] {
      std::lock_guard lock(mutex);
      // The raise happens with the lock held; unwinding releases it, so a later Set or Left does
      // not hang after the end of input.
      if (keys.empty()) PLATFORM_RAISE(platform::End_Error);
      wchar_t k = keys.front();
      keys.pop_front();
      return k;
    }};
  }
  // Replaces what is queued instead of adding to it, so keys left over from an earlier box cannot
  // leak into the next.
  void Set(const std::wstring& text) {
    std::lock_guard lock(mutex);
    keys.assign(text.begin(), text.end());
  }
  std::size_t Left() {
    std::lock_guard lock(mutex);
    return keys.size();
  }
};

struct Library : ::testing::Test {
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder. What an earlier run with the same name left is removed before use.
    folder = fs::temp_directory_path() /
             ("h21-library-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    agency.Make_Recording_Agents();
    auto library = std::make_unique<LIBRARY_RECORD>(agency.app, folder, keys.Source());
    // The pointer is taken before the move, since the local unique_ptr is empty afterwards. The
    // agency owns the agent and the member only looks at it.
    this->library = library.get();
    agency.Put_Agent(std::move(library));
    agency.Start_Up();
  }
  void TearDown() override { fs::remove_all(folder); }
  // The result of Get_Mode is dropped; it is a second round trip to the console after the switch,
  // made before the test looks at anything.
  void Switch(Mode_Enum mode) {
    agency.app.console.Switch_Mode.Call(mode);
    agency.app.console.Get_Mode.Call();
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) agency.app.console.Forward_Character.Call(c);
  }
  void Down(int n = 1) {
    for (int i = 0; i < n; ++i) agency.app.console.Line_Down.Call();
  }
  void Up(int n = 1) {
    for (int i = 0; i < n; ++i) agency.app.console.Line_Up.Call();
  }
  // Peek leaves the output in place, so the screen is rebuilt from everything written since the
  // last Take. After a Take it shows only what was drawn later.
  agency_test::Screen Screen_Now() {
    agency_test::Screen screen(67, 240);
    screen.Replay(agency.out.Peek());
    return screen;
  }
  std::string File() { return platform::Read_File_If_Exists(folder / "q-organizer.txt").value_or(""); }
  // Home with two books on the shelf, one lent to 7, and three contacts.
  void Fixture() {
    // The second argument of Book is the number of the borrower, so Lent is with zoe, number 7.
    // The contacts go in as zoe, bob, amy to differ from the order by name which the agent must
    // show.
    auto& tree = agency.app.Organizer_Navigator;
    Universe(tree);
    Add(tree, book1 = Book(L"Dune"));
    Add(tree, book2 = Book(L"Emma"));
    Add(tree, lent = Book(L"Lent", 7));
    Add(tree, Contact(L"zoe", 7));
    Add(tree, Contact(L"bob", 3));
    Add(tree, Contact(L"amy", 5));
  }

  // Declared before agency and so destroyed after it: the agent's key source points into this
  // queue for as long as the agent lives.
  Fake_Keys keys;
  agency_test::Agency agency;
  fs::path folder;
  LIBRARY_RECORD* library = nullptr;
  // Handles to the very objects in the tree, so a test can read a loan, or change one behind the
  // agent's back, through Extra_Number.
  Class_Access book1, book2, lent;
};

TEST_F(Library, MenuItemsAndArrows) {
  Switch(Mode_Enum::LIBRARY);
  auto s = Screen_Now();
  EXPECT_EQ(s.Row(4).substr(52, 12), L"Library menu");
  EXPECT_EQ(Cell_Text(s.Row(8), 52), L"RENT");
  EXPECT_EQ(Cell_Text(s.Row(10), 52), L"BACK");
  EXPECT_EQ(Cell_Text(s.Row(12), 52), L"LIST");
  EXPECT_EQ(library->Menu_Item(), Library_Cmd_Enum::RENT);
  // The menu starts on RENT. One step up reaches MENU, the heading, and the second has nowhere to
  // go: the arrows stop at the ends and do not wrap.
  Up(2);
  EXPECT_EQ(library->Menu_Item(), Library_Cmd_Enum::MENU);
  Type(L"\n");
  EXPECT_EQ(library->Library_Mode(), Library_Cmd_Enum::MENU);
  // Three steps lead from MENU over RENT and BACK to LIST; the other two change nothing.
  Down(5);
  EXPECT_EQ(library->Menu_Item(), Library_Cmd_Enum::LIST);
}

TEST(Library_Menu, BoldItem) {
  agency_test::Agency agency(67, 240);
  auto window = agency.app.New_Window();
  window.Initialize(1, 1, 67, 120, Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
  agency.out.Take();
  // Yields the exact bytes of a bold BACK line by drawing it through a copy of the window. The
  // Take inside drops whatever setting up the copy wrote, so only the bold draw is returned.
  auto bold_back = [&] {
    auto probe = agency.app.New_Window();
    probe = window;
    const std::string before = agency.out.Take();
    probe.Draw_Text_Bold(9, 52, Q::Windows::Color::WHITE, std::wstring(L"BACK") + std::wstring(44, L' '));
    return agency.out.Take();
  };
  const std::string bold = bold_back();
  Library_Menu(agency.app, window, 2);
  EXPECT_NE(agency.out.Take().find(bold + "\x1b[0m"), std::string::npos);
  // Item 0 is the heading, so no line is bold and no attribute reset may appear in the output at
  // all.
  Library_Menu(agency.app, window, 0);
  EXPECT_EQ(agency.out.Take().find("\x1b[0m"), std::string::npos);
}

TEST(Library_Page, FifteenMediaFirstOneSelectedThree) {
  agency_test::Agency agency(67, 240);
  Q::Classes::ABSTRACT_VECTORS list;
  for (int i = 1; i <= 15; ++i) list.Append(Book(L"T" + std::to_wstring(i)));
  // Frames are six rows high and share their border rows, so medium n starts at row 2 + 5 * (n -
  // 1): the third at 12, the first at 2.
  const std::string bold = Bold_Frame(agency, 12, 2, 6, 118);
  const std::string bold_first = Bold_Frame(agency, 2, 2, 6, 118);
  agency.out.Take();
  Library_Media_Page(agency.app, list, 3, 1, 118, 0);
  const std::string out = agency.out.Take();
  EXPECT_NE(out.find(bold), std::string::npos);
  EXPECT_EQ(out.find(bold_first), std::string::npos);
  agency_test::Screen s(67, 240);
  s.Replay(out);
  EXPECT_EQ(Cell_Text(s.Row(3), 2), L"Title : T1");
  EXPECT_EQ(Cell_Text(s.Row(4), 2), L"Author : Author of T1");
  EXPECT_EQ(Cell_Text(s.Row(5), 2), L"Editor : Ed");
  // The twelfth frame starts at row 2 + 5 * 11 = 57, which puts its title on row 58 and its bottom
  // border on row 62. Row 63 is empty because T13 no longer fits.
  EXPECT_EQ(Cell_Text(s.Row(58), 2), L"Title : T12");
  EXPECT_EQ(s.Row(62).substr(1, 3), L"+--");
  EXPECT_EQ(s.Row(63), L"");
}

TEST(Library_Collect, ByLentTo) {
  Q::Object_Trees::Shared_Object_Tree tree;
  Universe(tree);
  Add(tree, Book(L"shelf"));
  Add(tree, Book(L"out", 4));
  // The contact carries number 0, just like a book on the shelf, so the collector must also look
  // at the kind of object to leave it out.
  Add(tree, Contact(L"p", 0));
  // Moves into the first child, so that the next book is added beneath it and the collector has to
  // descend to find it.
  tree.With_Lock([](auto& t) { Q::Object_Trees::Select_Object_Child(t, 1); });
  Add(tree, Book(L"below"));
  Q::Classes::ABSTRACT_VECTORS shelf, lent;
  Collect_Media_Objects(tree.Snapshot().Root, shelf);
  Collect_Media_Objects_2(tree.Snapshot().Root, lent);
  ASSERT_EQ(shelf.Length(), 2);
  EXPECT_EQ(*shelf.Element(1)->Data.Name, L"shelf");
  EXPECT_EQ(*shelf.Element(2)->Data.Name, L"below");
  ASSERT_EQ(lent.Length(), 1);
  EXPECT_EQ(*lent.Element(1)->Data.Name, L"out");
}

TEST_F(Library, RentTheFirstBookToTheSecondContactThenListAndBack) {
  Fixture();
  Switch(Mode_Enum::LIBRARY);
  Type(L"\n");  // RENT: the shelf
  EXPECT_EQ(library->Library_Mode(), Library_Cmd_Enum::RENT);
  EXPECT_EQ(library->Media_Count(), 2);
  Type(L"\n");  // the first book: the contacts, by name
  EXPECT_EQ(library->Library_Step(), 1);
  EXPECT_EQ(Cell_Text(Screen_Now().Row(3), 2), L"Name : amy");
  // The chosen contact is drawn at the top of the page, so one step down replaces amy with bob on
  // the same row.
  Down();
  EXPECT_EQ(Cell_Text(Screen_Now().Row(3), 2), L"Name : bob");
  Type(L"\n");
  EXPECT_EQ(book1->Data.Extra_Number, 3);
  EXPECT_EQ(agency.app.Selected_Medium, book1);
  EXPECT_EQ(library->Library_Mode(), Library_Cmd_Enum::MENU);
  EXPECT_EQ(library->Library_Step(), 0);
  {
    // The loan is checked in a tree loaded afresh from the file, as the objects in memory would
    // show it even if nothing had been saved.
    Q::Object_Trees::OBJECT_TREE_RECORD reloaded;
    auto input = Q::Tree_Format::Wide_Input::Open(folder / "q-organizer.txt");
    Q::Object_Trees::Load_Object_Tree(reloaded, input);
    Q::Classes::ABSTRACT_VECTORS out;
    Collect_Media_Objects_2(reloaded.Root, out);
    ASSERT_EQ(out.Length(), 2);
    EXPECT_EQ(*out.Element(1)->Data.Name, L"Dune");
    EXPECT_EQ(Lent_To(out.Element(1)), 3);
  }
  EXPECT_TRUE(Screen_Now().Shows(L"Library menu"));

  // LIST: the lent media; Enter on Dune shows its borrower first.
  Down(2);
  Type(L"\n");
  EXPECT_EQ(library->Media_Count(), 2);
  Type(L"\n");
  EXPECT_EQ(Cell_Text(Screen_Now().Row(3), 2), L"Name : bob");
  // The borrower's page is on screen but the agent is already back in MENU, so the next arrow
  // moves the menu, here from LIST to BACK.
  EXPECT_EQ(library->Library_Mode(), Library_Cmd_Enum::MENU);

  // BACK by another person changes nothing; by the borrower gives it back.
  Up();
  Type(L"\n");  // BACK: contacts from amy
  Type(L"\n");  // amy
  EXPECT_EQ(library->Library_Step(), 2);
  Type(L"\n");  // Dune: not amy's
  EXPECT_EQ(book1->Data.Extra_Number, 3);
  // The refused return has ended in the menu with BACK still chosen. Its contacts start from amy
  // again, hence the Down to reach bob.
  Type(L"\n");
  Down();
  Type(L"\n");  // bob
  Type(L"\n");  // Dune
  EXPECT_EQ(book1->Data.Extra_Number, 0);
  // The file holds the return: a reload finds every book on the shelf but the one lent to 7.
  Q::Object_Trees::OBJECT_TREE_RECORD reloaded;
  auto input = Q::Tree_Format::Wide_Input::Open(folder / "q-organizer.txt");
  Q::Object_Trees::Load_Object_Tree(reloaded, input);
  Q::Classes::ABSTRACT_VECTORS shelf;
  Collect_Media_Objects(reloaded.Root, shelf);
  EXPECT_EQ(shelf.Length(), 2);
}

TEST_F(Library, BoxForAMediumLentMeanwhile) {
  Fixture();
  Switch(Mode_Enum::LIBRARY);
  Type(L"\n");
  Down();  // Emma selected
  EXPECT_EQ(library->Medium_Index(), 2);
  // The shelf list was built before this change and still offers Emma, so only the check made at
  // Enter can notice the loan.
  book2->Data.Extra_Number = 5;  // lent by someone else meanwhile
  // The echo holds two characters: x and y fit, z rings the one bell, DEL takes y away and Enter
  // closes the box, leaving x.
  keys.Set(L"xyz\x7f\n");
  agency.out.Take();
  Type(L"\n");
  const std::string out = agency.out.Take();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
  EXPECT_EQ(library->Echo(), L"x");
  EXPECT_NE(out.find("Media not avaible"), std::string::npos);
  agency_test::Screen s(67, 240);
  s.Replay(out);
  EXPECT_EQ(Cell_Text(s.Row(3), 2), L"Title : Dune");  // the shelf again, without Emma
  EXPECT_FALSE(s.Shows(L"Title : Emma"));
  EXPECT_EQ(library->Media_Count(), 1);
  EXPECT_EQ(library->Medium_Index(), 1);  // kept within the rebuilt list
  EXPECT_EQ(library->Library_Step(), 2);
}

TEST_F(Library, BoxClosesOnEscapeAndOnTheEndOfInput) {
  Fixture();
  Switch(Mode_Enum::LIBRARY);
  Type(L"\n");
  book1->Data.Extra_Number = 5;
  keys.Set(L"xy\x1b");  // an arrow's or F-key's whole sequence reads as one escape
  Type(L"\n");
  EXPECT_EQ(library->Echo(), L"xy");
  EXPECT_EQ(keys.Left(), 0u);
  EXPECT_EQ(library->Media_Count(), 1);  // Emma alone
  book2->Data.Extra_Number = 5;
  // The queue is empty, so the source raises End_Error, which must close the box and not end the
  // agent's thread.
  Type(L"\n");  // no key comes: the box closes
  EXPECT_EQ(library->Media_Count(), 0);
  // The index stays at 1 even when the list has no media left.
  EXPECT_EQ(library->Medium_Index(), 1);
  library->Wake.Call(0);  // the thread still serves
  EXPECT_EQ(library->Library_Mode(), Library_Cmd_Enum::MENU);
}

TEST_F(Library, MediaKeysScrollThePage) {
  auto& tree = agency.app.Organizer_Navigator;
  Universe(tree);
  for (int i = 1; i <= 15; ++i) Add(tree, Book(L"T" + std::to_wstring(i)));
  Switch(Mode_Enum::LIBRARY);
  Type(L"\n");
  Up();  // at the first: nothing
  EXPECT_EQ(library->Medium_Index(), 1);
  Down(12);
  EXPECT_EQ(library->Medium_Index(), 13);
  // Twelve media fit on a page, so showing number 13 last makes 13 - 11 = 2 the first. At 15 the
  // first is 4, and the surplus steps of Down(5) are ignored.
  EXPECT_EQ(library->Media_First(), 2);
  EXPECT_EQ(Cell_Text(Screen_Now().Row(58), 2), L"Title : T13");
  Down(5);
  EXPECT_EQ(library->Medium_Index(), 15);
  EXPECT_EQ(library->Media_First(), 4);
  Up(14);
  EXPECT_EQ(library->Medium_Index(), 1);
  EXPECT_EQ(library->Media_First(), 1);
}

// A step whose list is empty: Enter rings and gives the menu back, which the arrows move again.
TEST_F(Library, EnterWithNothingToChooseRingsAndReturnsToTheMenu) {
  struct Case {
    const char* what;
    bool books, lent_book, contacts;
    int downs;              // from RENT to the item chosen
    std::wstring keys;      // Enter on the item, then the steps up to the empty one
  };
  const Case cases[] = {
      {"RENT, no media on the shelf", false, false, true, 0, L"\n"},
      {"RENT, a book but no contacts", true, false, false, 0, L"\n\n"},
      {"BACK, no contacts", true, true, false, 1, L"\n"},
      {"BACK, a contact but no lent media", true, false, true, 1, L"\n\n"},
      {"LIST, no lent media", true, false, true, 2, L"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty tree, or the books and contacts of the case before would fill
    // the list meant to be empty.
    agency.app.Organizer_Navigator.With_Lock(
        [](Q::Object_Trees::OBJECT_TREE_RECORD& tree) { tree = {}; });
    auto& tree = agency.app.Organizer_Navigator;
    Universe(tree);
    if (c.books) Add(tree, Book(L"Dune"));
    if (c.lent_book) Add(tree, Book(L"Lent", 7));
    if (c.contacts) Add(tree, Contact(L"amy", 5));
    Switch(Mode_Enum::NONE);
    Switch(Mode_Enum::LIBRARY);  // the wake collects the contacts again
    // Three steps up reach MENU from whichever item the last case left, so 1 + downs then lands on
    // RENT, BACK or LIST for 0, 1 or 2.
    Up(3);
    Down(1 + c.downs);
    Type(c.keys);
    // Clears the output so that the bell counted below can only come from the last Enter. Peek
    // then keeps those bytes for Screen_Now.
    agency.out.Take();
    Type(L"\n");
    const std::string bytes = agency.out.Peek();
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\a'), 1);
    EXPECT_EQ(library->Library_Mode(), Library_Cmd_Enum::MENU);
    EXPECT_EQ(library->Library_Step(), 0);
    EXPECT_TRUE(Screen_Now().Shows(L"Library menu"));
    const int item = platform::Pos(library->Menu_Item());
    Up();
    EXPECT_EQ(platform::Pos(library->Menu_Item()), item - 1);
    Down();
    EXPECT_EQ(platform::Pos(library->Menu_Item()), item);
  }
}

}  // namespace
