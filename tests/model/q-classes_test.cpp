/*
 * Checks the class objects of Q::Classes from creation through saving, loading and drawing,
 * comparing against exact texts, dates and screen positions. Small helpers turn an object or a
 * tree into text and turn text back into line input, so a test can write, read and compare without
 * touching the disk; the tests of whole-file saving use a scratch folder instead. Drawing goes to
 * a recording screen that keeps calls in order, and tests that print several objects clear it in
 * between because they pick drawings by index. Tests whose result depends on the local epoch set
 * the time zone before they build objects or ask for the default date.
 */
#include "model/q-classes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Classes;
using Q::Class_Enum;
using Q::Tree_Format::Wide_Input;
using Q::Tree_Format::Wide_Output;
using model_test::Drawn;
using model_test::Red;
using model_test::White;

// Reads the text as UTC whatever zone a test has set, so expected dates stay fixed while local
// defaults move.
platform::Time Utc(std::string_view text) { return platform::UTC_Time_Value(text); }

std::vector<std::string> Saved_Lines(const ABSTRACT_CLASS& item) {
  Wide_Output out;
  item.Save(out);
  return model_test::Split_Lines(out.Content());
}

std::string Tree_Text(const Class_Access& root) {
  Wide_Output out;
  Save_Class_Subtree(root, out);
  return out.Content();
}

// Splits the bytes first and decodes line by line afterwards. This works because a newline byte
// never occurs inside a multi-byte UTF-8 sequence. An empty text gives an input that is at its end
// from the start.
Wide_Input Input_Of(const std::string& utf8) {
  std::vector<std::wstring> lines;
  for (const auto& line : model_test::Split_Lines(utf8)) lines.push_back(platform::From_UTF8(line));
  return Wide_Input(std::move(lines));
}

// ---------------------------------------------------------------------------------------------
// Objects

TEST(Class_Objects, DefaultsFollowTheLocalTimeZone) {
  // In POSIX notation "CET-1" is one hour ahead of UTC, so local midnight of 1970-01-01 is 23:00
  // UTC on the day before. A zone equal to UTC could not tell a local default from a UTC one.
  model_test::Set_Time_Zone("CET-1");
  const platform::Time local_epoch = Utc("1969-12-31 23:00:00");

  EVENT_CLASS event;
  EXPECT_EQ(event.Kind, Class_Enum::EVENT);
  EXPECT_EQ(event.Data.Class, Class_Enum::EVENT);
  // Objects count from 1, not 0; the loader also refuses a stored number of 0.
  EXPECT_EQ(event.Data.Number, 1);
  EXPECT_FALSE(event.Data.Name);
  EXPECT_EQ(event.Data.Date, local_epoch);
  EXPECT_EQ(event.Data.Child_Count, 0);
  EXPECT_TRUE(event.Data.Children.Is_Empty());
  EXPECT_EQ(event.Data.Table.Attribute_Max, 10);
  EXPECT_EQ(event.Data.Table.Attribute_Count, 0);
  EXPECT_EQ(event.Data.Event_Date, local_epoch);
  EXPECT_EQ(event.Data.Period.count(), 0);
  EXPECT_FALSE(event.Data.Locality);
  EXPECT_FALSE(event.Data.Define);

  PROFILE_CLASS profile;
  EXPECT_EQ(profile.Born, local_epoch);
  EXPECT_FALSE(profile.Person_Name);
  PLANNING_CLASS planning;
  EXPECT_EQ(planning.From_Date, local_epoch);
  EXPECT_EQ(planning.To_Date, local_epoch);

  // The default date is worked out when an object is built, so a new object follows the changed
  // zone while those built above keep their dates.
  model_test::Set_Time_Zone("UTC0");
  EXPECT_EQ(BOOK_CLASS().Data.Date, Utc("1970-01-01 00:00:00"));
}

