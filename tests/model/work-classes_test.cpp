/*
 * Tests how the work objects draw, print, load, step and reset themselves. Drawing goes to a
 * window backed by a recorder, printing to captured standard output, and loading comes from string
 * streams, so results are compared as plain values. Draw takes the last interior line already used
 * and returns the new last one, which lets objects be chained down a window; an object that does
 * not fit leaves the line unchanged. Load reads its fields in order and keeps those read before a
 * failure. Tests that depend on the local epoch set the zone to Europe/Paris first.
 */
#include "model/work-classes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "support/zone.hpp"

namespace {

using namespace Work::Classes;
using model_test::Drawn;
using Q::Windows::Color;

constexpr int Cyan = 36;

// Makes a new string at each call, so two calls with the same characters give different accesses.
Text_Access Text_Of(const std::string& text) { return std::make_shared<const std::string>(text); }
platform::Time Utc(std::string_view text) { return platform::UTC_Time_Value(text); }

// A window of outer height `lines` at terminal line 1, column 1: interior line k is terminal
// line k + 1, interior column 1 is terminal column 2.
struct Window_Fixture {
  explicit Window_Fixture(int lines, int columns = 60) : window(recorder.Windows()) {
    window.Initialize(1, 1, lines, columns, Color::BLUE, Color::RED);
  }
  // Returns the drawings made since the last call and clears them, so that one check does not see
  // the drawings of the one before.
  std::vector<Drawn> Take() {
    auto drawn = recorder.Drawings();
    recorder.Clear();
    return drawn;
  }
  // Must stay declared before the window: members are built in this order, and the window's
  // initializer already uses the recorder.
  model_test::Recording_Windows recorder;
  Q::Windows::WINDOW_RECORD window;
};

Drawn At(int interior_line, const std::string& text) {
  return Drawn{interior_line + 1, 2, Cyan, platform::From_Latin1(text)};
}

// GoogleTest allows one capture of standard output at a time, so calls to this must not be nested.
std::string Printed(const OBJECT_CLASS& object) {
  testing::internal::CaptureStdout();
  object.Print();
  return testing::internal::GetCapturedStdout();
}

TEST(Work_Classes, DrawingAVectorFillsTheWindowDownToItsLastButOneLine) {
  test_support::Zone zone("Europe/Paris");
  Window_Fixture f(10);
  auto content = CONTENT_OBJ::Create();
  content->Data.Text = Text_Of("Books");
  content->Data.Price = 2.5f;
  auto account = ACCOUNT_OBJ::Create();
  account->Data.Amount = -1.0f;
  const std::vector<Object_Access> objects = {UNIVERSE_OBJ::Create(), content, account,
                                              ACCOUNT_LINE_OBJ::Create(), PROFILE_OBJ::Create()};
  const int expected_results[] = {4, 6, 7, 7, 7};
  int line = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The result is fed back as the next start, as a caller stacking objects in one window would
    // do.
    line = objects[i]->Draw(f.window, line);
    EXPECT_EQ(line, expected_results[i]) << "object " << i;
  }
  EXPECT_EQ(f.Take(), (std::vector<Drawn>{
                          At(1, "x =  0.00000E+00"),
                          At(2, "y =  0.00000E+00"),
                          At(3, "z =  0.00000E+00"),
                          At(4, "T = 1969-12-31 23:00:00"),
                          At(5, "Content : Books"),
                          At(6, "Price :  2.50000E+00"),
                          At(7, "Account : -1.00000E+00"),
                      }));
}

