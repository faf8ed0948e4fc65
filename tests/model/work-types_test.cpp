/*
 * Pins down how records and attributes compare and which defaults they start with. Texts are
 * shared handles and compare by address, floats compare by value, and a record differs as soon as
 * one of its fields does. Attributes follow the same rules and must also agree in kind; their
 * vectors compare element by element through them. Tests that depend on local time create a Zone
 * object first, because the default universe date is worked out from the time zone in force when
 * the record is built.
 */
#include "model/work-types.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/work-attribu.hpp"
#include "platform/errors.hpp"
#include "support/zone.hpp"

namespace {

using namespace Work::Types;
using Work::Attribu::Attribute_Access;
using Work::Attribu::Attribute_Kind;
using Work::Attribu::Attribute_Vectors;
using Work::Attribu::ATTRIBUTE_CLASS;

Text_Access Text_Of(const char* text) { return std::make_shared<const std::string>(text); }

TEST(Work_Types, TextsCompareByReference) {
  CONTENT_RECORD left, right;
  left.Price = right.Price = 2.5f;
  left.Text = Text_Of("word");
  right.Text = Text_Of("word");
  // Both texts read "word" but were allocated separately, so the records differ until they share
  // one handle.
  EXPECT_FALSE(Content_Record_Equal(left, right));
  right.Text = left.Text;
  EXPECT_TRUE(Content_Record_Equal(left, right));
  right.Price = 2.25f;
  EXPECT_FALSE(Content_Record_Equal(left, right));

  // Null texts are equal to each other and to nothing else.
  JOB_RECORD none_a, none_b, some;
  some.Text = Text_Of("");
  EXPECT_TRUE(Job_Record_Equal(none_a, none_b));
  EXPECT_FALSE(Job_Record_Equal(none_a, some));
}

TEST(Work_Types, FloatsCompareByNumericValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  UNIVERSE_RECORD a, b;
  a.X = b.X = nan;  // the same bits
  EXPECT_FALSE(Universe_Record_Equal(a, b));
  // A record holding NaN differs even from itself, which rules out a shortcut that compares
  // addresses or raw bytes.
  EXPECT_FALSE(Universe_Record_Equal(a, a));

  ACCOUNT_RECORD plus, minus;
  plus.Amount = 0.0f;
  // The two zeros differ in their sign bit yet are numerically equal, so a bytewise comparison
  // would fail here.
  minus.Amount = -0.0f;
  EXPECT_TRUE(Account_Record_Equal(plus, minus));
  COMPTA_LINE_RECORD c1, c2;
  // This is the smallest float above zero; any tolerance in the comparison would wrongly make the
  // two records equal.
  c2.Amount = std::nextafter(0.0f, 1.0f);
  EXPECT_FALSE(Compta_Line_Record_Equal(c1, c2));
}

TEST(Work_Types, EveryFieldTakesPart) {
  EVENT_RECORD e1, e2;
  // Each event takes its default date from the clock when it is built. Without this line the dates
  // could differ and hide whether Length takes part.
  e2.Date = e1.Date;
  EXPECT_TRUE(Event_Record_Equal(e1, e2));
  e2.Length = platform::Duration(1);
  EXPECT_FALSE(Event_Record_Equal(e1, e2));

  PLANNING_RECORD p1, p2;
  EXPECT_TRUE(Planning_Record_Equal(p1, p2));
  p2.Stop = p2.Stop + std::chrono::seconds(1);
  EXPECT_FALSE(Planning_Record_Equal(p1, p2));

  UNIVERSE_RECORD u1, u2;
  u2.Date = u2.Date + std::chrono::seconds(1);
  EXPECT_FALSE(Universe_Record_Equal(u1, u2));

  PROFILE_RECORD r1, r2;
  r2.Text = Text_Of("x");
  EXPECT_FALSE(Profile_Record_Equal(r1, r2));
}

TEST(Work_Types, RecordsWithoutFieldsAreAlwaysEqual) {
  EXPECT_TRUE(Note_Record_Equal({}, {}));
  EXPECT_TRUE(Machine_Record_Equal({}, {}));
  EXPECT_TRUE(House_Record_Equal({}, {}));
  EXPECT_TRUE(Component_Record_Equal({}, {}));
  EXPECT_TRUE(Contact_Record_Equal({}, {}));
}

TEST(Work_Types, Defaults) {
  test_support::Zone zone("Europe/Paris");
  UNIVERSE_RECORD universe;
  EXPECT_EQ(universe.X, 0.0f);
  // Midnight on 1 January 1970 in Paris, one hour ahead of UTC, is 23:00 UTC on the day before.
  EXPECT_EQ(universe.Date, platform::UTC_Time_Value("1969-12-31 23:00:00"));

  // The event reads the clock somewhere between these two readings, so its date must lie between
  // before + 5 s and after + 5 s. An exact comparison would depend on timing.
  const platform::Time before = platform::Time::Clock();
  EVENT_RECORD event;
  const platform::Time after = platform::Time::Clock();
  EXPECT_GE(event.Date, before + std::chrono::seconds(5));
  EXPECT_LE(event.Date, after + std::chrono::seconds(5));
  EXPECT_EQ(event.Length.count(), 0);
  EXPECT_FALSE(event.Text);
  EXPECT_EQ(CONTENT_RECORD{}.Price, 0.0f);
  EXPECT_FALSE(CONTENT_RECORD{}.Text);
}

TEST(Work_Types, TheUniverseDateFollowsAChangeOfTimeZone) {
  // Each row gives local midnight of 1 January 1970 in UTC; New York is five hours behind, hence
  // 05:00. Paris comes back at the end so that a date remembered from an earlier zone would be
  // noticed.
  const struct {
    const char* zone;
    const char* utc;
  } cases[] = {{"Europe/Paris", "1969-12-31 23:00:00"},
               {"UTC", "1970-01-01 00:00:00"},
               {"America/New_York", "1970-01-01 05:00:00"},
               {"Europe/Paris", "1969-12-31 23:00:00"}};
  for (const auto& c : cases) {
    // Declared inside the loop, so each Zone is destroyed before the next one is made.
    test_support::Zone zone(c.zone);
    EXPECT_EQ(UNIVERSE_RECORD{}.Date, platform::UTC_Time_Value(c.utc)) << c.zone;
  }
}

// ---------------------------------------------------------------------------------------------
// Attributes

Attribute_Access Make(ATTRIBUTE_CLASS::Value_Type value, Text_Access name = {},
                      Text_Access text = {}) {
  // The C++ type of the value decides the attribute's kind, which is why callers write
  // std::int32_t{3} or 3.0f explicitly. Name and text are null handles unless given.
  return std::make_shared<ATTRIBUTE_CLASS>(std::move(value), std::move(name), std::move(text));
}

TEST(Work_Attributes, KindFollowsTheValue) {
  EXPECT_EQ(Make(true)->Kind(), Attribute_Kind::BOOL);
  EXPECT_EQ(Make(std::int32_t{3})->Kind(), Attribute_Kind::INT);
  EXPECT_EQ(Make(3.0f)->Kind(), Attribute_Kind::FLT);
  EXPECT_EQ(Make('c')->Kind(), Attribute_Kind::CHAR);
  EXPECT_EQ(Make(Text_Of("s"))->Kind(), Attribute_Kind::STR);
  EXPECT_EQ(platform::Image(Attribute_Kind::CHAR), "CHAR");
}

TEST(Work_Attributes, Equality) {
  // Rows that use these handles on both sides share one string and can be equal. Rows that call
  // Text_Of on each side hold separate strings with the same letters and must differ.
  const Text_Access name = Text_Of("n"), text = Text_Of("t");
  const Text_Access word = Text_Of("w");
  struct Case {
    const char* what;
    Attribute_Access left, right;
    bool equal;
  };
  const Case cases[] = {
      {"INT 3 twice", Make(std::int32_t{3}, name, text), Make(std::int32_t{3}, name, text), true},
      {"INT 3 vs FLT 3.0", Make(std::int32_t{3}, name, text), Make(3.0f, name, text), false},
      {"INT 3 vs 4", Make(std::int32_t{3}, name), Make(std::int32_t{4}, name), false},
      {"names: equal copies", Make(true, Text_Of("n")), Make(true, Text_Of("n")), false},
      {"texts differ", Make(true, name, text), Make(true, name, {}), false},
      {"FLT 0.0 vs -0.0", Make(0.0f), Make(-0.0f), true},
      {"FLT NaN", Make(std::numeric_limits<float>::quiet_NaN()),
       Make(std::numeric_limits<float>::quiet_NaN()), false},
      {"CHAR", Make('a'), Make('a'), true},
      {"STR same handle", Make(word), Make(word), true},
      {"STR equal copies", Make(Text_Of("w")), Make(Text_Of("w")), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Work::Attribu::Equal(c.left, c.right), c.equal) << c.what;
}

TEST(Work_Attributes, NullAttributeFails) {
  const Attribute_Access some = Make(true);
  EXPECT_THROW(Work::Attribu::Equal(nullptr, some), platform::Constraint_Error);
  EXPECT_THROW(Work::Attribu::Equal(some, nullptr), platform::Constraint_Error);

  Attribute_Vectors left, right;
  // A vector accepts a null element; the failure comes only on comparison. Both vectors have
  // length 1, so a difference in length cannot settle the result before the elements are looked
  // at.
  left.Append(nullptr);
  right.Append(some);
  EXPECT_THROW((void)(left == right), platform::Constraint_Error);
}

TEST(Work_Attributes, VectorsIndexFromOneAndCompareElementwise) {
  Attribute_Vectors vector;
  EXPECT_THROW(vector.First_Element(), platform::Constraint_Error);
  EXPECT_THROW(vector.Last_Element(), platform::Constraint_Error);
  const auto a = Make(true), b = Make(std::int32_t{2});
  vector.Append(a);
  vector.Append(b);
  EXPECT_EQ(vector.Length(), 2);
  EXPECT_EQ(vector.Element(1), a);
  EXPECT_EQ(vector.Last_Element(), b);
  EXPECT_THROW(vector.Element(0), platform::Constraint_Error);
  EXPECT_THROW(vector.Element(3), platform::Constraint_Error);

  // Equal attributes in other objects make equal vectors; order and length matter.
  Attribute_Vectors other;
  // These are new objects with the same values, so equality here cannot come from comparing the
  // handles.
  other.Append(Make(true));
  other.Append(Make(std::int32_t{2}));
  EXPECT_TRUE(vector == other);
  Attribute_Vectors reversed;
  reversed.Append(b);
  reversed.Append(a);
  EXPECT_FALSE(vector == reversed);
  // Copying gives an independent sequence: after the append the copy has three elements and the
  // original still has two.
  Attribute_Vectors copy = vector;
  copy.Append(a);
  EXPECT_FALSE(vector == copy);
  EXPECT_EQ(vector.Length(), 2);
}

}  // namespace