TEST(Class_Objects, CreateGivesEachClassItsDefaults) {
  model_test::Set_Time_Zone("CET-1");
  struct Case {
    std::function<Class_Access()> create;
    Class_Enum kind;
    // True where Create stamps the current time; false where the object keeps the local epoch as
    // its date.
    bool dated_now;
    std::optional<std::wstring> name;
  };
  const Case cases[] = {
      {[] { return UNIVERSE_CLASS::Create(); }, Class_Enum::UNIVERSE, true, L"Universe"},
      {[] { return PROFILE_CLASS::Create(); }, Class_Enum::PROFILE, true, std::nullopt},
      {[] { return CONTENT_CLASS::Create(); }, Class_Enum::CONTENT, true, std::nullopt},
      {[] { return EVENT_CLASS::Create(); }, Class_Enum::EVENT, true, std::nullopt},
      {[] { return JOB_CLASS::Create(); }, Class_Enum::JOB, true, std::nullopt},
      {[] { return MEETING_CLASS::Create(); }, Class_Enum::MEETING, true, std::nullopt},
      {[] { return RENDEZVOUS_CLASS::Create(); }, Class_Enum::RENDEZVOUS, true, std::nullopt},
      {[] { return PLANNING_CLASS::Create(); }, Class_Enum::PLANNING, true, std::nullopt},
      {[] { return BOOK_CLASS::Create(); }, Class_Enum::BOOK, false, std::nullopt},
      {[] { return CDROM_CLASS::Create(); }, Class_Enum::CDROM, false, std::nullopt},
      {[] { return DVD_CLASS::Create(); }, Class_Enum::DVD, false, std::nullopt},
      {[] { return CAR_CLASS::Create(); }, Class_Enum::CAR, false, std::nullopt},
      {[] { return HOUSE_CLASS::Create(); }, Class_Enum::HOUSE, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Image(c.kind));
    // The clock is read on both sides of the call, so the stamp can be bounded without knowing its
    // exact value. Equality is allowed because a coarse clock may return the same reading twice.
    auto before = platform::Time::Clock();
    Class_Access item = c.create();
    auto after = platform::Time::Clock();
    EXPECT_EQ(item->Kind, c.kind);
    EXPECT_EQ(item->Data.Class, c.kind);
    EXPECT_EQ(item->Data.Name, c.name);
    if (c.dated_now) {
      EXPECT_GE(item->Data.Date, before);
      EXPECT_LE(item->Data.Date, after);
    } else {
      EXPECT_EQ(item->Data.Date, Default_Date());
    }
    EXPECT_EQ(item->Data.Table.Attribute_Count, 0);
    EXPECT_TRUE(item->Data.Children.Is_Empty());
  }
  auto content = CONTENT_CLASS::Create();
  // The leading blank is the place of the sign: zero gives " 0.00", whereas minus three gives
  // "-3.00" with no blank.
  EXPECT_EQ(content->Price.Image(), " 0.00");
  EXPECT_FALSE(content->Define);
  auto planning = PLANNING_CLASS::Create();
  // The stamp goes to Data.Date only; the two planning dates stay at the local epoch until a
  // caller sets them.
  EXPECT_EQ(planning->From_Date, Default_Date());
  EXPECT_EQ(planning->To_Date, Default_Date());
  // Init_Class only works on an object of the kind it names.
  EXPECT_THROW(Init_Class(*planning, Class_Enum::EVENT), platform::Constraint_Error);
}

// Index 0 means the object itself and 1 to the number of children means a child. With index 0 a
// null parent simply comes back as null, but any other index on null raises Constraint_Error.
TEST(Class_Objects, ClassChildIsCheckedAgainstTheChildren) {
  Class_Access parent = UNIVERSE_CLASS::Create();
  Class_Access first = EVENT_CLASS::Create();
  Class_Access second = JOB_CLASS::Create();
  parent->Data.Children.Append(first);
  parent->Data.Children.Append(second);
  parent->Data.Child_Count = 5;  // not what the index is checked against

  EXPECT_EQ(Class_Child(parent, 0), parent);
  EXPECT_EQ(Class_Child(nullptr, 0), nullptr);
  EXPECT_EQ(Class_Child(parent, 1), first);
  EXPECT_EQ(Class_Child(parent, 2), second);
  // Index 3 is within the Child_Count of 5 set above but past the two children really held, so it
  // must fail.
  EXPECT_THROW(Class_Child(parent, 3), platform::Constraint_Error);
  EXPECT_THROW(Class_Child(parent, -1), platform::Constraint_Error);
  EXPECT_THROW(Class_Child(nullptr, 1), platform::Constraint_Error);
}

TEST(Class_Objects, VectorSortsInPlaceByTheGivenOrder) {
  // Dereferences both names without a check, so each item must have its name set before sorting.
  auto by_name = [](const Class_Access& l, const Class_Access& r) {
    return *l->Data.Name < *r->Data.Name;
  };
  const std::vector<std::vector<std::wstring>> cases = {
      {}, {L"only"}, {L"b", L"a"}, {L"Zoe", L"ann", L"Bob", L"Bo", L"\u00E9", L"Ann"}};
  for (const auto& names : cases) {
    ABSTRACT_VECTORS v;
    for (const auto& n : names) {
      auto item = EVENT_CLASS::Create();
      item->Data.Name = n;
      v.Append(item);
    }
    v.Sort(by_name);
    std::vector<std::wstring> sorted;
    for (const auto& item : v) sorted.push_back(*item->Data.Name);
    auto expected = names;
    std::sort(expected.begin(), expected.end());  // by code: "Ann" < "Bo" < "Bob" < "Zoe" < "ann"
    EXPECT_EQ(sorted, expected);
  }
}

