/*
 * Exercises decimal fixed-point numbers stored as a whole count of smalls, the fractions of a unit
 * given by the type's second argument. Amount has 100 smalls a unit and a narrow range, Money has
 * 128 so that decimal text rarely fits exactly, and Wide fills the whole std::int64_t to reach
 * overflow. Text goes in through Value or Field_Value and comes out through Image, with Count
 * showing the stored number between them. Reading, products, quotients and conversions truncate
 * toward zero, whereas From_Real rounds.
 */
#include "platform/fixed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using Amount = platform::Fixed<std::int64_t, 100, 2, -99999999, 99999999>;       // +-999999.99
using Money = platform::Fixed<std::int64_t, 128, 2, -(1LL << 40), (1LL << 40)>;  // small 1/128
using Wide = platform::Fixed<std::int64_t, 1000000, 6, INT64_MIN, INT64_MAX>;

TEST(Fixed_Value, ReadsDecimalTextExactlyOrTruncated) {
  struct Case {
    const char* text;
    std::int64_t count;
  };
  // Truncation is toward zero on both sides: 0.019 is 1.9 smalls and gives 1, -0.019 gives -1.
  // Long runs of leading zeros or fraction digits must not overflow while they are read.
  const Case cases[] = {
      {"12.5", 1250},    {" -3 ", -300},       {"1234.50", 123450}, {"+7", 700},
      {"0.019", 1},      {"-0.019", -1},       {"0.999999999999999999999", 99},
      {"999999.99", 99999999},                 {"-999999.99", -99999999},
      {"0000000000000000000000012.00", 1200},  {"0", 0},            {"-0.00", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Amount::Value(c.text).Count(), c.count) << c.text;

  // With a binary small the decimal value is truncated to whole 1/128s.
  EXPECT_EQ(Money::Value("0.5").Count(), 64);
  EXPECT_EQ(Money::Value("0.0078").Count(), 0);   // 0.998 of a small
  EXPECT_EQ(Money::Value("0.0078125").Count(), 1);  // exactly one small
  // 1.01 * 128 is 129.28, cut to 129 before the sign counts.
  EXPECT_EQ(Money::Value("-1.01").Count(), -129);
}

TEST(Fixed_Value, RefusesMalformedOrOutOfRangeText) {
  // A point needs digits on both sides, a tab does not count as a blank, and an exponent is
  // refused here although Field_Value takes it.
  const char* bad[] = {"",     " ",     "1,5",  "12.",  ".5",   "1 2",  "--1", "+-1",
                       "abc",  "1e2",   "1.5.2", "\t1",  "0x10", "-",    "1000000.00",
                       "-1000000", "99999999999999999999999999999999", "1.-5"};
  for (const char* b : bad) EXPECT_THROW(Amount::Value(b), platform::Constraint_Error) << b;
  // One small past the largest count; the line after it reads the largest count itself, so the
  // limit is tested from both sides.
  EXPECT_THROW(Wide::Value("9223372036854.775808"), platform::Constraint_Error);
  EXPECT_EQ(Wide::Value("9223372036854.775807").Count(), INT64_MAX);
}

// A fraction of up to nine digits is scaled in one product; a longer one digit by digit.
// Either way the smalls are truncated, whatever the number of smalls a unit.
TEST(Fixed_Value, FractionsTruncateAlikeAtAnyLength) {
  using Seconds = platform::Fixed<std::int64_t, 1000000000, 9, INT64_MIN, INT64_MAX>;
  EXPECT_EQ(Seconds::Value("1.123456789").Count(), 1123456789);     // nine digits
  EXPECT_EQ(Seconds::Value("1.1234567891").Count(), 1123456789);    // ten
  EXPECT_EQ(Seconds::Value("-0.999999999").Count(), -999999999);
  EXPECT_EQ(Seconds::Value("-0.9999999999").Count(), -999999999);
  EXPECT_EQ(Money::Value("0.999999999").Count(), 127);              // 127.99... smalls
  EXPECT_EQ(Money::Value("0.99999999999").Count(), 127);
  EXPECT_EQ(Money::Value("0.00781249").Count(), 0);
  EXPECT_EQ(Money::Value("0.0078125000").Count(), 1);
  // 199.9999999 smalls become 199, not 200.
  EXPECT_EQ(Amount::Value("-1.999999999").Count(), -199);
  // The range is judged after truncation: 99999999.9999999 smalls are cut to 99999999, the upper
  // bound, and accepted.
  EXPECT_EQ(Amount::Value("999999.999999999").Count(), 99999999);
  EXPECT_EQ(Amount::Value(" 0.00").Count(), 0);
  EXPECT_EQ(Wide::Value("9223372036854.775807999").Count(), INT64_MAX);  // nine: in range
  // The trailing zero changes nothing: the value is still one small above INT64_MAX.
  EXPECT_THROW(Wide::Value("9223372036854.7758080"), platform::Constraint_Error);
  const char* bad[] = {"1.12345678x", "1.1234567890x", "1.-1", "0. 5"};
  for (const char* b : bad) EXPECT_THROW(Seconds::Value(b), platform::Constraint_Error) << b;
}

TEST(Fixed_Field_Value, ReadsWhatValueReadsAndAnExponent) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> count;  // nothing: Constraint_Error
  };
  // The exponent applies before truncation: "0.0125e1" is 0.125, or 12.5 smalls, and gives 12;
  // cutting 0.0125 to 1 small first would give 10. A zero stays zero under a huge exponent, while
  // "9.9999999e5" lands exactly on the upper bound and "1e6" passes it.
  const Case cases[] = {
      {"12.5", 1250},     {" -3 ", -300},        {"1e3", 100000},     {"1E3", 100000},
      {"1.5e2", 15000},   {"2.5E-1", 25},        {"-1e+2", -10000},   {"1e-2", 1},
      {"1e-3", 0},        {"0.0125e1", 12},      {"125e-2", 125},     {"0e400", 0},
      {"123456e-4", 1234}, {"1e999999999999", std::nullopt},          {"9.9999999e5", 99999999},
      {"1e6", std::nullopt}, {"12.", std::nullopt}, {".5", std::nullopt}, {"1,5", std::nullopt},
      {"1e", std::nullopt},  {"e3", std::nullopt},  {"1e2.5", std::nullopt}, {"1 e2", std::nullopt},
      {"", std::nullopt},    {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.count)
      EXPECT_EQ(Amount::Field_Value(c.text).Count(), *c.count) << c.text;
    else
      EXPECT_THROW(Amount::Field_Value(c.text), platform::Constraint_Error) << c.text;
  }
}

