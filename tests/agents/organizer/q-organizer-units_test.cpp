// The organizer units without an agent: commands, class totals, layouts, builders, clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "agents/organizer/q-organizer-builders.hpp"
#include "agents/organizer/q-organizer-clock.hpp"
#include "agents/organizer/q-organizer-commands.hpp"
#include "agents/organizer/q-organizer-layouts.hpp"
#include "lib/q/q-errors.hpp"
#include "platform/errors.hpp"

namespace {

using namespace Q::Organizer;
using Q::Class_Enum;

// The command is the first word of the line, matched without regard to case: "make EVENT" gives
// MAKE, while "tre" and "treex" give NULL_CMD. Leading blanks are not skipped, so " tree" is
// refused as well. Typing NULL_CMD itself yields the same value as a refusal, so a caller cannot
// tell the two apart.
TEST(Value_Object_Cmd, Words) {
  struct Case {
    const wchar_t* Line;
    Object_Cmd_Enum Command;
  };
  for (Case c : {Case{L"tree", Object_Cmd_Enum::TREE}, Case{L"TREE ", Object_Cmd_Enum::TREE},
                 Case{L"Tree", Object_Cmd_Enum::TREE}, Case{L" tree", Object_Cmd_Enum::NULL_CMD},
                 Case{L"treex", Object_Cmd_Enum::NULL_CMD}, Case{L"tre", Object_Cmd_Enum::NULL_CMD},
                 Case{L"NULL_CMD", Object_Cmd_Enum::NULL_CMD}, Case{L"", Object_Cmd_Enum::NULL_CMD},
                 Case{L"   ", Object_Cmd_Enum::NULL_CMD},
                 Case{L"make EVENT", Object_Cmd_Enum::MAKE},
                 Case{L"search Two words", Object_Cmd_Enum::SEARCH},
                 Case{L"list\u0100", Object_Cmd_Enum::LIST},  // narrowed to a trailing blank
                 Case{L"li\u0100st", Object_Cmd_Enum::NULL_CMD},
                 Case{L"remove 1", Object_Cmd_Enum::REMOVE}}) {
    EXPECT_EQ(Value_Object_Cmd(c.Line), c.Command) << platform::To_UTF8(c.Line);
  }
}

// The windows write their bytes into out, which is declared first so that it is built before the
// callback can use it and destroyed after the windows. A test draws, reads rows, and calls
// out.Take() before the next drawing.
struct Drawn : ::testing::Test {
  agency_test::Capture out;
  Q::Ansi::Windows::Ansi_Windows windows{
      {67, 240, Q::Style_Enum::COLOR_AND_COLOR, [this](std::string_view b) { out.Add(b); }}};
  Q::Ansi::Windows::Window_Type win{5, 2, 22, 59};
  std::wstring Row(int interior_line) {
    agency_test::Screen screen(67, 240);
    screen.Replay(out.Peek());
    return screen.Row(5 + interior_line);
  }
};

// Each class has a fixed line in the window, printed even when its total is 0. The first drawing
// checks this on a parent without children.
TEST_F(Drawn, ChildTotalsCountDirectChildrenByKind) {
  auto parent = Q::Classes::UNIVERSE_CLASS::Create();
  Print_Child_Totals(parent, win, windows);
  EXPECT_EQ(Row(12), L"    CAR              : Total  =  0 CAR");
  EXPECT_EQ(Row(1), L"    UNIVERSE         : Total  =  0 UNIVERSE");
  out.Take();
  for (int i = 0; i < 3; ++i) parent->Data.Children.Append(Q::Classes::BOOK_CLASS::Create());
  // A NONE_CLASS child among the others must not disturb the count: BOOK still reads 3 from the
  // loop plus 1 added below, 4 in total.
  parent->Data.Children.Append(std::make_shared<Q::Classes::NONE_CLASS>());
  auto book = Q::Classes::BOOK_CLASS::Create();
  book->Data.Children.Append(Q::Classes::EVENT_CLASS::Create());  // a grandchild: not counted
  parent->Data.Children.Append(book);
  Print_Child_Totals(parent, win, windows);
  EXPECT_EQ(Row(9), L"    BOOK             : Total  =  4 BOOK");
  EXPECT_EQ(Row(4), L"    EVENT            : Total  =  0 EVENT");
  EXPECT_EQ(Row(13), L"    HOUSE            : Total  =  0 HOUSE");
  out.Take();
  Print_Child_Totals(nullptr, win, windows);
  EXPECT_EQ(Row(1), L"    Obj = null");
  EXPECT_EQ(Row(2), L"");
}

// Eight windows share one Ansi_Windows that has an empty output callback, because these tests read
// the geometry and colours set by the layout and draw nothing.
struct View : ::testing::Test {
  Q::Ansi::Windows::Ansi_Windows windows{{67, 320, Q::Style_Enum::COLOR_AND_COLOR, {}}};
  View_Windows view{Q::Windows::WINDOW_RECORD(windows), Q::Windows::WINDOW_RECORD(windows),
                    Q::Windows::WINDOW_RECORD(windows), Q::Windows::WINDOW_RECORD(windows),
                    Q::Windows::WINDOW_RECORD(windows), Q::Windows::WINDOW_RECORD(windows),
                    Q::Windows::WINDOW_RECORD(windows), Q::Windows::WINDOW_RECORD(windows)};
  struct Box {
    int Line, Column, Lines, Columns;
  };
  // Copies the geometry alone, in the order of the view array. Colours are not part of it, so
  // comparing two results says nothing about a colour change.
  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (const auto& w : view) boxes.push_back({w.Win.Line, w.Win.Column, w.Win.Lines, w.Win.Columns});
    return boxes;
  }
};

