/*
 * Checks how attribute records are made from text and turned back into it, how wide lines are
 * parsed into name and value, and how a set bounds its slots.
 */
#include "lib/ix/ix-attrib.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace {

using namespace Ix::Attrib;

// Make tries the value as a boolean or number and otherwise keeps it as a string. 3000000000 is
// too large for a 32-bit integer and becomes a float. Non-negative numbers print with a blank in
// the place of the sign.
TEST(IxAttrib, MakeInfersKindWithoutCalendarAndKeepsNoImage) {
  struct Case {
    const char* value;
    Kind_Enum kind;
    const char* image;
  };
  const Case cases[] = {
      {"TRUE", Kind_Enum::BOO, "TRUE"},
      {" false ", Kind_Enum::BOO, "FALSE"},
      {"42", Kind_Enum::INT, " 42"},
      {"-7", Kind_Enum::INT, "-7"},
      {"16#FF#", Kind_Enum::INT, " 255"},
      {"2.5", Kind_Enum::FLT, " 2.50000E+00"},
      {"3000000000", Kind_Enum::FLT, " 3.00000E+09"},
      {"2024-01-05 10:00:00", Kind_Enum::STR, "2024-01-05 10:00:00"},
      {"hello", Kind_Enum::STR, "hello"},
      {"", Kind_Enum::STR, ""},
  };
  for (const Case& c : cases) {
    ATTRIBUT_RECORD a = Make("n", c.value);
    EXPECT_EQ(a.Kind, c.kind) << c.value;
    // Image stays null, so Images has to work the text out from the typed value.
    EXPECT_EQ(a.Image, nullptr) << c.value;
    EXPECT_EQ(Images(a), c.image) << c.value;
    EXPECT_EQ(Names(a), "n");
  }
  EXPECT_EQ(Make("n", "42").Integer_Value, 42);
  EXPECT_TRUE(Make("n", "true").Boolean_Value);
}

TEST(IxAttrib, AbsentTextsFail) {
  ATTRIBUT_RECORD a;
  EXPECT_EQ(Images(a), "");  // NIL
  EXPECT_THROW(Names(a), platform::Constraint_Error);
  // A kind set by hand without its text is an error, unlike NIL, which has an empty image.
  a.Kind = Kind_Enum::STR;
  EXPECT_THROW(Images(a), platform::Constraint_Error);
}

// The name is what stands between the last blank and the first equals sign, so "x = 5" has an
// empty name. Trailing blanks of the line are dropped before characters outside Latin-1 become
// blanks; that is why "v " keeps its blank.
TEST(IxAttrib, ParseWideLines) {
  struct Case {
    const wchar_t* line;
    const char* name;  // null: nothing stored
    const char* value;
  };
  const Case cases[] = {
      {L"alias x=5", "x", "5"},
      {L"x = 5", "", " 5"},
      {L"x=", "x", ""},
      {L"a=b=c  ", "a", "b=c"},
      {L"n\u03A9m=v\u20AC", "n m", "v "},  // outside Latin-1: a blank, not a cut
      {L"caf\u00E9=\u00E0", "caf\xE9", "\xE0"},
      {L"no separator", nullptr, nullptr},
      {L"   ", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The old handles are kept so that a line without a separator can be shown to leave the same
    // objects in place.
    auto kept_name = std::make_shared<std::string>("old name");
    auto kept_value = std::make_shared<std::string>("old value");
    Text name = kept_name, value = kept_value;
    Parse(c.line, name, value);
    if (c.name == nullptr) {
      EXPECT_EQ(name, kept_name);
      EXPECT_EQ(value, kept_value);
    } else {
      EXPECT_EQ(*name, c.name);
      EXPECT_EQ(*value, c.value);
    }
  }
}

// Slots are numbered from 1 to the size given, and start as NIL.
TEST(IxAttrib, AttributSetSlots) {
  ATTRIBUT_SET set(2);
  EXPECT_EQ(set.Count, 0u);
  set.Attributs(2) = Make("k", "1");
  EXPECT_EQ(set.Attributs(2).Kind, Kind_Enum::INT);
  EXPECT_EQ(set.Attributs(1).Kind, Kind_Enum::NIL);
  EXPECT_THROW(set.Attributs(0), platform::Constraint_Error);
  EXPECT_THROW(set.Attributs(3), platform::Constraint_Error);
}

}  // namespace