TEST(Class_Objects, FreeClassReleasesTheTextsOfOneObject) {
  auto profile = PROFILE_CLASS::Create();
  profile->Data.Name = L"Ann";
  profile->Person_Name = L"Ann";
  profile->Addr = L"Street";
  profile->Phone = L"123";
  profile->Email = L"a@b";
  // Make chooses the attribute's type from its text: "hello" becomes a string and "42" an integer.
  // One of each is needed below, because freeing affects only the string.
  profile->Data.Table.Slot(1) = Q::Attributes::Make("note", "hello");
  profile->Data.Table.Slot(2) = Q::Attributes::Make("age", "42");
  profile->Data.Table.Attribute_Count = 2;
  auto child = EVENT_CLASS::Create();
  child->Data.Name = L"Kept";
  child->Data.Locality = L"Here";
  profile->Data.Children.Append(child);

  // Only the texts are released. The test still holds the shared pointer, so the object itself
  // stays alive and its fields can be examined afterwards.
  Free_Class(profile);
  EXPECT_FALSE(profile->Data.Name);
  EXPECT_FALSE(profile->Person_Name || profile->Addr || profile->Phone || profile->Email);
  EXPECT_FALSE(profile->Data.Table.Slot(1).String_Value);
  // A number holds no text to release, so the slot keeps its value.
  EXPECT_EQ(profile->Data.Table.Slot(2).Integer_Value, 42);
  EXPECT_EQ(child->Data.Name, L"Kept");  // children are not visited
  EXPECT_EQ(profile->Data.Children.Length(), 1);

  auto event = EVENT_CLASS::Create();
  event->Data.Locality = L"Here";
  event->Data.Define = L"What";
  Free_Class(event);
  EXPECT_FALSE(event->Data.Locality || event->Data.Define);
  auto content = CONTENT_CLASS::Create();
  content->Define = L"Thing";
  Free_Class(content);
  EXPECT_FALSE(content->Define);

  EXPECT_THROW(Free_Class(nullptr), platform::Constraint_Error);
}

// ---------------------------------------------------------------------------------------------
// Tree files

TEST(Tree_Files, UniverseWithoutChildrenIsSixLines) {
  model_test::Scratch_Folder folder;
  auto universe = UNIVERSE_CLASS::Create();
  // Create stamped the current time, which would make the expected file text differ on each run.
  universe->Data.Date = Utc("2024-05-02 08:30:00");
  Save_Class_Tree(universe, folder / "q-organizer.txt");
  EXPECT_EQ(platform::Read_File(folder / "q-organizer.txt"),
            "UNIVERSE\n 1\n2024-05-02 08:30:00\nUniverse\n 0\n 0\n");
}

TEST(Tree_Files, EventContentAndPlanningLines) {
  auto event = EVENT_CLASS::Create();
  event->Data.Number = 3;
  event->Data.Date = Utc("2024-05-02 08:30:00");
  event->Data.Name = L"Dentist";
  event->Data.Event_Date = Utc("2024-05-03 14:00:00");
  event->Data.Period = std::chrono::minutes(30);
  event->Data.Locality = L"Town";
  event->Data.Table.Slot(1) = Q::Attributes::Make("room", "12");
  event->Data.Table.Attribute_Count = 1;
  // The order is kind, number, date, name and child count, then the event's own fields, then the
  // attribute count and attributes. Thirty minutes are written as 1800 seconds with nine decimals,
  // and the unset Define still takes an empty line so that later fields keep their place. The
  // attribute value "12" is written as an integer image, hence the blank in "room= 12".
  EXPECT_EQ(Saved_Lines(*event),
            (std::vector<std::string>{"EVENT", " 3", "2024-05-02 08:30:00", "Dentist", " 0",
                                      "2024-05-03 14:00:00", " 1800.000000000", "Town", "",
                                      " 1", "room= 12"}));

  auto content = CONTENT_CLASS::Create();
  content->Data.Date = Utc("2024-05-02 08:30:00");
  content->Data.Name = L"Pen";
  content->Define = L"Blue";
  content->Price = Price_Type::Value("12.5");
  EXPECT_EQ(Saved_Lines(*content),
            (std::vector<std::string>{"CONTENT", " 1", "2024-05-02 08:30:00", "Pen", " 0",
                                      "Blue", " 12.50", " 0"}));
  // Index 6 is the price line: five common lines come first, then the definition.
  content->Price = Price_Type::Value("-3");
  EXPECT_EQ(Saved_Lines(*content)[6], "-3.00");

  auto read = Input_Of("CONTENT\n 1\n2024-05-02 08:30:00\nPen\n 0\nBlue\n 12.50\n 0\n");
  auto result = Load_Class(read);
  auto* loaded = dynamic_cast<CONTENT_CLASS*>(result.Object.get());
  ASSERT_NE(loaded, nullptr);
  // Count is in hundredths, so " 12.50" is held exactly as 1250.
  EXPECT_EQ(loaded->Price.Count(), 1250);
  // Having used up the last line is not enough to set End_Reached when the object was complete.
  EXPECT_FALSE(result.End_Reached);
}