// Comparing vectors of Box looks this operator up through the namespace of Box, so it has to stay
// in the same unnamed namespace as View.
bool operator==(const View::Box& a, const View::Box& b) {
  return a.Line == b.Line && a.Column == b.Column && a.Lines == b.Lines && a.Columns == b.Columns;
}

TEST_F(View, WindowLayoutTable) {
  const std::vector<Box> at_0 = {{1, 1, 67, 120}, {2, 2, 3, 118},  {5, 2, 22, 59},
                                 {27, 2, 3, 59},  {5, 61, 6, 59},  {11, 61, 7, 59},
                                 {18, 61, 12, 59}, {30, 2, 38, 118}};
  Organizer_Window_Layout(view, 0, 67, 240);
  EXPECT_EQ(Boxes(), at_0);
  Organizer_Window_Layout(view, 0, 67, 241);  // the odd column stays outside
  EXPECT_EQ(Boxes(), at_0);
  // The offset is added to the column of all eight windows and changes no width. The outer one
  // then begins at 121 and ends at 121 + 120 - 1 = 240, the last column of the terminal.
  Organizer_Window_Layout(view, 120, 67, 240);
  for (std::size_t w = 0; w < 8; ++w) EXPECT_EQ(view[w].Win.Column, at_0[w].Column + 120);
  EXPECT_EQ(view[0].Win.Column + view[0].Win.Columns - 1, 240);
  EXPECT_EQ(view[Form_Window].Win.Frame_Color, Q::Windows::Color::WHITE);
  EXPECT_EQ(view[List_Window].Win.Mark_Color, Q::Windows::Color::RED);

  // The second pair of windows begins at 2 + Q = 26. The last window keeps L - 29 = 31 - 29 = 2
  // lines, the smallest height accepted here.
  Organizer_Window_Layout(view, 0, 31, 100);  // H = 50, Q = 24
  EXPECT_EQ(view[Print_Window].Win.Column, 26);
  EXPECT_EQ(view[Print_Window].Win.Columns, 24);
  EXPECT_EQ(view[List_Window].Win.Lines, 2);

  // Refused by the layout's own checks, nothing set: offset 319, L - 29 beyond 82.
  const auto before = Boxes();
  // With 112 lines the last window would need 112 - 29 = 83 lines, one above the limit. Both
  // refusals must come before the first window is changed, which the comparison with the earlier
  // boxes checks.
  for (auto [offset, lines, columns] : {std::tuple{319, 67, 240}, std::tuple{0, 112, 240}}) {
    EXPECT_THROW(Organizer_Window_Layout(view, offset, lines, columns), platform::Constraint_Error)
        << offset << " " << lines << "x" << columns;
    EXPECT_EQ(Boxes(), before);
  }
  // Refused by a window's own checks: L = 30 (window 8 of one line), C = 23 (windows of 4).
  EXPECT_THROW(Organizer_Window_Layout(view, 0, 30, 240), platform::Constraint_Error);
  // Integer division gives H = 23 / 2 = 11 and a width of 11 / 2 - 1 = 4. Unlike the refusals
  // above, nothing is asserted here about the boxes afterwards.
  EXPECT_THROW(Organizer_Window_Layout(view, 0, 67, 23), platform::Constraint_Error);
}

