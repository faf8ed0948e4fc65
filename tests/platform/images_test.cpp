/*
 * Checks the text forms of numbers and the readers that turn such text back. Images put a blank
 * where a minus sign would stand, and the readers accept that blank, so an image can be read
 * again. Integer_Value and Real_Value raise Constraint_Error on text they refuse, whereas
 * Typed_Number returns nothing for it and holds an oversized number at the end of the range.
 */
#include "platform/images.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <limits>

#include "platform/errors.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Image, IntegersAndBooleans) {
  struct Case {
    std::int64_t value;
    const char* image;
  };
  const Case cases[] = {{12, " 12"}, {-12, "-12"}, {0, " 0"},
                        {INT64_MAX, " 9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
  for (const auto& c : cases) EXPECT_EQ(platform::Image(c.value), c.image);
  // A bool also converts to an integer, so these lines show that Image picks the word form and not
  // " 1" or " 0".
  EXPECT_EQ(platform::Image(true), "TRUE");
  EXPECT_EQ(platform::Image(false), "FALSE");
}

TEST(Image, FloatsHaveSixSignificantDigitsAndATwoDigitExponent) {
  struct Case {
    float value;
    const char* image;
  };
  // 1234567 has seven digits, so the sixth is rounded and 1.234567 shows as 1.23457.
  const Case cases[] = {
      {150.0f, " 1.50000E+02"},  {3.5f, " 3.50000E+00"},  {-45.0f, "-4.50000E+01"},
      {1234567.0f, " 1.23457E+06"}, {0.29f, " 2.90000E-01"}, {3.0e9f, " 3.00000E+09"},
      {0.0f, " 0.00000E+00"},    {-500.0f, "-5.00000E+02"}, {1.0e-30f, " 1.00000E-30"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Image_Float(c.value), c.image);
}

TEST(Image, DoublesAndLongDoublesKeepTheirDigits) {
  EXPECT_EQ(platform::Image_Double(0.0), " 0.00000000000000E+00");
  EXPECT_EQ(platform::Image_Double(150.0), " 1.50000000000000E+02");
  EXPECT_EQ(platform::Image_Double(-1.0 / 3.0), "-3.33333333333333E-01");
  // Two exponent digits are the minimum, not a fixed width: a third appears when it is needed.
  EXPECT_EQ(platform::Image_Double(1e300), " 1.00000000000000E+300");
  EXPECT_EQ(platform::Image_Long_Double(3600.0L), " 3.60000000000000000E+03");
  EXPECT_EQ(platform::Image_Long_Double(0.0L), " 0.00000000000000000E+00");
  EXPECT_EQ(platform::Image_Long_Double(0.005L), " 5.00000000000000000E-03");
  EXPECT_EQ(platform::Image_Long_Double(-2.0L / 3.0L), "-6.66666666666666667E-01");
  // The image keeps eighteen digits and reading it back keeps them all: an error of about one
  // unit in the 18th digit, far below what a double could hold.
  long double third = 1.0L / 3.0L;
  long double back = platform::Real_Value(platform::Image_Long_Double(third));
  EXPECT_LT(std::fabs(back - third), 1e-18L);
  // The double nearest to 1/3 is off by about 2e-17, so this fails if the value passes through a
  // double on its way. It relies on a long double that is wider than a double.
  EXPECT_NE(back, static_cast<long double>(1.0 / 3.0));
}

TEST(Image, DurationsInSecondsWithNineDecimals) {
  struct Case {
    std::chrono::nanoseconds value;
    const char* image;
  };
  // -500ms has zero whole seconds, so its sign cannot come from the seconds part. The smallest
  // count is included because its magnitude has no positive counterpart in the same type.
  const Case cases[] = {
      {1800s, " 1800.000000000"}, {-500ms, "-0.500000000"}, {1ns, " 0.000000001"},
      {-1500ms, "-1.500000000"},  {0ns, " 0.000000000"},
      {std::chrono::nanoseconds(INT64_MIN), "-9223372036.854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Image_Duration(c.value), c.image);
}

TEST(Integer_Value, ReadsSignedDigitsWithinRange) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // A base stands before the first #, so 16#A# is 10. An exponent scales by that base, not by ten:
  // 2#1#E3 is 1 * 2^3 = 8. Underscores may separate digits.
  const Case cases[] = {{" 12", 12}, {"-12", -12}, {"+5 ", 5}, {"007", 7},
                        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
                        {"3_0", 30}, {"16#A#", 10}, {"2#1010_1010#", 170}, {"16#ff#", 255},
                        {"1E2", 100}, {"1e+2", 100}, {"2#1#E3", 8}, {"0E99", 0}, {"-16#A#", -10},
                        {"16#7FFF_FFFF_FFFF_FFFF#", INT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(platform::Integer_Value(c.text), c.value) << c.text;
  // An underscore needs a digit on each side, bases 1 and 17 are refused, and an exponent may not
  // be negative. The numerals one past either end of the range must raise, not wrap around.
  const char* bad[] = {"", " ", "-", "1 2", "12a", "1.0", "0x1F", "9223372036854775808",
                       "-9223372036854775809", "--1", "\t1", "3__0", "_3", "3_", "1#1#",
                       "17#1#", "16#G#", "16#A", "#A#", "1E-2", "1E", "1E19", "16#8000_0000_0000_0000#"};
  for (const char* b : bad) EXPECT_THROW(platform::Integer_Value(b), platform::Constraint_Error) << b;
}

// Up to 18 digits a plain image is read directly; longer or decorated numerals go the
// general way. Both sides of that line, accepted and refused, must read alike.
TEST(Integer_Value, PlainImagesReadTheSameEitherSideOfTheShortcut) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // Leading zeros count as digits here, so the value 1 appears at 18 and at 19 digits to take both
  // ways.
  const Case cases[] = {
      {"0", 0},  {" -0", 0}, {"+0 ", 0}, {"  42  ", 42},
      {"999999999999999999", 999999999999999999LL},         // 18 digits: direct
      {"-999999999999999999", -999999999999999999LL},
      {"1000000000000000000", 1000000000000000000LL},       // 19 digits: general
      {"-000000000000000001", -1}, {"0000000000000000001", 1},  // 18 and 19 digits
      {"999_999_999_999_999_999", 999999999999999999LL},    // short enough, but underscored
      {"12E1", 120},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Integer_Value(c.text), c.value) << c.text;
  // "12345678901234567x" is 18 characters long, so its length alone does not make it a plain
  // image; the same kind of ending is tried again at 19 characters.
  const char* bad[] = {"12 3", "1-", "+", "- 1", "1.", "99999999999999999999",
                       "12345678901234567x", "x12345678901234567", "123456789012345678x"};
  for (const char* b : bad) EXPECT_THROW(platform::Integer_Value(b), platform::Constraint_Error) << b;
}

TEST(Typed_Number, DecimalDigitsOnlyAndNeverWrapped) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;  // nothing: not a number
  };
  // Malformed text and a number too large are kept apart: the first gives nothing, the second
  // INT64_MAX or -INT64_MAX. The lower end is therefore one above INT64_MIN. Based, underscored
  // and exponent forms, which Integer_Value reads, are not numbers here.
  const Case cases[] = {
      {"2", 2}, {" 12 ", 12}, {"-1", -1}, {"+3", 3}, {"007", 7}, {"0", 0},
      {"4294967297", 4294967297LL},  // 2^32 + 1: stays itself, never child 1
      {"99999999999", 99999999999LL},
      {"9223372036854775807", INT64_MAX},
      {"99999999999999999999999999", INT64_MAX},  // past the range: held at its end
      {"-99999999999999999999999999", -INT64_MAX},
      {"", std::nullopt}, {"  ", std::nullopt}, {"-", std::nullopt}, {"1e2", std::nullopt},
      {"16#A#", std::nullopt}, {"1_0", std::nullopt}, {"1 2", std::nullopt},
      {"1.0", std::nullopt}, {"x", std::nullopt}, {"\t1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Typed_Number(c.text), c.value) << c.text;
}

TEST(Real_Value, ReadsNumericLiterals) {
  struct Case {
    const char* text;
    long double value;
  };
  // All these values are exact in binary, so they can be compared for equality without a
  // tolerance.
  const Case cases[] = {{" 1.50000E+02", 150.0L}, {"1.50000E+02", 150.0L}, {"150", 150.0L},
                        {"150.0", 150.0L},      {"-4.5e1", -45.0L},       {"+2", 2.0L},
                        {"2E3", 2000.0L},       {" 0.25 ", 0.25L}};
  for (const auto& c : cases) EXPECT_EQ(platform::Real_Value(c.text), c.value) << c.text;
  // The C library's strtold takes "inf", "nan", "0x1p3", "1." and ".5", so its rules alone would
  // be too loose. "1e99999" is well formed but exceeds the range of a long double.
  const char* bad[] = {"", "1.", ".5", "abc", "1E", "1.5.2", "inf", "nan", "0x1p3",
                       "1,5", "1e99999", "- 1", "1.5E+", "1 .5"};
  for (const char* b : bad) EXPECT_THROW(platform::Real_Value(b), platform::Constraint_Error) << b;
}

}  // namespace