// Every kind with lines, every field set: what is written reads back into the same lines.
TEST(Tree_Files, EveryKindReadsBackToTheSameLines) {
  // With a zone away from UTC, a date written in one zone and read in the other would shift by an
  // hour and change the second set of lines.
  model_test::Set_Time_Zone("CET-1");
  const std::wstring odd_name = L"  \u00E9t\u00E9 \u4E2D\u6587 ";  // blanks and wide characters
  std::vector<Class_Access> items;

  auto universe = UNIVERSE_CLASS::Create();
  items.push_back(universe);
  auto profile = PROFILE_CLASS::Create();
  profile->Person_Name = L"Ann Lee";
  profile->Born = Utc("1980-07-14 06:00:00");
  profile->Addr = L"1 Rue \u4E2D";
  profile->Phone = L"+33 1";
  profile->Email = L"ann@example.org";
  profile->Data.Extra_Number = 4;
  items.push_back(profile);
  auto content = CONTENT_CLASS::Create();
  content->Define = L"Ink";
  // One hundredth short of the magnitude 1000000000.00, which the reader refuses as out of range.
  content->Price = Price_Type::Value("-999999999.99");
  items.push_back(content);
  for (auto item : std::vector<Class_Access>{EVENT_CLASS::Create(), JOB_CLASS::Create(),
                                             MEETING_CLASS::Create(), RENDEZVOUS_CLASS::Create()}) {
    item->Data.Event_Date = Utc("2030-01-01 00:00:00");
    // A negative period is accepted and has to keep its sign through writing and reading.
    item->Data.Period = std::chrono::seconds(-90);
    item->Data.Locality = L"There";
    item->Data.Define = L"Why";
    items.push_back(item);
  }
  auto planning = PLANNING_CLASS::Create();
  planning->From_Date = Utc("2024-01-01 00:00:00");
  planning->To_Date = Utc("2024-12-31 23:59:59");
  items.push_back(planning);
  for (auto item : std::vector<Class_Access>{BOOK_CLASS::Create(), CDROM_CLASS::Create(),
                                             DVD_CLASS::Create()}) {
    item->Data.Author = L"Someone";
    item->Data.Editor = L"Press";
    item->Data.Extra_Number = 2;
    items.push_back(item);
  }

  for (const auto& item : items) {
    SCOPED_TRACE(platform::Image(item->Kind));
    item->Data.Number = 7;
    item->Data.Name = odd_name;
    item->Data.Table.Slot(1) = Q::Attributes::Make("when", "2024-05-02 08:30:00");
    item->Data.Table.Slot(2) = Q::Attributes::Make("what", "free text");
    item->Data.Table.Attribute_Count = 2;
    Wide_Output first;
    item->Save(first);
    auto in = Input_Of(first.Content());
    auto result = Load_Class(in);
    ASSERT_TRUE(result.Object);
    EXPECT_EQ(result.Object->Kind, item->Kind);
    // Blanks around a name belong to it and survive reading, unlike blanks around a kind word,
    // which are ignored.
    EXPECT_EQ(result.Object->Data.Name, odd_name);
    // The reader must take exactly the lines the object wrote. In a tree file, one line too few or
    // too many would leave the next object without its kind line at the start.
    EXPECT_TRUE(in.End_Of_File());
    Wide_Output second;
    result.Object->Save(second);
    // Lines are compared rather than fields because writing drops fractions of a second, and
    // Create may have stamped a time that has one.
    EXPECT_EQ(second.Content(), first.Content());
  }
}

TEST(Tree_Files, DefaultDateIsWrittenInUtc) {
  model_test::Set_Time_Zone("CET-1");
  auto book = BOOK_CLASS::Create();
  book->Data.Name = L"Title";
  // Index 2 is the creation date. The same default moves with the zone: 23:00 UTC under CET-1,
  // midnight under UTC0.
  EXPECT_EQ(Saved_Lines(*book)[2], "1969-12-31 23:00:00");
  model_test::Set_Time_Zone("UTC0");
  EXPECT_EQ(Saved_Lines(*BOOK_CLASS::Create())[2], "1970-01-01 00:00:00");
}

// A parent comes before its children, and a child's whole subtree comes before the next child:
// root, A, A1, B. No Child_Count is set here, so the written counts come from the children
// vectors.
TEST(Tree_Files, TreeIsWrittenInPreOrderWithChildCounts) {
  auto root = UNIVERSE_CLASS::Create();
  auto a = EVENT_CLASS::Create();
  auto a1 = JOB_CLASS::Create();
  auto b = BOOK_CLASS::Create();
  a->Data.Name = L"A";
  a1->Data.Name = L"A1";
  b->Data.Name = L"B";
  a->Data.Children.Append(a1);
  root->Data.Children.Append(a);
  root->Data.Children.Append(b);

  auto lines = model_test::Split_Lines(Tree_Text(root));
  // UNIVERSE: 6 lines; EVENT and JOB: 10 each; BOOK: 9.
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], "UNIVERSE");
  EXPECT_EQ(lines[4], " 2");
  EXPECT_EQ(lines[6], "EVENT");
  EXPECT_EQ(lines[9], "A");
  EXPECT_EQ(lines[10], " 1");
  EXPECT_EQ(lines[16], "JOB");
  EXPECT_EQ(lines[19], "A1");
  EXPECT_EQ(lines[20], " 0");
  EXPECT_EQ(lines[26], "BOOK");
  EXPECT_EQ(lines[29], "B");
  EXPECT_EQ(lines[30], " 0");
}