TEST(Form_Layouts, FieldsOnTheirLabelsLines) {
  struct Case {
    Class_Enum Kind;
    std::vector<int> Columns;
  };
  for (const Case& c : {Case{Class_Enum::UNIVERSE, {8}}, Case{Class_Enum::PROFILE, {8, 8, 8, 9, 9}},
                        Case{Class_Enum::CONTENT, {8, 9, 9}}, Case{Class_Enum::EVENT, {8, 8, 9, 12, 10}},
                        Case{Class_Enum::JOB, {9, 9, 9, 12, 10}},
                        Case{Class_Enum::RENDEZVOUS, {9, 9, 9, 12, 10}},
                        Case{Class_Enum::PLANNING, {8, 8, 8}}, Case{Class_Enum::DVD, {9, 10, 10}},
                        Case{Class_Enum::CAR, {8, 8, 9, 7}}, Case{Class_Enum::HOUSE, {8, 8, 8}}}) {
    const FORM_RECORD form = Form_Layout(c.Kind);
    // A fatal check, because the loop below indexes c.Columns by the number of fields and would
    // read past its end if the form had more of them.
    ASSERT_EQ(form.Fields.size(), c.Columns.size() + 1) << platform::Image(c.Kind);
    EXPECT_EQ(form.Current, 1);
    EXPECT_EQ(form.Fields[0].Line, 1);
    EXPECT_EQ(form.Fields[0].Column, 1);
    for (std::size_t k = 1; k < form.Fields.size(); ++k) {
      EXPECT_EQ(form.Fields[k].Id, k);
      EXPECT_EQ(form.Fields[k].Line, static_cast<int>(k));
      EXPECT_EQ(form.Fields[k].Column, c.Columns[k - 1]) << platform::Image(c.Kind) << " " << k;
      EXPECT_EQ(form.Fields[k].Text, std::wstring(45, L' '));
      // Text is padded with blanks to 45 characters from the start, so Last, not the length of
      // Text, tells how much has been typed.
      EXPECT_EQ(form.Fields[k].Last, 0);
      // The field begins where its label ends, or on its last blank.
      EXPECT_LE(form.Fields[k].Column, static_cast<int>(Form_Labels(c.Kind)[k - 1].size()) + 2);
    }
  }
  EXPECT_THROW(Form_Layout(Class_Enum::NONE), platform::Constraint_Error);
}

// Fills a form as if the texts had been typed, the first one going to field 1. There must be no
// more texts than real fields; fields without a text stay blank.
FORM_RECORD Filled(Class_Enum kind, const std::vector<std::wstring>& texts) {
  FORM_RECORD form = Form_Layout(kind);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    auto& field = form.Fields[k + 1];
    // Replacing as many characters as are inserted keeps the 45-character width, as long as the
    // text is no longer than that.
    field.Text.replace(0, texts[k].size(), texts[k]);
    field.Last = static_cast<std::int32_t>(texts[k].size());
  }
  return form;
}

TEST(Builders, EventOfThePartsExample) {
  // Read before the build so that it is a lower bound for Data.Date, which the builder takes from
  // the running clock.
  const auto before = platform::Time::Clock();
  auto object = Build_Event_Object(
      Filled(Class_Enum::EVENT, {L"Meeting room", L"2024-05-01 14:30:00", L"45", L"Room 2", L"weekly"}),
      7);
  EXPECT_EQ(object->Kind, Class_Enum::EVENT);
  EXPECT_EQ(object->Data.Number, 7);
  EXPECT_EQ(object->Data.Name, L"Meeting room");
  EXPECT_EQ(platform::UTC_Image(object->Data.Event_Date), "2024-05-01 14:30:00");
  // The field holds minutes: 45 * 60 = 2700 seconds.
  EXPECT_EQ(object->Data.Period, std::chrono::seconds(2700));
  EXPECT_EQ(object->Data.Locality, L"Room 2");
  EXPECT_EQ(object->Data.Define, L"weekly");
  EXPECT_GE(object->Data.Date, before);
  EXPECT_EQ(object->Data.Children.Length(), 0);
  EXPECT_EQ(object->Data.Table.Attribute_Count, 0);
}