TEST(Work_Classes, WhatEachKindDraws) {
  auto event = EVENT_OBJ::Create();
  event->Data.Date = Utc("2024-05-02 08:30:00");
  event->Data.Length = std::chrono::seconds(90);
  auto job = JOB_OBJ::Create();
  auto named_job = JOB_OBJ::Create();
  named_job->Data.Text = Text_Of("Sweep");
  auto planning = PLANNING_OBJ::Create();
  planning->Data.Start = Utc("2024-01-01 00:00:00");
  planning->Data.Stop = Utc("2024-01-28 00:00:00");
  auto sum = ACCOUNT_LINE_OBJ::Create();
  sum->Data.Amount = 1.5f;
  auto value = COMPTA_LINE_OBJ::Create();
  auto profile = PROFILE_OBJ::Create();
  profile->Data.Date = Utc("1990-02-03 04:05:06");

  struct Case {
    const char* what;
    Object_Access object;
    int line;
    int result;
    std::vector<Drawn> drawn;
  };
  const Case cases[] = {
      {"EVENT without text", event, 2, 4,
       {At(3, "Event date : 2024-05-02 08:30:00"), At(4, "Duration : 00:01:30")}},
      // Three lines are needed even without text: 15 + 3 is not below 18.
      {"EVENT without text, no room", event, 15, 15, {}},
      {"JOB without text", job, 0, 0, {}},
      {"JOB", named_job, 0, 1, {At(1, "Job : Sweep")}},
      {"PLANNING", planning, 1, 3,
       {At(2, "Start : 2024-01-01 00:00:00"), At(3, "Stop  : 2024-01-28 00:00:00")}},
      {"ACCOUNT_LINE", sum, 0, 1, {At(1, "Sum :  1.50000E+00")}},
      {"COMPTA_LINE", value, 0, 1, {At(1, "Value :  0.00000E+00")}},
      {"PROFILE", profile, 16, 17, {At(17, "Born : 1990-02-03 04:05:06")}},
      {"PROFILE on the last line", profile, 17, 17, {}},
      {"CONTENT without text", CONTENT_OBJ::Create(), 0, 2,
       {At(1, "Content : empty"), At(2, "Price :  0.00000E+00")}},
  };
  for (const auto& c : cases) {
    Window_Fixture f(20);
    EXPECT_EQ(c.object->Draw(f.window, c.line), c.result) << c.what;
    EXPECT_EQ(f.Take(), c.drawn) << c.what;
  }
  // These kinds have nothing to draw: the line comes back as given, so they leave no gap between
  // their neighbours.
  for (auto kind : {Object_Kind::NOTE, Object_Kind::CONTACT, Object_Kind::CAR, Object_Kind::HOUSE,
                    Object_Kind::ACTIVITY, Object_Kind::MACHINE, Object_Kind::COMPONENT}) {
    Window_Fixture f(20);
    EXPECT_EQ(New_Object(kind)->Draw(f.window, 3), 3);
    EXPECT_TRUE(f.Take().empty());
  }
}

// The width counts the label too: "Job : " takes 6 of the 18 columns and leaves 12 for the text. A
// tab counts as 4 columns. Cut lines still count as one line each, so the event returns 1 + 3 = 4.
TEST(Work_Classes, LinesWiderThanTheInteriorAreCut) {
  Window_Fixture f(10, 20);  // 18 interior columns
  auto job = JOB_OBJ::Create();
  job->Data.Text = Text_Of(std::string(40, 'j'));
  EXPECT_EQ(job->Draw(f.window, 0), 1);
  auto event = EVENT_OBJ::Create();
  event->Data.Text = Text_Of("a\tb");  // 8 + 1 + 4 + 1 columns: fits
  event->Data.Date = Utc("2024-05-02 08:30:00");
  EXPECT_EQ(event->Draw(f.window, 1), 4);
  EXPECT_EQ(f.Take(), (std::vector<Drawn>{
                          At(1, "Job : " + std::string(12, 'j')),
                          At(2, "Event : a\tb"),
                          At(3, "Event date : 2024-"),  // cut
                          At(4, "Duration : 00:00:0"),
                      }));
}

// Fractions of a second are dropped, not rounded: 5.999 s shows as 5. Hours are not wrapped at 24
// and may take more than two digits.
TEST(Work_Classes, DurationImages) {
  using std::chrono::seconds;
  EXPECT_EQ(Duration_Image(seconds(0)), "00:00:00");
  EXPECT_EQ(Duration_Image(seconds(90)), "00:01:30");
  EXPECT_EQ(Duration_Image(std::chrono::milliseconds(5999)), "00:00:05");
  EXPECT_EQ(Duration_Image(seconds(123 * 3600 + 4 * 60 + 5)), "123:04:05");
  EXPECT_EQ(Duration_Image(-seconds(3661)), "-01:01:01");
  // The smallest duration has no positive counterpart in 64 bits, so an image made by simply
  // negating the value would overflow here. It is about -9223372036.85 s, or 2562047 h, 47 min and
  // 16 s before the sign.
  EXPECT_EQ(Duration_Image(platform::Duration::min()), "-2562047:47:16");
}