TEST(Tree_Files, KindsWithoutLinesAreLeftOutWithTheirSubtrees) {
  auto root = UNIVERSE_CLASS::Create();
  auto car = CAR_CLASS::Create();
  // This event could be written by itself, but it hangs under a car and has to disappear with it.
  // Written alone, it would be taken for a child of the root on reading.
  car->Data.Children.Append(EVENT_CLASS::Create());
  auto kept = EVENT_CLASS::Create();
  kept->Data.Name = L"Kept";
  root->Data.Children.Append(car);
  root->Data.Children.Append(HOUSE_CLASS::Create());
  root->Data.Children.Append(kept);
  root->Data.Children.Append(std::make_shared<NONE_CLASS>());

  auto in = Input_Of(Tree_Text(root));
  auto first = Load_Class(in);
  ASSERT_TRUE(first.Object);
  // The written count has to match the children that follow in the file, since the four held in
  // memory include three that write nothing.
  EXPECT_EQ(first.Object->Data.Child_Count, 1);  // only the child that has lines
  // Load_Class reads one object and leaves the input at the next kind line. It does not fetch
  // children, so a caller rebuilds the tree by calling it again as Child_Count directs.
  auto second = Load_Class(in);
  ASSERT_TRUE(second.Object);
  EXPECT_EQ(second.Object->Data.Name, L"Kept");
  EXPECT_TRUE(in.End_Of_File());

  for (Class_Access silent : {Class_Access(car), Class_Access(HOUSE_CLASS::Create()),
                              Class_Access(std::make_shared<NONE_CLASS>())}) {
    EXPECT_TRUE(Saved_Lines(*silent).empty());
    // Load must take no line for these kinds either, so the line put in is still there to be read
    // afterwards.
    auto unread = Input_Of(" 1\n");
    silent->Load(unread);
    EXPECT_EQ(unread.Get_Line(), L" 1");
  }
}

TEST(Tree_Files, AttributeLinesAreRewrittenInTheirImages) {
  auto in = Input_Of(
      "UNIVERSE\n 1\n2024-05-02 08:30:00\nU\n 0\n 3\nflag=true\nn=7\nf=1.5\n");
  auto result = Load_Class(in);
  ASSERT_TRUE(result.Object);
  auto lines = Saved_Lines(*result.Object);
  // The last four lines are the attribute count and its three attributes. Values are stored by
  // type, not as the text read, so "true" comes back as "TRUE" and "1.5" as " 1.50000E+00".
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{" 3", "flag=TRUE", "n= 7", "f= 1.50000E+00"}));
}