// Periods are minutes with an optional fraction, sign and exponent, so "1.5E1" is 15 minutes or
// 900 seconds. Blanks around the number are accepted, but a digit is needed before the point, and
// a unit or an oversized value is refused. Dates are stricter: even one leading blank makes them
// fail.
TEST(Builders, PeriodsDatesAndPrices) {
  struct Period {
    const wchar_t* Text;
    std::optional<long long> Seconds;
  };
  for (Period p : {Period{L"1.5", 90}, Period{L"-10", -600}, Period{L"0", 0}, Period{L" 30 ", 1800},
                   Period{L"30 min", std::nullopt}, Period{L"1.5E1", 900}, Period{L".5", std::nullopt},
                   Period{L"", std::nullopt}, Period{L"1e30", std::nullopt}}) {
    auto period = Period_Of(p.Text);
    // Fatal, since the value is dereferenced below when a result is expected.
    ASSERT_EQ(period.has_value(), p.Seconds.has_value()) << platform::To_UTF8(p.Text);
    if (p.Seconds) {
      EXPECT_EQ(*period, std::chrono::seconds(*p.Seconds)) << platform::To_UTF8(p.Text);
    }
  }
  for (const wchar_t* bad : {L"2024-02-30 10:00:00", L"2024-05-01 10:00", L"2024-05-01T10:00:00",
                             L" 2024-05-01 10:00:00"})
    EXPECT_FALSE(Date_Of(bad)) << platform::To_UTF8(bad);
  EXPECT_TRUE(Date_Of(L"2024-05-01 10:00:00"));
  EXPECT_EQ(Price_Of(L"12.5")->Image(), " 12.50");
  EXPECT_EQ(Price_Of(L"999999999.99")->Image(), " 999999999.99");
  EXPECT_EQ(Price_Of(L"12.129")->Image(), " 12.12");  // more decimals are cut
  EXPECT_FALSE(Price_Of(L"1000000000"));
  EXPECT_FALSE(Price_Of(L"abc"));
  EXPECT_EQ(Price_Of(L"1e3")->Image(), " 1000.00");  // written as a period may be
  // 0.125 is cut to 0.12, not rounded to 0.13. The largest price accepted here has nine digits
  // before the point, and writing 1000000000 as 1e9 does not get round that limit.
  EXPECT_EQ(Price_Of(L" 1.25E-1 ")->Image(), " 0.12");
  EXPECT_FALSE(Price_Of(L"1e9"));

  // February 30 does not exist, so field 2 is refused while the period in field 3 passes.
  // Field_Refused names the field at fault; building from the same form throws SPEC_ERROR instead.
  auto form = Filled(Class_Enum::JOB, {L"Job", L"2024-02-30 10:00:00", L"45", L"x", L"y"});
  EXPECT_TRUE(Field_Refused(Class_Enum::JOB, form, 2));
  EXPECT_FALSE(Field_Refused(Class_Enum::JOB, form, 3));
  EXPECT_THROW(Build_Job_Object(form, 1), Q::Errors::SPEC_ERROR);
  auto content = Filled(Class_Enum::CONTENT, {L"C", L"d", L"1000000000"});
  EXPECT_TRUE(Field_Refused(Class_Enum::CONTENT, content, 3));
  EXPECT_THROW(Build_Content_Object(content, 1), Q::Errors::SPEC_ERROR);
}