// Print is not Draw sent to the terminal: the universe gets a heading line, an event shows its
// date under "Event" without its text or duration, and a job prints nothing even when it has a
// text.
TEST(Work_Classes, Print) {
  test_support::Zone zone("Europe/Paris");
  EXPECT_EQ(Printed(*CONTENT_OBJ::Create()), "Content : empty\nPrice :  0.00000E+00\n");
  EXPECT_EQ(Printed(*UNIVERSE_OBJ::Create()),
            "universe :\nx =  0.00000E+00\ny =  0.00000E+00\nz =  0.00000E+00\n"
            "T = 1969-12-31 23:00:00\n");
  auto event = EVENT_OBJ::Create();
  event->Data.Text = Text_Of("Dentist");
  event->Data.Date = Utc("2024-05-02 08:30:00");
  EXPECT_EQ(Printed(*event), "Event : 2024-05-02 08:30:00\n");
  auto job = JOB_OBJ::Create();
  job->Data.Text = Text_Of("Sweep");
  EXPECT_EQ(Printed(*job), "");
  auto account = ACCOUNT_OBJ::Create();
  account->Data.Amount = 150.0f;
  EXPECT_EQ(Printed(*account), "Account :  1.50000E+02\n");
  auto content = CONTENT_OBJ::Create();
  content->Data.Text = Text_Of("caf\xe9");  // Latin-1 e acute, printed as UTF-8
  EXPECT_EQ(Printed(*content), "Content : caf\xc3\xa9\nPrice :  0.00000E+00\n");
  EXPECT_EQ(Printed(*NOTE_OBJ::Create()), "");
}

