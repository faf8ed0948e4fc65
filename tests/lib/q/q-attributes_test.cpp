/*
 * Checks how a text becomes a typed attribute and how the attribute is turned back into text. Make
 * infers the kind from the value, Images renders the typed field, and Parse splits a "name=value"
 * line; one test chains the three and expects an equivalent attribute again. Others cover null
 * texts, comparison of shared texts and sets with 1-based slots. The fixture moves the local time
 * zone away from UTC around each test, so that a date read in local time would show.
 */
#include "lib/q/q-attributes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

namespace {

using Q::Attributes::ATTRIBUT_RECORD;
using Q::Attributes::ATTRIBUT_SET;
using Q::Attributes::Kind_Enum;
using Q::Attributes::Text;

class Q_Attributes : public testing::Test {
 protected:
  // DATE values are read and shown in UTC whatever the local zone: run them away from it.
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Copied before the setenv below, which may invalidate the pointer that getenv returned.
    if (tz) saved_tz_ = tz;
    // Tells an unset TZ from an empty one, since the two have to be restored differently.
    had_tz_ = tz != nullptr;
    setenv("TZ", "America/New_York", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(Q_Attributes, KindAndImageAreInferredFromTheText) {
  struct Case {
    const char* value;
    Kind_Enum kind;
    const char* image;
  };
  // Integers allow a sign, single underscores, a base with # and a positive exponent: 16#f#E1 is
  // 15 * 16 = 240, while 1E-2 becomes a float. 16#1.8# is 1 + 8 / 16 = 1.5. A digit outside its
  // base, a base of 17, a doubled underscore or a value beyond the float range falls through to
  // text. Numeric images carry a blank where a minus would stand. Blanks around booleans and
  // integers are ignored, but a date with one in front stays text.
  const Case cases[] = {
      {"TRUE", Kind_Enum::BOO, "TRUE"},
      {"true", Kind_Enum::BOO, "TRUE"},
      {"  False ", Kind_Enum::BOO, "FALSE"},
      {"1", Kind_Enum::INT, " 1"},
      {"0", Kind_Enum::INT, " 0"},
      {" 42 ", Kind_Enum::INT, " 42"},
      {"-17", Kind_Enum::INT, "-17"},
      {"+8", Kind_Enum::INT, " 8"},
      {"1_000", Kind_Enum::INT, " 1000"},
      {"16#FF#", Kind_Enum::INT, " 255"},
      {"2#1010#", Kind_Enum::INT, " 10"},
      {"16#f#E1", Kind_Enum::INT, " 240"},
      {"1E3", Kind_Enum::INT, " 1000"},
      {"2147483647", Kind_Enum::INT, " 2147483647"},
      {"-2147483648", Kind_Enum::INT, "-2147483648"},
      // Too large for 32 bits: a float.
      {"2147483648", Kind_Enum::FLT, " 2.14748E+09"},
      {"3000000000", Kind_Enum::FLT, " 3.00000E+09"},
      {"2.5", Kind_Enum::FLT, " 2.50000E+00"},
      {".5", Kind_Enum::FLT, " 5.00000E-01"},
      {"5.", Kind_Enum::FLT, " 5.00000E+00"},
      {"-1.5e-3", Kind_Enum::FLT, "-1.50000E-03"},
      {"1E-2", Kind_Enum::FLT, " 1.00000E-02"},
      {"16#1.8#", Kind_Enum::FLT, " 1.50000E+00"},
      {"2024-01-05 10:00:00", Kind_Enum::DATE, "2024-01-05 10:00:00"},
      {"2024-01-05 10:00:00.50", Kind_Enum::DATE, "2024-01-05 10:00:00"},
      // Everything else is text, kept as given.
      {"", Kind_Enum::STR, ""},
      {"hello world", Kind_Enum::STR, "hello world"},
      {"1e40", Kind_Enum::STR, "1e40"},
      {"1__000", Kind_Enum::STR, "1__000"},
      {"_1", Kind_Enum::STR, "_1"},
      {"2#102#", Kind_Enum::STR, "2#102#"},
      {"17#1#", Kind_Enum::STR, "17#1#"},
      {"1.2.3", Kind_Enum::STR, "1.2.3"},
      {".", Kind_Enum::STR, "."},
      {"- 5", Kind_Enum::STR, "- 5"},
      {"2024-01-05", Kind_Enum::STR, "2024-01-05"},
      {"2024-13-01 10:00:00", Kind_Enum::STR, "2024-13-01 10:00:00"},
      {"2023-02-29 10:00:00", Kind_Enum::STR, "2023-02-29 10:00:00"},
      {"2024-01-05 24:00:00", Kind_Enum::STR, "2024-01-05 24:00:00"},
      {" 2024-01-05 10:00:00", Kind_Enum::STR, " 2024-01-05 10:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    ATTRIBUT_RECORD a = Q::Attributes::Make("name", c.value);
    EXPECT_EQ(a.Kind, c.kind);
    ASSERT_TRUE(a.Image);
    EXPECT_EQ(*a.Image, c.image);
    EXPECT_EQ(a.Images(), c.image);
    EXPECT_EQ(a.Names(), "name");
  }
}

TEST_F(Q_Attributes, ValueFieldsHoldTheTypedValue) {
  auto b = Q::Attributes::Make("b", "false");
  EXPECT_FALSE(b.Boolean_Value);
  EXPECT_TRUE(Q::Attributes::Make("b", "TRUE").Boolean_Value);
  EXPECT_EQ(Q::Attributes::Make("i", "16#7FFF_FFFF#").Integer_Value, 2147483647);
  EXPECT_FLOAT_EQ(Q::Attributes::Make("f", "3000000000").Float_Value, 3e9f);

  // The hundredths stay in the time even though the image drops them.
  auto d = Q::Attributes::Make("d", "2024-01-05 10:00:00.50");
  // Minute and Second keep their defaults, so the comparison below relies on those being zero.
  platform::Time_Split utc;
  utc.Year = 2024;
  utc.Month = 1;
  utc.Day = 5;
  utc.Hour = 10;
  EXPECT_EQ(d.Date_Value, platform::Time::Of_UTC(utc) + std::chrono::milliseconds(500));

  auto s = Q::Attributes::Make("s", "some text");
  ASSERT_TRUE(s.String_Value);
  EXPECT_EQ(*s.String_Value, "some text");
  // The image is a copy of its own, not the value's text.
  EXPECT_NE(s.String_Value, s.Image);
}

TEST_F(Q_Attributes, KindsKeepTheirOrderAndNames) {
  // Tree files and the shell show a kind by its name; its position orders the kinds.
  const std::pair<Kind_Enum, const char*> kinds[] = {
      {Kind_Enum::NIL, "NIL"}, {Kind_Enum::BOO, "BOO"},   {Kind_Enum::INT, "INT"},
      {Kind_Enum::FLT, "FLT"}, {Kind_Enum::DATE, "DATE"}, {Kind_Enum::STR, "STR"},
  };
  int position = 0;
  for (const auto& [kind, name] : kinds) {
    EXPECT_EQ(platform::Pos(kind), position++) << name;
    EXPECT_EQ(platform::Image(kind), name);
    EXPECT_EQ(platform::Value<Kind_Enum>(name), kind);
  }
  // Fails when a kind is added without extending the list above, which the loop alone would not
  // notice.
  EXPECT_EQ(platform::Count<Kind_Enum>(), 6u);
}

TEST_F(Q_Attributes, EveryAttributeRecordsWhenItWasMade) {
  // The two clock readings bracket both creations; less-or-equal below allows for a clock that has
  // not ticked in between.
  const platform::Time before = platform::Time::Clock();
  const auto a = Q::Attributes::Make("n", "42");
  const auto s = Q::Attributes::Make("s", "text");
  const platform::Time after = platform::Time::Clock();
  for (const auto* made : {&a, &s}) {
    EXPECT_LE(before, made->Date_Value);
    EXPECT_LE(made->Date_Value, after);
  }
  // A DATE attribute holds its own time instead.
  EXPECT_LT(Q::Attributes::Make("d", "1999-12-31 23:59:59").Date_Value, before);
}

TEST_F(Q_Attributes, ImagesAreComputedFromTheValueField) {
  auto a = Q::Attributes::Make("n", "42");
  // Images reads the field afresh, whereas Image was filled by Make and keeps the old text.
  a.Integer_Value = -7;
  EXPECT_EQ(a.Images(), "-7");
  EXPECT_EQ(*a.Image, " 42");

  ATTRIBUT_RECORD nil;
  EXPECT_EQ(nil.Kind, Kind_Enum::NIL);
  EXPECT_EQ(nil.Images(), "");
}

TEST_F(Q_Attributes, AbsentTextsFail) {
  // A default record has neither a name nor a string behind its handles, and reading either one
  // raises instead of returning an empty text.
  ATTRIBUT_RECORD a;
  EXPECT_THROW(a.Names(), platform::Constraint_Error);
  a.Kind = Kind_Enum::STR;
  EXPECT_THROW(a.Images(), platform::Constraint_Error);
  // STR is at position 5, so 6 is the first value outside the enumeration.
  a.Kind = static_cast<Kind_Enum>(6);
  EXPECT_THROW(a.Images(), platform::Constraint_Error);
}

TEST_F(Q_Attributes, RecordsCompareTextsByHandle) {
  auto a = Q::Attributes::Make("x", "text");
  ATTRIBUT_RECORD copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.Name, a.Name);  // the copy shares the texts

  ATTRIBUT_RECORD same_content = a;
  // Equal letters in a separate string are enough to make the records differ, so equality here
  // means sharing the text, not having the same content.
  same_content.Name = std::make_shared<std::string>(*a.Name);
  EXPECT_NE(same_content, a);
}

TEST_F(Q_Attributes, ParseSplitsAtTheFirstEqualsSign) {
  struct Case {
    const char* line;
    bool split;
    const char* name;
    const char* value;
  };
  // The name is the word that touches the "=" on its left: "alias x=5" gives x, and "x = 5" gives
  // an empty name because a blank stands there. The value is what follows the first "=", with
  // leading blanks kept and trailing ones removed, so "set a=b=c  " yields b=c.
  const Case cases[] = {
      {"alias x=5", true, "x", "5"},
      {"x=5", true, "x", "5"},
      {"x = 5", true, "", " 5"},
      {"x=", true, "x", ""},
      {"x=  ", true, "x", ""},
      {"set a=b=c  ", true, "a", "b=c"},
      {"k=  v w ", true, "k", "  v w"},
      {"=v", true, "", "v"},
      {"no separator", false, "", ""},
      {"", false, "", ""},
      {"    ", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    Text name, value;
    Q::Attributes::Parse(c.line, name, value);
    if (!c.split) {
      EXPECT_FALSE(name);
      EXPECT_FALSE(value);
      continue;
    }
    ASSERT_TRUE(name && value);
    EXPECT_EQ(*name, c.name);
    EXPECT_EQ(*value, c.value);
  }

  // Without "=" the caller's texts are kept.
  Text name = std::make_shared<std::string>("old");
  Text value;
  Q::Attributes::Parse("plain", name, value);
  EXPECT_EQ(*name, "old");
  EXPECT_FALSE(value);
}

TEST_F(Q_Attributes, AnImageReadBackGivesTheSameAttribute) {
  const char* values[] = {"TRUE", "-12", "2024-02-29 23:59:59", "3.14159265", "7.25E+12"};
  for (const char* v : values) {
    SCOPED_TRACE(v);
    auto first = Q::Attributes::Make("key", v);
    Text name, value;
    // 3.14159265 is rendered as " 3.14159E+00"; Parse keeps the leading blank and Make accepts it.
    // The loss of about 2.7e-6 stays within the tolerance below, 1e-5 times the value.
    Q::Attributes::Parse("set key=" + first.Images(), name, value);
    ASSERT_TRUE(name && value);
    auto second = Q::Attributes::Make(*name, *value);
    EXPECT_EQ(second.Kind, first.Kind);
    EXPECT_EQ(second.Images(), first.Images());
    switch (first.Kind) {
      case Kind_Enum::BOO: EXPECT_EQ(second.Boolean_Value, first.Boolean_Value); break;
      case Kind_Enum::INT: EXPECT_EQ(second.Integer_Value, first.Integer_Value); break;
      case Kind_Enum::DATE: EXPECT_EQ(second.Date_Value, first.Date_Value); break;
      case Kind_Enum::FLT:
        // Six significant digits survive.
        EXPECT_NEAR(second.Float_Value, first.Float_Value, std::abs(first.Float_Value) * 1e-5);
        break;
      default: ADD_FAILURE() << "unexpected kind";
    }
  }
  // A text that reads as another kind comes back as that kind.
  ATTRIBUT_RECORD text = Q::Attributes::Make("t", "x");
  // The record is still a STR, but its image "42" says nothing about the kind, so Make reads a
  // number.
  text.String_Value = std::make_shared<std::string>("42");
  EXPECT_EQ(Q::Attributes::Make("t", text.Images()).Kind, Kind_Enum::INT);
}

TEST_F(Q_Attributes, SetSlotsCountFromOne) {
  // Size comes from the constructor while Count starts at 0: the slots exist and can be read
  // before one is filled.
  ATTRIBUT_SET set(3);
  EXPECT_EQ(set.Size(), 3u);
  EXPECT_EQ(set.Count, 0u);
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(set.Attributs(i).Kind, Kind_Enum::NIL);
    EXPECT_FALSE(set.Attributs(i).Name);
  }
  set.Attributs(3) = Q::Attributes::Make("ls", "ls --color");
  EXPECT_EQ(set.Attributs(3).Images(), "ls --color");
  // Both ends are checked: 0 is refused because slots start at 1, and 4 because the set was made
  // with 3.
  EXPECT_THROW(set.Attributs(0), platform::Constraint_Error);
  EXPECT_THROW(set.Attributs(4), platform::Constraint_Error);
}

}  // namespace