TEST(Builders, ProfilesMediaAndPlannings) {
  auto profile = Build_Profile_Object(
      Filled(Class_Enum::PROFILE, {L"Zo\u00e9", L"1990-01-02 00:00:00", L"here", L"0102", L"z@x"}), 2);
  auto& p = static_cast<Q::Classes::PROFILE_CLASS&>(*profile);
  EXPECT_EQ(p.Person_Name, L"Zo\u00e9");
  EXPECT_EQ(p.Data.Name, L"Zo\u00e9");
  EXPECT_EQ(p.Data.Extra_Number, 0);
  EXPECT_EQ(platform::UTC_Image(p.Born), "1990-01-02 00:00:00");

  // A title as wide as the field has no trailing blank to mark its end, so this checks that its
  // last character is kept.
  const std::wstring title(45, L'T');
  for (auto [kind, build] :
       {std::pair{Class_Enum::BOOK, &Build_Media_Object_3}, std::pair{Class_Enum::CDROM, &Build_Media_Object},
        std::pair{Class_Enum::DVD, &Build_Media_Object_2}}) {
    // The same BOOK form goes to all three builders: the kind of the result comes from the builder
    // chosen, not from the form. Media get the default date, whereas an event takes the current
    // time.
    auto medium = build(Filled(Class_Enum::BOOK, {title, L"A", L"E"}), 1);
    EXPECT_EQ(medium->Kind, kind);
    EXPECT_EQ(medium->Data.Name, title);
    EXPECT_EQ(medium->Data.Date, Q::Classes::Default_Date());
    EXPECT_EQ(medium->Data.Extra_Number, 0);
  }
  auto planning = Build_Planning_Object(
      Filled(Class_Enum::PLANNING, {L"P", L"2024-06-01 00:00:00", L"2024-01-01 00:00:00"}), 1);
  EXPECT_EQ(platform::UTC_Image(static_cast<Q::Classes::PLANNING_CLASS&>(*planning).To_Date),
            "2024-01-01 00:00:00");  // the dates are not compared
}

// Walks the task through its states: waiting, started, stopped and ended. The injected clock
// returns one fixed time, so every tick writes the same text and ticks can be counted by searching
// for it. The callbacks refer to band and fixed, which are declared before the task and so outlive
// it.
TEST(Clock_Task, TicksOnlyWhileStartedAndEndsAtOnce) {
  agency_test::Agency agency;
  const auto fixed = platform::UTC_Time_Value("2026-12-17 01:02:03");
  Q::Ansi::Windows::Window_Type band{2, 2, 3, 118};
  Clock_Task clock([&] { return band; }, agency.app, "organizer-test", [&] { return fixed; },
                   std::chrono::milliseconds(20));
  auto count = [](const std::string& bytes) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find("2026-12-17 01:02:03"); at != std::string::npos;
         at = bytes.find("2026-12-17 01:02:03", at + 1))
      ++n;
    return n;
  };
  clock.Stop.Call();  // Stop while waiting changes nothing
  EXPECT_FALSE(clock.Ticking());
  clock.Start.Call();
  auto ticks = [&] { return count(agency.out.Peek()); };
  // Waiting for two occurrences shows that the task repeats by itself after a single Start.
  ASSERT_TRUE(agency.out.Wait_For([&](const std::string& bytes) { return count(bytes) >= 2; }));
  const std::string bytes = agency.out.Peek();
  // One piece: cursor saved, moved to inner line 1, column 240 / 4 - 10 = 50, restored.
  EXPECT_EQ(bytes.rfind("\x1b[s", 0), 0u);
  EXPECT_NE(bytes.find("\x1b[3;52H"), std::string::npos);
  EXPECT_NE(bytes.find("01:02:03\x1b[u"), std::string::npos);
  clock.Stop.Call();
  EXPECT_FALSE(clock.Ticking());
  // Ticks written before the Stop are thrown away. The 80 ms that follow span four periods of 20
  // ms, so a task still ticking would show up.
  agency.out.Take();
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(ticks(), 0u);
  clock.End.Call();
  EXPECT_THROW(clock.Start.Call(), platform::Tasking_Error);
}

// By the formula above the time would start at inner column 45 / 4 - 10 = 1, but its 19 characters
// do not fit the 18 columns inside a band of 20. Nothing may be written then, not even the cursor
// sequences; 60 ms leave room for about twelve ticks.
TEST(Clock_Task, NarrowTerminalSkipsTheTick) {
  agency_test::Agency agency(67, 45);
  Q::Ansi::Windows::Window_Type band{2, 2, 3, 20};
  Clock_Task clock([&] { return band; }, agency.app, "organizer-narrow", {},
                   std::chrono::milliseconds(5));
  clock.Start.Call();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  clock.End.Call();
  EXPECT_EQ(agency.out.Peek(), "");
}

}  // namespace