// Runs through all kinds by position, which relies on the enumeration being numbered from 0 to
// Kind_Count - 1 without gaps.
TEST(Work_Classes, ValueAndStep) {
  for (int k = 0; k < Kind_Count; ++k) {
    auto kind = static_cast<Object_Kind>(k);
    auto object = New_Object(kind);
    EXPECT_EQ(object->Kind, kind);
    EXPECT_EQ(object->Value(), kind == Object_Kind::UNIVERSE ? 1.0f : 0.0f) << k;
  }
  auto event = EVENT_OBJ::Create();
  const platform::Time date = event->Data.Date;
  event->Step();
  // Durations count nanoseconds, so one step moves an event 2 seconds later.
  EXPECT_EQ(event->Data.Date - date, platform::Duration(2'000'000'000));
  auto universe = UNIVERSE_OBJ::Create();
  universe->Data.X = 1.0f;
  universe->Step();
  universe->Null_Operation();
  // Neither Step nor Null_Operation moves a universe.
  EXPECT_EQ(universe->Data.X, 1.0f);
  EXPECT_EQ(universe->Data.Date, Work::Types::Local_Epoch());
}

// Each field is first given a value other than its default, so a field that Init_Object left alone
// would show up below.
TEST(Work_Classes, InitObjectRestoresTheDefaults) {
  test_support::Zone zone("Europe/Paris");
  auto event = EVENT_OBJ::Create();
  event->Name = Text_Of("n");
  event->Data.Text = Text_Of("t");
  event->Data.Length = std::chrono::seconds(3);
  event->Data.Date = Utc("2000-01-01 00:00:00");
  event->Children.Append(NOTE_OBJ::Create());
  event->First_Attributes.Append(
      std::make_shared<Work::Attribu::ATTRIBUTE_CLASS>(Work::Attribu::ATTRIBUTE_CLASS(true)));
  // A new event is dated 5 seconds after the current time. The clock is read before and after the
  // call to bracket that date, since its exact value can't be known.
  const platform::Time before = platform::Time::Clock();
  Init_Object(*event, Object_Kind::EVENT);
  EXPECT_FALSE(event->Name);
  EXPECT_FALSE(event->Data.Text);
  EXPECT_EQ(event->Data.Length.count(), 0);
  EXPECT_GE(event->Data.Date, before + std::chrono::seconds(5));
  EXPECT_LE(event->Data.Date, platform::Time::Clock() + std::chrono::seconds(5));
  EXPECT_TRUE(event->Children.Is_Empty());
  EXPECT_TRUE(event->First_Attributes.Is_Empty());
  // The kind passed must be the object's own; a mismatch raises instead of resetting the object as
  // another kind.
  EXPECT_THROW(Init_Object(*event, Object_Kind::JOB), platform::Constraint_Error);

  auto universe = UNIVERSE_OBJ::Create();
  EXPECT_EQ(universe->Data.Date, Utc("1969-12-31 23:00:00"));
}

// ---------------------------------------------------------------------------------------------
// Load

TEST(Work_Classes, LoadEventThenDraw) {
  // An event's record is three lines: text, date in UTC, then length in seconds.
  std::istringstream file("Dentist\n2024-05-02 08:30:00\n90\n");
  auto event = EVENT_OBJ::Create();
  event->Load(file);
  EXPECT_EQ(*event->Data.Text, "Dentist");
  EXPECT_EQ(event->Data.Date, Utc("2024-05-02 08:30:00"));
  EXPECT_EQ(event->Data.Length, std::chrono::seconds(90));
  Window_Fixture f(20);
  EXPECT_EQ(event->Draw(f.window, 0), 3);
  EXPECT_EQ(f.Take(), (std::vector<Drawn>{At(1, "Event : Dentist"),
                                          At(2, "Event date : 2024-05-02 08:30:00"),
                                          At(3, "Duration : 00:01:30")}));
}

// Load consumes just its own lines, two for a content, so the next Load on the same stream starts
// at the following record.
TEST(Work_Classes, LoadReadsOneRecordAfterAnother) {
  std::istringstream file("Books\n2.5\nTapes\n-1.5e1\n");
  auto first = CONTENT_OBJ::Create(), second = CONTENT_OBJ::Create();
  first->Load(file);
  second->Load(file);
  EXPECT_EQ(*first->Data.Text, "Books");
  EXPECT_EQ(first->Data.Price, 2.5f);
  EXPECT_EQ(*second->Data.Text, "Tapes");
  EXPECT_EQ(second->Data.Price, -15.0f);

  // Each text read is a new string.
  std::istringstream jobs("Sweep\nSweep\n");
  auto j1 = JOB_OBJ::Create(), j2 = JOB_OBJ::Create();
  j1->Load(jobs);
  j2->Load(jobs);
  EXPECT_EQ(*j1->Data.Text, *j2->Data.Text);
  // Both jobs read "Sweep", yet the records differ: equal characters held in two strings are not
  // enough for Job_Record_Equal.
  EXPECT_FALSE(Work::Types::Job_Record_Equal(j1->Data, j2->Data));

  // Kinds without lines read nothing.
  std::istringstream rest("left\n");
  UNIVERSE_OBJ::Create()->Load(rest);
  std::string line;
  std::getline(rest, line);
  EXPECT_EQ(line, "left");
}

// Lengths pass through single precision before becoming nanoseconds, hence the 1 at the end of
// 100000001 for an input of 0.1. Dates may carry a fraction, and the last line need not end with a
// line feed.
TEST(Work_Classes, LoadFormats) {
  struct Case {
    const char* what;
    const char* text;
    platform::Time date;
    platform::Duration length;
  };
  const Case cases[] = {
      {"hundredths", "E\n2024-05-02 08:30:00.25\n1.5\n",
       Utc("2024-05-02 08:30:00") + std::chrono::milliseconds(250), std::chrono::milliseconds(1500)},
      {"signed, exponent", "E\n2024-05-02 08:30:00\n-2E1\n", Utc("2024-05-02 08:30:00"),
       -std::chrono::seconds(20)},
      {"single precision", "E\n2024-05-02 08:30:00\n0.1\n", Utc("2024-05-02 08:30:00"),
       platform::Duration(100000001)},  // 0.1f is 0.100000001490116...
      {"last line without LF", "E\n2024-05-02 08:30:00\n7", Utc("2024-05-02 08:30:00"),
       std::chrono::seconds(7)},
  };
  for (const auto& c : cases) {
    std::istringstream file(c.text);
    auto event = EVENT_OBJ::Create();
    event->Load(file);
    EXPECT_EQ(event->Data.Date, c.date) << c.what;
    EXPECT_EQ(event->Data.Length, c.length) << c.what;
  }
}

// Fields are stored as they are read, not all at the end. A missing line raises End_Error, a line
// that is present but can't be converted Constraint_Error.
TEST(Work_Classes, LoadFailuresKeepWhatWasRead) {
  {
    std::istringstream file("Books\n");
    auto content = CONTENT_OBJ::Create();
    EXPECT_THROW(content->Load(file), platform::End_Error);
    ASSERT_TRUE(content->Data.Text);
    EXPECT_EQ(*content->Data.Text, "Books");
    EXPECT_EQ(content->Data.Price, 0.0f);
  }
  struct Case {
    const char* what;
    const char* text;
    bool end_error;  // else Constraint_Error
    bool date_read;
  };
  // The two overflow cases fail at different stages: 1e39 exceeds the largest float, about 3.4e38,
  // while 1e12 fits a float but exceeds the 9.2e9 seconds that 64-bit nanoseconds can hold.
  const Case cases[] = {
      {"missing date", "Dentist\n", true, false},
      {"missing length", "Dentist\n2024-05-02 08:30:00\n", true, true},
      {"bad date", "Dentist\n2024-13-02 08:30:00\n90\n", false, false},
      {"date in local form", "Dentist\n2024-05-02\n90\n", false, false},
      {"bad length", "Dentist\n2024-05-02 08:30:00\nninety\n", false, true},
      {"length beyond a float", "Dentist\n2024-05-02 08:30:00\n1e39\n", false, true},
      {"length beyond a duration", "Dentist\n2024-05-02 08:30:00\n1e12\n", false, true},
  };
  for (const auto& c : cases) {
    std::istringstream file(c.text);
    auto event = EVENT_OBJ::Create();
    // A new event already has a date, so a date that was not read is recognised by its being
    // unchanged, not by its being empty.
    const platform::Time first_date = event->Data.Date;
    if (c.end_error)
      EXPECT_THROW(event->Load(file), platform::End_Error) << c.what;
    else
      EXPECT_THROW(event->Load(file), platform::Constraint_Error) << c.what;
    ASSERT_TRUE(event->Data.Text) << c.what;
    EXPECT_EQ(*event->Data.Text, "Dentist") << c.what;
    EXPECT_EQ(event->Data.Date != first_date, c.date_read) << c.what;
    EXPECT_EQ(event->Data.Length.count(), 0) << c.what;
  }
  std::istringstream empty("");
  EXPECT_THROW(JOB_OBJ::Create()->Load(empty), platform::End_Error);
}

// Each decoded character becomes one Latin-1 byte: C3 A9 gives E9, and the three bytes of the euro
// sign give a single blank, which follows the blank already in the text.
TEST(Work_Classes, LoadReadsUTF8AsLatin1) {
  std::istringstream file("caf\xc3\xa9 \xe2\x82\xac\n");
  auto job = JOB_OBJ::Create();
  job->Load(file);
  EXPECT_EQ(*job->Data.Text, "caf\xe9  ");  // the euro sign is above 255
}

// ---------------------------------------------------------------------------------------------
// Random objects

TEST(Work_Classes, RandomObjectsInATightLoopGiveEveryKind) {
  std::set<Object_Kind> kinds;
  // Stops as soon as every kind has come up; the 2000 draws are a bound, so a kind that never
  // appears fails the test instead of looping forever.
  for (int i = 0; i < 2000 && kinds.size() < Kind_Count; ++i) {
    auto object = Random_Object();
    ASSERT_TRUE(object);
    kinds.insert(object->Kind);
  }
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(Kind_Count));
}

TEST(Work_Classes, RandomObjectsAreDefaultObjectsOfTheirType) {
  // Only the events and contents among the 200 draws are examined; the casts check that the Kind
  // field agrees with the actual class.
  for (int i = 0; i < 200; ++i) {
    auto object = Random_Object();
    if (object->Kind == Object_Kind::EVENT) {
      auto* event = dynamic_cast<EVENT_OBJ*>(object.get());
      ASSERT_NE(event, nullptr);
      EXPECT_FALSE(event->Data.Text);
      // Holds because a default event is dated 5 seconds ahead, which leaves time for the check to
      // run.
      EXPECT_GT(event->Data.Date, platform::Time::Clock());
    }
    if (object->Kind == Object_Kind::CONTENT) {
      EXPECT_NE(dynamic_cast<CONTENT_OBJ*>(object.get()), nullptr);
    }
  }
}

}  // namespace