TEST(Fixed_Image, ShowsSignOrBlankAndExactlyTheDecimals) {
  struct Case {
    std::int64_t count;
    const char* image;
  };
  // A blank takes the place of the minus sign, and at least one digit stands before the point.
  const Case amounts[] = {{1250, " 12.50"}, {-300, "-3.00"},  {0, " 0.00"},
                          {-5, "-0.05"},    {99999999, " 999999.99"}, {7, " 0.07"}};
  for (const auto& c : amounts) EXPECT_EQ(Amount::From_Count(c.count).Image(), c.image);
  // Binary smalls: the shown digits are truncated toward zero.
  const Case money[] = {{64, " 0.50"}, {127, " 0.99"}, {-192, "-1.50"}, {1, " 0.00"}, {-1, "-0.00"}};
  // 127/128 is 0.992 and shows as 0.99. The count -1 shows as "-0.00": the sign comes from the
  // count, not from the digits that remain.
  for (const auto& c : money) EXPECT_EQ(Money::From_Count(c.count).Image(), c.image);
  // The magnitude of INT64_MIN does not fit in std::int64_t, so negating the count in that type
  // before printing would overflow.
  EXPECT_EQ(Wide::From_Count(INT64_MIN).Image(), "-9223372036854.775808");
}

TEST(Fixed_Image, ReadsBackToTheSameValue) {
  // The round trip is exact because two decimals hold every hundredth. Money would not manage it:
  // 127 shows as 0.99, which reads back as 126.
  for (std::int64_t count : {0LL, 1LL, -1LL, 1250LL, -99999999LL, 99999999LL}) {
    Amount a = Amount::From_Count(count);
    EXPECT_EQ(Amount::Value(a.Image()), a);
  }
}