TEST(Tree_Files, ReaderSkipsOneBadKindLineAndStopsAtTheEnd) {
  const std::string universe = "UNIVERSE\n 1\n2024-05-02 08:30:00\nU\n 0\n 0\n";
  enum Outcome { NOTHING, OBJECT, FAILS };
  struct Case {
    const char* label;
    std::string file;
    Outcome outcome;
    // Not looked at when the outcome is FAILS; kind is checked only for OBJECT.
    bool end_reached;
    Class_Enum kind;
  };
  // One unusable kind line is skipped, but the line after it must name a kind, otherwise loading
  // fails. A leading tab makes a line unusable although leading blanks do not. End_Reached is true
  // for an empty file and when nothing follows the kind line, but false when a skipped line was
  // the last one. NONE is accepted only as the last line. Once a kind is accepted, running out of
  // lines is tolerated, whereas a malformed or out-of-range value raises Constraint_Error.
  const Case cases[] = {
      {"empty file", "", NOTHING, true, Class_Enum::NONE},
      {"kind line only", "EVENT\n", OBJECT, true, Class_Enum::EVENT},
      {"blank line skipped", "\n" + universe, OBJECT, false, Class_Enum::UNIVERSE},
      {"unknown word skipped", "BOGUS\n" + universe, OBJECT, false, Class_Enum::UNIVERSE},
      {"control character skipped", "\tUNIVERSE\n" + universe, OBJECT, false,
       Class_Enum::UNIVERSE},
      {"case and blanks ignored", "  universe \n 1\n2024-05-02 08:30:00\nU\n 0\n 0\n", OBJECT,
       false, Class_Enum::UNIVERSE},
      {"two bad kind lines", "\n\n" + universe, FAILS, false, Class_Enum::NONE},
      {"bad kind line at the end", "BOGUS\n", NOTHING, false, Class_Enum::NONE},
      {"NONE last", "NONE\n", NOTHING, true, Class_Enum::NONE},
      {"NONE followed by more", "NONE\n" + universe, FAILS, false, Class_Enum::NONE},
      {"cut inside the object", "UNIVERSE\n 4\n2024-05-02 08:30:00\n", OBJECT, false,
       Class_Enum::UNIVERSE},
      {"number 0", "UNIVERSE\n 0\n2024-05-02 08:30:00\nU\n 0\n 0\n", FAILS, false,
       Class_Enum::NONE},
      {"negative child count", "UNIVERSE\n 1\n2024-05-02 08:30:00\nU\n-1\n 0\n", FAILS, false,
       Class_Enum::NONE},
      {"impossible date", "UNIVERSE\n 1\n2023-02-29 08:30:00\nU\n 0\n 0\n", FAILS, false,
       Class_Enum::NONE},
      {"price not a number",
       "CONTENT\n 1\n2024-05-02 08:30:00\nP\n 0\nD\n12,50\n 0\n", FAILS, false,
       Class_Enum::NONE},
      {"price out of range",
       "CONTENT\n 1\n2024-05-02 08:30:00\nP\n 0\nD\n1000000000.00\n 0\n", FAILS, false,
       Class_Enum::NONE},
      {"period not a number",
       "EVENT\n 1\n2024-05-02 08:30:00\nE\n 0\n2024-05-02 08:30:00\nsoon\nL\nD\n 0\n", FAILS,
       false, Class_Enum::NONE},
      {"negative extra number",
       "BOOK\n 1\n2024-05-02 08:30:00\nB\n 0\nA\nE\n-1\n 0\n", FAILS, false, Class_Enum::NONE},
      {"attribute without =", "UNIVERSE\n 1\n2024-05-02 08:30:00\nU\n 0\n 1\nplain\n", FAILS,
       false, Class_Enum::NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto in = Input_Of(c.file);
    if (c.outcome == FAILS) {
      EXPECT_THROW(Load_Class(in), platform::Constraint_Error);
      continue;
    }
    auto result = Load_Class(in);
    EXPECT_EQ(result.End_Reached, c.end_reached);
    if (c.outcome == NOTHING) {
      EXPECT_FALSE(result.Object);
    } else {
      ASSERT_TRUE(result.Object);
      EXPECT_EQ(result.Object->Kind, c.kind);
    }
  }
}

TEST(Tree_Files, ObjectCutShortKeepsWhatWasRead) {
  auto in = Input_Of("PROFILE\n 4\n2024-05-02 08:30:00\nAnn\n 0\nAnn Lee\n");
  auto result = Load_Class(in);
  auto* profile = dynamic_cast<PROFILE_CLASS*>(result.Object.get());
  ASSERT_NE(profile, nullptr);
  EXPECT_FALSE(result.End_Reached);
  EXPECT_EQ(profile->Data.Number, 4);
  EXPECT_EQ(profile->Data.Name, L"Ann");
  EXPECT_EQ(profile->Person_Name, L"Ann Lee");
  // The input stops just before the birth date, so the field keeps the value it got when the
  // object was created.
  EXPECT_EQ(profile->Born, Default_Date());
}

TEST(Tree_Files, HundredthsAreReadAndDropped) {
  auto in = Input_Of("UNIVERSE\n 1\n2024-05-02 08:30:00.75\nU\n 0\n 0\n");
  auto result = Load_Class(in);
  ASSERT_TRUE(result.Object);
  // The digits after the point are a fraction of a second: .75 is 750 milliseconds. Memory keeps
  // it, but the written date has whole seconds only, so saving and loading again loses it.
  EXPECT_EQ(result.Object->Data.Date - Utc("2024-05-02 08:30:00"), std::chrono::milliseconds(750));
  EXPECT_EQ(Saved_Lines(*result.Object)[2], "2024-05-02 08:30:00");
}

TEST(Tree_Files, InterruptedSaveLeavesThePreviousFile) {
  model_test::Scratch_Folder folder;
  const auto file = folder / "q-organizer.txt";
  auto root = UNIVERSE_CLASS::Create();
  Save_Class_Tree(root, file);
  const std::string previous = platform::Read_File(file);

  for (int i = 0; i < 20; ++i) {
    auto child = EVENT_CLASS::Create();
    child->Data.Name = L"Child " + std::to_wstring(i);
    root->Data.Children.Append(child);
  }
  // Measures the whole new text so that the limit can be set at half of it, making the write fail
  // partway instead of at its start.
  const std::size_t full_size = Tree_Text(root).size();
  platform::Failing_File_System failing(full_size / 2);
  {
    // The failing file system is in force only inside this block; the checks below need the
    // ordinary one to read the file and list the folder.
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Save_Class_Tree(root, file), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(file), previous);
  // A failed save must also leave no partial or temporary file beside the old one.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"q-organizer.txt"});

  Save_Class_Tree(nullptr, file);  // no root: an empty file
  EXPECT_EQ(platform::Read_File(file), "");
}

// ---------------------------------------------------------------------------------------------
// Printing

const Window_Type Header_Window{10, 20, 7, 60};  // interior (1, 1) is terminal (11, 21)
const Window_Type Body_Window{20, 20, 8, 60};

Drawn At(const Window_Type& win, int line, int column, int color, std::wstring text) {
  return Drawn{win.Line + line, win.Column + column, color, std::move(text)};
}

TEST(Printing, HeaderAndBodyByKind) {
  model_test::Recording_Windows screen;
  const auto& w = screen.Windows();

  auto universe = UNIVERSE_CLASS::Create();
  universe->Data.Number = 3;
  universe->Data.Date = Utc("2024-05-02 08:30:00");
  universe->Print(Header_Window, Body_Window, w);
  EXPECT_EQ(screen.Drawings(),
            (std::vector<Drawn>{At(Header_Window, 1, 2, White, L"Class : UNIVERSE"),
                                At(Header_Window, 2, 2, White, L"Index :  3"),
                                At(Header_Window, 3, 2, White, L"Name : Universe"),
                                At(Header_Window, 4, 2, White, L"Created : 2024-05-02 08:30:00")}));

  screen.Clear();
  auto profile = PROFILE_CLASS::Create();
  profile->Data.Date = Utc("2024-05-02 08:30:00");
  profile->Born = Utc("1980-07-14 06:00:00");
  profile->Addr = L"Street";
  profile->Email = L"a@b";
  profile->Print(Header_Window, Body_Window, w);
  // The header always gives four drawings for this object, so the body starts at index 4.
  std::vector<Drawn> body(screen.Drawings().begin() + 4, screen.Drawings().end());
  // A missing name still draws its label in the header, whereas unset body fields draw nothing.
  EXPECT_EQ(screen.Drawings()[2], At(Header_Window, 3, 2, White, L"Name : "));
  EXPECT_EQ(body, (std::vector<Drawn>{At(Body_Window, 2, 2, White, L"Born : 1980-07-14 06:00:00"),
                                      At(Body_Window, 3, 2, White, L"Addr : Street"),
                                      At(Body_Window, 5, 2, White, L"Email : a@b")}));

  screen.Clear();
  auto content = CONTENT_CLASS::Create();
  content->Price = Price_Type::Value("-3.20");
  content->Print(Header_Window, Body_Window, w);
  EXPECT_EQ(screen.Drawings().back(), At(Body_Window, 2, 2, White, L"Price : -3.20"));

  screen.Clear();
  auto planning = PLANNING_CLASS::Create();
  planning->From_Date = Utc("2024-01-01 00:00:00");
  planning->To_Date = Utc("2024-01-02 00:00:00");
  planning->Print(Header_Window, Body_Window, w);
  body.assign(screen.Drawings().begin() + 4, screen.Drawings().end());
  EXPECT_EQ(body, (std::vector<Drawn>{At(Body_Window, 1, 2, White, L"From : 2024-01-01 00:00:00"),
                                      At(Body_Window, 2, 2, White, L"To : 2024-01-02 00:00:00")}));

  screen.Clear();
  auto meeting = MEETING_CLASS::Create();
  meeting->Data.Event_Date = Utc("2024-01-01 09:00:00");
  meeting->Data.Period = std::chrono::minutes(45);
  meeting->Data.Define = L"Review";
  meeting->Print(Header_Window, Body_Window, w);
  body.assign(screen.Drawings().begin() + 4, screen.Drawings().end());
  EXPECT_EQ(body, (std::vector<Drawn>{At(Body_Window, 1, 2, White, L"Date : 2024-01-01 09:00:00"),
                                      At(Body_Window, 2, 2, White, L"Period :  45 minutes"),
                                      At(Body_Window, 4, 2, White, L"Define : Review")}));

  screen.Clear();
  for (Class_Access silent : {Class_Access(std::make_shared<NONE_CLASS>()),
                              Class_Access(CAR_CLASS::Create()), Class_Access(HOUSE_CLASS::Create())})
    silent->Print(Header_Window, Body_Window, w);
  // These kinds draw no header either, not just an empty body.
  EXPECT_TRUE(screen.Drawings().empty());
}

TEST(Printing, DefaultDateIsShownInUtcAndZeroPriceWithItsSign) {
  model_test::Set_Time_Zone("CET-1");
  model_test::Recording_Windows screen;
  auto content = CONTENT_CLASS::Create();
  // Create stamps content with the current time, so the default date has to be put in by hand to
  // see how it is shown.
  content->Data.Date = Default_Date();
  content->Print(Header_Window, Body_Window, screen.Windows());
  ASSERT_EQ(screen.Drawings().size(), 5u);  // four header lines; no definition line
  EXPECT_EQ(screen.Drawings()[3],
            At(Header_Window, 4, 2, White, L"Created : 1969-12-31 23:00:00"));
  EXPECT_EQ(screen.Drawings()[4], At(Body_Window, 2, 2, White, L"Price :  0.00"));
}

TEST(Printing, MediaLabelsAndMissingTitle) {
  model_test::Recording_Windows screen;
  struct Case {
    Class_Access item;
    std::wstring author_label, editor_label;
  };
  const Case cases[] = {{BOOK_CLASS::Create(), L"Author : ", L"Edito : "},
                        {CDROM_CLASS::Create(), L"Authors : ", L"Editor : "},
                        {DVD_CLASS::Create(), L"Author : ", L"Editor : "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Image(c.item->Kind));
    screen.Clear();
    c.item->Data.Author = L"Au";
    c.item->Data.Editor = L"Ed";
    c.item->Print(Header_Window, Body_Window, screen.Windows());
    std::vector<Drawn> body(screen.Drawings().begin() + 4, screen.Drawings().end());
    EXPECT_EQ(body, (std::vector<Drawn>{At(Body_Window, 2, 2, White, c.author_label + L"Au"),
                                        At(Body_Window, 3, 2, White, c.editor_label + L"Ed")}));
    screen.Clear();
    c.item->Data.Name = L"T";
    c.item->Print(Header_Window, Body_Window, screen.Windows());
    // With a name set, the title becomes the first body drawing, directly after the four of the
    // header.
    EXPECT_EQ(screen.Drawings()[4], At(Body_Window, 1, 2, White, L"Title : T"));
  }
}

TEST(Printing, PeriodInWholeMinutes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, " 0"}, {29, " 0"}, {30, " 1"}, {89, " 1"}, {90, " 2"}, {2700, " 45"}, {-90, "-2"}, {-89, "-1"}};
  for (const auto& [seconds, image] : cases)
    EXPECT_EQ(Minutes_Image(std::chrono::seconds(seconds)), image) << seconds;
}

