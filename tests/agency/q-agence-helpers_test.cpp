/*
 * Checks the helpers that print lines in a window, load text files, look up projects, total and
 * sort vouchers, order objects by name and wrap sentences. The printing tests draw through Page,
 * which collects the terminal bytes and replays them on a simulated screen, so a test can compare
 * either the bytes or the rows. The file tests work in a directory made for each test and removed
 * afterwards. Several failure tests also look at what stays behind after the exception, because
 * rows drawn, lines read and sums added before the failure are kept.
 */
#include "agency/q-agence-helpers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agency_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Agence::Helpers;
using Q::Strings::WIDE_STRING_SET;

constexpr wchar_t ESC = 27;

// A window of `lines` x `columns` at the top-left corner of a captured 67 x 240 terminal.
struct Page {
  // The frame takes two rows and three columns, so the default 12 x 43 window leaves H = 10 rows
  // of W = 40 characters inside.
  explicit Page(int lines = 12, int columns = 43) {
    window.Initialize(1, 1, lines, columns, Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
  }
  WIDE_STRING_SET Set_Of(const std::vector<std::wstring>& lines) {
    // One slot more than the lines given, so Add_Line does not run into the set's limit here.
    WIDE_STRING_SET set(lines.size() + 1);
    for (const auto& line : lines) set.Add_Line(line);
    return set;
  }
  // Interior row r as it shows on the screen.
  std::wstring Row(int r) {
    agency_test::Screen screen(67, 240);
    // Peek leaves the bytes in the capture, so Row can be asked for several rows in turn; each
    // call replays everything since the last Take on a fresh screen.
    screen.Replay(out.Peek());
    // The top border is on screen row 1, so interior row r is row 1 + r, and the first character
    // dropped below is the left border.
    std::wstring row = screen.Row(1 + r);
    return row.size() > 1 ? row.substr(1) : L"";
  }
  // The order of these members matters: `windows` writes into `out` and `window` refers to
  // `windows`, so each is built after the one it needs and destroyed before it. The callback also
  // holds `this`, so a Page must not be copied or moved.
  agency_test::Capture out;
  Q::Ansi::Windows::Ansi_Windows windows{
      {67, 240, Q::Style_Enum::COLOR_AND_COLOR, [this](std::string_view b) { out.Add(b); }}};
  Q::Windows::WINDOW_RECORD window{windows};
};

std::wstring Repeat(std::size_t n, wchar_t c = L'x') { return std::wstring(n, c); }

TEST(Print_Lines, OneLineByVisibleLength) {
  // H = 10, W = 40.
  struct Case {
    const char* What;
    std::wstring Line;
    int Used;
    std::vector<std::wstring> Rows;  // empty: nothing drawn
  };
  // A TAB counts as four columns, so these 37 characters come to 20 + 4 + 16 = 40 and still fit
  // one row.
  const std::wstring with_tab = Repeat(20, L'a') + L"\t" + Repeat(16, L'b');
  // The limit is H x W = 400. With 399 characters the line fills nine rows of 40 and one of 39,
  // leaving no room for "next". With 400 nothing of it is drawn, yet it still uses one row, as an
  // empty line does.
  const std::vector<Case> cases = {
      {"40 visible", Repeat(40), 1, {Repeat(40)}},
      {"41 visible", Repeat(40, L'a') + L"b", 2, {Repeat(40, L'a'), L"b"}},
      {"80 visible", Repeat(40, L'a') + Repeat(40, L'b'), 2, {Repeat(40, L'a'), Repeat(40, L'b')}},
      {"399 visible", Repeat(399), 10, {Repeat(40)}},
      {"400 visible", Repeat(400), 1, {}},
      {"trailing blanks cut", L"  ab" + Repeat(60, L' '), 1, {L"  ab"}},
      {"blanks only", Repeat(30, L' '), 1, {}},
      {"empty", L"", 1, {}},
      {"escapes only", std::wstring{ESC} + L"[31m" + std::wstring{ESC} + L"m", 1, {}},
      {"37 characters with one TAB", with_tab, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Page page;
    auto set = page.Set_Of({c.Line, L"next"});
    const Print_Result result = Print_Lines(set, page.window, 0);
    EXPECT_TRUE(result.Complete);
    // The line, then "next" on the following row while there is room.
    EXPECT_EQ(result.Used, std::min(10, c.Used + 1));
    // The TAB goes out as a plain byte, so this case is checked in the output. It must skip the
    // checks below, since its empty Rows would there mean a blank first row.
    if (c.Line == with_tab) {
      EXPECT_NE(page.out.Peek().find(platform::To_UTF8(with_tab)), std::string::npos);
      continue;
    }
    for (std::size_t r = 0; r < c.Rows.size(); ++r) EXPECT_EQ(page.Row(int(r) + 1), c.Rows[r]);
    if (c.Rows.empty()) {
      EXPECT_EQ(page.Row(1), L"");
    }
  }
}

TEST(Print_Lines, FirstLineAndPageEnd) {
  Page page;
  std::vector<std::wstring> ten;
  // Twelve lines, two more than the ten rows of the page.
  for (int i = 1; i <= 12; ++i) ten.push_back(L"line " + std::to_wstring(i));
  auto set = page.Set_Of(ten);

  Print_Result at_end = Print_Lines(set, page.window, 12);
  EXPECT_TRUE(at_end.Complete);
  EXPECT_EQ(at_end.Used, 0);
  EXPECT_EQ(page.out.Take(), "");

  Print_Result last = Print_Lines(set, page.window, 11);
  EXPECT_EQ(last.Used, 1);
  EXPECT_EQ(page.Row(1), L"line 12");
  // Empties the capture, so that the rows checked next come from the full page alone.
  page.out.Take();

  Print_Result full = Print_Lines(set, page.window, 0);
  EXPECT_TRUE(full.Complete);
  EXPECT_EQ(full.Used, 10);
  EXPECT_EQ(page.Row(10), L"line 10");
  EXPECT_EQ(page.out.Peek().find("line 11"), std::string::npos);

  WIDE_STRING_SET empty(4);
  EXPECT_EQ(Print_Lines(empty, page.window, 0).Used, 0);
}

TEST(Print_Lines, WrappedLineThenEmptyLineFillAThreeLinePage) {
  Page page(5, 43);  // H = 3
  // The 41 characters take two rows and the empty line the third, which fills the page before the
  // last line is reached.
  auto set = page.Set_Of({Repeat(41), L"", L"not drawn"});
  Print_Result result = Print_Lines(set, page.window, 0);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(result.Used, 3);
  EXPECT_EQ(page.out.Peek().find("not drawn"), std::string::npos);
}

TEST(Print_Lines, RowsOfTabsAndEscapesStayWithinTheWidthAndKeepSequencesWhole) {
  Page page;  // W = 40
  const std::wstring red = std::wstring{ESC} + L"[31m";
  // 38 + TAB (4) does not fit the first row; the escape sits on the boundary of row 2.
  const std::wstring line = Repeat(38, L'a') + L"\t" + Repeat(36, L'b') + red + Repeat(5, L'c');
  // Row 1 stops after 38 characters because 38 + 4 is more than 40. The TAB then opens row 2,
  // which 4 + 36 fills exactly. The escape has no width, so it stays whole at the end of row 2,
  // and the five c's go to row 3.
  auto set = page.Set_Of({line});
  Print_Result result = Print_Lines(set, page.window, 0);
  EXPECT_EQ(result.Used, 3);
  const std::string bytes = page.out.Peek();
  EXPECT_NE(bytes.find(std::string(38, 'a') + "\x1b["), std::string::npos);  // row 1 ends there
  EXPECT_NE(bytes.find("\t" + std::string(36, 'b') + "\x1b[31m"), std::string::npos);
  EXPECT_NE(bytes.find("ccccc"), std::string::npos);
  EXPECT_EQ(page.Row(3), L"ccccc");
}

TEST(Print_Lines, Failures) {
  Page flat(2, 43);  // H = 0
  WIDE_STRING_SET set(3);
  set.Add_Line(L"a");
  EXPECT_THROW(Print_Lines(set, flat.window, 0), platform::Constraint_Error);

  Page page;
  // Raising Count by hand makes the set claim a line that was never added. The first line is drawn
  // before the missing one throws, hence the "a" still on the page.
  set.Count = 2;  // slot 2 absent
  EXPECT_THROW(Print_Lines(set, page.window, 0), platform::Constraint_Error);
  EXPECT_EQ(page.Row(1), L"a");
  EXPECT_THROW(Print_Lines(set, page.window, -1), platform::Constraint_Error);
}

struct Files : ::testing::Test {
  void SetUp() override {
    // The process id and the test name keep runs and tests that overlap out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("h13-helpers-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    platform::Save_File(dir / name, bytes);
    return dir / name;
  }
  std::filesystem::path dir;
};

TEST_F(Files, ReadWideTextFileOfUtf8) {
  WIDE_STRING_SET set(5);
  set.Add_Line(L"old 1");
  set.Add_Line(L"old 2");
  set.Add_Line(L"old 3");
  // The new lines replace the old ones from slot 1 on. The empty middle line counts, and so does
  // the last one, which has no line feed.
  auto file = Write("text.txt", "h\xc3\xa9llo\n\n\xe2\x82\xac last");
  EXPECT_EQ(Read_Wide_Text_File(set, file), 3u);
  EXPECT_EQ(set.Count, 3u);
  EXPECT_EQ(set.Line(1), L"h\u00e9llo");
  EXPECT_EQ(set.Line(2), L"");
  EXPECT_EQ(set.Line(3), L"\u20ac last");

  EXPECT_EQ(Read_Wide_Text_File(set, Write("empty.txt", "")), 0u);
  EXPECT_EQ(set.Count, 0u);
}

TEST_F(Files, ReadWideTextFileFailures) {
  WIDE_STRING_SET set(2);
  set.Add_Line(L"kept");
  // The count is still 1 afterwards, so a file that cannot be opened does not clear the set.
  EXPECT_THROW(Read_Wide_Text_File(set, dir / "missing.txt"), platform::Io_Error);
  EXPECT_EQ(set.Count, 1u);

  // A third line in a set of two: the two read stay, the count does not change.
  EXPECT_THROW(Read_Wide_Text_File(set, Write("long.txt", "a\nb\nc\n")),
               platform::Constraint_Error);
  EXPECT_EQ(set.Count, 1u);
  // "kept" is gone: lines are written straight into the slots and the count is set only at the
  // end. After a failure the old count may therefore cover new text.
  EXPECT_EQ(set.Line(1), L"a");
  EXPECT_EQ(set.Line(2), L"b");

  // The byte FF cannot occur in UTF-8.
  EXPECT_THROW(Read_Wide_Text_File(set, Write("bad.txt", "\xff\n")), platform::Encoding_Error);
}

TEST(Find_Project, FirstOfTheNumberInListOrder) {
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD list;
  EXPECT_EQ(Find_Project(list, 1), nullptr);
  for (const char* name : {"Foo", "Bar", "Baz"}) {
    auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
    project->Name = name;
    list.Append(project);
  }
  list.Projects[2]->Project_Num = 2;  // two projects numbered 2
  ASSERT_NE(Find_Project(list, 2), nullptr);
  EXPECT_EQ(Find_Project(list, 2)->Name, "Bar");
  EXPECT_EQ(Find_Project(list, 1)->Name, "Foo");
  EXPECT_EQ(Find_Project(list, 7), nullptr);

  // The empty entry now sits between Foo and Bar. The search for 1 stops at Foo before reaching
  // it, while the search for 2 runs into it and throws.
  list.Projects.insert(list.Projects.begin() + 1, nullptr);
  EXPECT_EQ(Find_Project(list, 1)->Name, "Foo");
  EXPECT_THROW(Find_Project(list, 2), platform::Constraint_Error);
}

Q::Accountant::ABSTRACTED_VOICE Voice(int account, long long ht, long long tva, long long ttc,
                                      int day) {
  Q::Accountant::ABSTRACTED_VOICE voice;
  voice.Account_Num = account;
  // Amounts are given in hundredths, so 10000 stands for 100.00.
  voice.Total_HT = Amount::From_Count(ht);
  voice.Total_TVA = Amount::From_Count(tva);
  voice.Total_TTC = Amount::From_Count(ttc);
  voice.Date = platform::Time::Of_Local(2026, 3, day);
  return voice;
}

TEST(Sum_Voice_Totals, CountsUpToAndIncludingTheFirstVoiceAfterUntil) {
  Q::Accountant::VOICE_VECTORS voices;
  voices.Append(Voice(607, 10000, 2000, 12000, 1));
  voices.Append(Voice(707, 20000, 4000, 24000, 5));
  voices.Append(Voice(607, 99900, 100, 100000, 9));
  Voice_Totals totals;
  totals.From = platform::Time::Of_Local(2026, 2, 1);
  // With the limit on 4 March, the voice of the 5th is the first one past it and is still added;
  // the one of the 9th is not. Account 607 feeds the Deal_In sums and TVA_Out, account 707 the
  // Deal_Out sums and TVA_In.
  Sum_Voice_Totals(voices, platform::Time::Of_Local(2026, 3, 4), totals);
  EXPECT_EQ(totals.Deal_In_HT.Count(), 10000);
  EXPECT_EQ(totals.Deal_In_TTC.Count(), 12000);
  EXPECT_EQ(totals.TVA_Out.Count(), 2000);
  EXPECT_EQ(totals.Deal_Out_HT.Count(), 20000);
  EXPECT_EQ(totals.Deal_Out_TTC.Count(), 24000);
  EXPECT_EQ(totals.TVA_In.Count(), 4000);
  // 0 - 120.00 + 240.00 - 40.00 + 20.00
  EXPECT_EQ(totals.Result.Count(), 10000);
  EXPECT_EQ(totals.From, platform::Time::Of_Local(2026, 2, 1));
}

TEST(Sum_Voice_Totals, CapitalAloneIsTheResult) {
  Q::Accountant::VOICE_VECTORS voices;
  // For account 10 the HT amount goes straight into Result and leaves the deal sums at zero.
  voices.Append(Voice(10, 10000, 0, 0, 1));
  voices.Append(Voice(512, 5000, 5000, 5000, 2));  // another account adds nothing
  Voice_Totals totals;
  Sum_Voice_Totals(voices, platform::Time::Of_Local(2026, 12, 31), totals);
  EXPECT_EQ(totals.Result.Image(), " 100.00");
  EXPECT_EQ(totals.Deal_In_HT.Count(), 0);
}

TEST(Sum_Voice_Totals, FailuresKeepTheEarlierSums) {
  const auto until = platform::Time::Of_Local(2026, 12, 31);
  {
    Q::Accountant::VOICE_VECTORS voices;
    voices.Append(Voice(607, 500, 100, 600, 1));
    // Adding this to the 500 already summed goes beyond what an amount can hold, so the second
    // voice throws while the first one's sums stay.
    voices.Append(Voice(607, 999'999'999'999, 0, 0, 2));
    Voice_Totals totals;
    EXPECT_THROW(Sum_Voice_Totals(voices, until, totals), platform::Constraint_Error);
    EXPECT_EQ(totals.Deal_In_HT.Count(), 500);
    EXPECT_EQ(totals.Deal_In_TTC.Count(), 600);
    EXPECT_EQ(totals.Result.Count(), 0);  // never reached the final step
  }
  {
    Q::Accountant::VOICE_VECTORS voices;
    voices.Append(Voice(707, 500, 100, 600, 1));
    // Account 9 makes the sum throw, unlike 512 above, which is passed over.
    voices.Append(Voice(9, 1, 1, 1, 2));
    Voice_Totals totals;
    EXPECT_THROW(Sum_Voice_Totals(voices, until, totals), platform::Constraint_Error);
    EXPECT_EQ(totals.Deal_Out_TTC.Count(), 600);
  }
}

TEST(Voice_Order, SortsByDateEarlierFirst) {
  Q::Accountant::VOICE_VECTORS voices;
  // The day doubles as the HT amount, so the sorted order can be read back from the amounts.
  for (int day : {9, 1, 5, 3}) voices.Append(Voice(607, day, 0, 0, day));
  Sort_Voices(voices);
  std::vector<long long> order;
  for (const auto& voice : voices) order.push_back(voice.Total_HT.Count());
  EXPECT_EQ(order, (std::vector<long long>{1, 3, 5, 9}));
  EXPECT_TRUE(Voice_Order(voices.Element(1), voices.Element(2)));
  // A voice does not come before itself. Sorting needs such a strict order, so equal dates must
  // give false both ways.
  EXPECT_FALSE(Voice_Order(voices.Element(2), voices.Element(2)));
}

Q::Classes::Class_Access Named(std::optional<std::wstring> name) {
  auto object = std::make_shared<Q::Classes::NONE_CLASS>();
  object->Data.Name = std::move(name);
  return object;
}

TEST(Name_Order, ByCharacterCodeWithPrefixFirst) {
  struct Case {
    const wchar_t *Left, *Right;
    bool Less;
  };
  // The comparison goes by code and not by the rules of a language: "Z" (90) comes before "a"
  // (97), and "z" (122) before "é" (233).
  for (Case c : {Case{L"Ab", L"Abc", true}, Case{L"Abc", L"Ab", false}, Case{L"Ab", L"Ab", false},
                 Case{L"Z", L"a", true}, Case{L"z", L"\u00e9", true}, Case{L"", L"a", true},
                 Case{L"\u4e00", L"\uffff", true}}) {
    EXPECT_EQ(Name_Order(Named(c.Left), Named(c.Right)), c.Less)
        << platform::To_UTF8(c.Left) << " / " << platform::To_UTF8(c.Right);
  }
}

TEST(Name_Order, MissingObjectOrNameIsAProgramError) {
  EXPECT_THROW(Name_Order(nullptr, Named(L"a")), platform::Program_Error);
  EXPECT_THROW(Name_Order(Named(L"a"), nullptr), platform::Program_Error);
  EXPECT_THROW(Name_Order(Named(std::nullopt), Named(L"a")), platform::Program_Error);

  Q::Classes::ABSTRACT_VECTORS objects;
  for (const wchar_t* name : {L"Martin", L"Ab", L"Abc", L"Zoe", L"Adam"})
    objects.Append(Named(name));
  Sort_By_Name(objects);
  std::vector<std::wstring> names;
  for (const auto& object : objects) names.push_back(*object->Data.Name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Ab", L"Abc", L"Adam", L"Martin", L"Zoe"}));

  // One object without a name makes the whole sort throw, but all six objects are still counted in
  // the vector; their order is not checked.
  objects.Append(Named(std::nullopt));
  EXPECT_THROW(Sort_By_Name(objects), platform::Program_Error);
  EXPECT_EQ(objects.Length(), 6);
}

// A sentence broken at blanks onto rows of a width: no word cut unless it is wider than a row.
TEST(Wrap_Words, BreaksAtBlanksAndOnlyCutsAWordWiderThanTheRow) {
  struct Case {
    const char* Text;
    int Width;
    std::vector<std::string> Rows;
  };
  // "ab cd" needs 2 + 1 + 2 = 5 columns, so it fits a width of 5 and breaks at 4. Leading,
  // trailing and repeated blanks disappear. A word that is too wide starts on a row of its own and
  // is cut there: at width 3 "cdefgh" gives "cde" and "fgh", and "i" no longer fits beside the
  // latter. A width of 0 gives no rows.
  const Case cases[] = {
      {"ab cd", 5, {"ab cd"}},
      {"ab cd", 4, {"ab", "cd"}},
      {"a bb ccc", 4, {"a bb", "ccc"}},
      {"  a   b ", 10, {"a b"}},
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"ab cdefgh i", 3, {"ab", "cde", "fgh", "i"}},
      {"ab", 0, {}},
      {"", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " / " + std::to_string(c.Width));
    EXPECT_EQ(Q::Agence::Helpers::Wrap_Words(c.Text, c.Width), c.Rows);
  }
}

}  // namespace