TEST(Fixed_From_Real, RoundsToTheNearestSmallHalvesAwayFromZero) {
  struct Case {
    long double real;
    std::int64_t count;
  };
  // 0.125 is 12.5 smalls and goes to 13, and its negative to -13; -0.004 is 0.4 of a small and
  // goes to 0.
  const Case cases[] = {{0.125L, 13}, {-0.125L, -13}, {0.124L, 12}, {12.5L, 1250},
                        {-0.004L, 0}, {999999.99L, 99999999}};
  for (const auto& c : cases) EXPECT_EQ(Amount::From_Real(c.real).Count(), c.count);
  // NaN compares false with both bounds, and the infinity and 1e30 are beyond std::int64_t, so
  // they must be refused before any conversion to an integer.
  const long double bad[] = {1000000.0L, std::numeric_limits<long double>::quiet_NaN(),
                             std::numeric_limits<long double>::infinity(), 1e30L};
  for (long double b : bad) EXPECT_THROW(Amount::From_Real(b), platform::Constraint_Error);
  // 1e13 units are 1e19 smalls, above the limit of about 9.22e18.
  EXPECT_THROW(Wide::From_Real(1e13L), platform::Constraint_Error);
}

TEST(Fixed_Arithmetic, ChecksTheRangeOnEveryStore) {
  Amount top = Amount::Value("999999.99");
  EXPECT_THROW(top + Amount::Value("0.01"), platform::Constraint_Error);
  EXPECT_THROW(-top - Amount::Value("0.01"), platform::Constraint_Error);
  EXPECT_THROW(top * 2, platform::Constraint_Error);
  // Here the product overflows the stored integer itself, not merely a narrower declared range.
  EXPECT_THROW(Wide::From_Count(INT64_MAX) * 2, platform::Constraint_Error);
  // The argument counts whole units, so this asks for 100000000 smalls, one more than Amount
  // allows.
  EXPECT_THROW(Amount::From_Integer(1000000), platform::Constraint_Error);
  EXPECT_EQ(Amount::From_Integer(-12).Image(), "-12.00");
}

TEST(Fixed_Arithmetic, ProductQuotientAndConversionTruncate) {
  Amount price = Amount::Value("10.50");
  Amount rate = Amount::Value("0.20");
  // 10.50 * 3 is 31.50, and 31.50 * 0.20 is 6.30; each product is brought back to hundredths
  // before the next.
  EXPECT_EQ(Amount::Product(Amount::Product(price, Amount::Value("3")), rate).Image(), " 6.30");
  EXPECT_EQ(Amount::Product(Amount::Value("-0.99"), rate).Image(), "-0.19");  // -0.198
  // 1/3 is 33.3 smalls and gives 33; -2/3 is -66.7 and gives -66, again toward zero.
  EXPECT_EQ(Amount::Quotient(Amount::Value("1"), Amount::Value("3")).Image(), " 0.33");
  EXPECT_EQ(Amount::Quotient(Amount::Value("-2"), Amount::Value("3")).Image(), "-0.66");
  EXPECT_THROW(Amount::Quotient(price, Amount::Value("0")), platform::Constraint_Error);
  EXPECT_THROW(Amount::Quotient(Amount::Value("999999"), Amount::Value("0.01")),
               platform::Constraint_Error);
  // 0.29 typed into a 1/128 type is 37/128 = 0.2890625, shown and converted as 0.28.
  Money m = Money::Value("0.29");
  EXPECT_EQ(m.Image(), " 0.28");
  // 37 * 100 / 128 is 28.9, so the conversion gives 28: the hundredth lost on reading does not
  // come back.
  EXPECT_EQ(m.Convert<Amount>().Count(), 28);
  EXPECT_EQ(Amount::Value("-1.01").Convert<Money>().Count(), -129);
}

}  // namespace