TEST(Printing, OneLineImages) {
  Data_Record d;
  d.Class = Class_Enum::EVENT;
  d.Number = 3;
  d.Name = L"Dentist";
  d.Date = Utc("2024-05-02 08:30:00");
  EXPECT_EQ(Class_Image(d), L" 3 EVENT Dentist 2024-05-02 08:30:00");
  // The depth is the number of blanks before the plus sign, here two. The plus is followed by a
  // separating blank and the number's own sign place, which gives the two blanks before 3.
  EXPECT_EQ(Class_Tree_Image(d, 2), L"  +  3 EVENT Dentist 2024-05-02 08:30:00");
  d.Number = 12;
  EXPECT_EQ(Class_Tree_Image(d, 0).substr(0, 6), L"+  12 ");
  d.Number = -1;
  d.Class = Class_Enum::JOB;
  d.Name = L" spaced ";
  // The name goes in unchanged, so its own blanks stand next to the separators and double them.
  EXPECT_EQ(Class_Image(d), L"-1 JOB  spaced  2024-05-02 08:30:00");
  d.Name.reset();
  // The one-line image needs a name and fails without one, unlike the header drawing, which leaves
  // the name empty.
  EXPECT_THROW(Class_Image(d), platform::Constraint_Error);
}

TEST(Printing, AttributesNameRedEqualsImage) {
  model_test::Recording_Windows screen;
  Q::Attribute_Tables::Attribute_Table table;
  table.Slot(1) = Q::Attributes::Make("age", "42");
  table.Slot(2) = Q::Attributes::Make("ok", "false");
  table.Attribute_Count = 2;
  const Window_Type win{30, 10, 6, 40};
  Draw_Attributes(table, win, screen.Windows());
  // Each attribute takes one line in three drawings, and the columns follow from the name's
  // length: "age" fills 1 to 3, so the equals sign is at 4 and the value at 5. For "ok" they are
  // at 3 and 4.
  EXPECT_EQ(screen.Drawings(), (std::vector<Drawn>{At(win, 1, 1, White, L"age"),
                                                   At(win, 1, 4, Red, L"="),
                                                   At(win, 1, 5, White, L" 42"),
                                                   At(win, 2, 1, White, L"ok"),
                                                   At(win, 2, 3, Red, L"="),
                                                   At(win, 2, 4, White, L"FALSE")}));

  screen.Clear();
  Q::Attribute_Tables::Attribute_Table ten;
  for (int i = 1; i <= 10; ++i) ten.Slot(i) = Q::Attributes::Make("k", "v");
  ten.Attribute_Count = 10;
  // A height of 11 less two border lines leaves room for nine attributes, so the tenth raises the
  // error.
  EXPECT_THROW(Draw_Attributes(ten, Window_Type{30, 10, 11, 40}, screen.Windows()),
               Q::Ansi::Windows::METRIC_ERROR);
  // The room is not checked in advance: the first nine attributes are already on the screen when
  // the error comes, and they stay there.
  EXPECT_EQ(screen.Drawings().size(), 27u);  // nine lines of three drawings
}

}  // namespace
