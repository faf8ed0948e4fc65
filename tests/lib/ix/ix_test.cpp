/*
 * Checks the general helpers: bit lengths, version texts, record defaults, the sorting of shared
 * records by span, the table of default records and the enumerations. The sorting tests build
 * their records with With_Span.
 */
#include "lib/ix/ix.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Zero counts as one digit and negative numbers as none. 1023 is ten ones in binary, and 1024
// needs an eleventh digit.
TEST(Ix, BitLengthCountsBinaryDigits) {
  struct Case {
    std::int32_t x;
    int digits;
  };
  const Case cases[] = {
      {std::numeric_limits<std::int32_t>::min(), 0},
      {-1, 0},
      {0, 1},
      {1, 1},
      {2, 2},
      {3, 2},
      {1023, 10},
      {1024, 11},
      {std::numeric_limits<std::int32_t>::max(), 31},
  };
  for (const Case& c : cases) EXPECT_EQ(Ix::Bit_Length(c.x), c.digits) << c.x;
}

// The release mark follows the last number directly. The default is version 0.0.0 with mark r, and
// 4294967295 shows that the parts are unsigned 32-bit values.
TEST(Ix, VersionImage) {
  struct Case {
    Ix::VERSION_RECORD version;
    const char* image;
  };
  const Case cases[] = {
      {Ix::VERSION_RECORD(), "0.0.0r"},
      {Ix::VERSION_RECORD(1, 2, 3, Ix::Release_Mark::a), "1.2.3a"},
      {Ix::VERSION_RECORD(10, 0, 7, Ix::Release_Mark::b), "10.0.7b"},
      {Ix::VERSION_RECORD(4294967295u, 0, 0, Ix::Release_Mark::r), "4294967295.0.0r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ix::Image(c.version), c.image);
}

// An unset date has the least possible duration in Seconds, not zero, so it differs from midnight.
TEST(Ix, RecordDefaults) {
  Ix::DATE_RECORD date;
  EXPECT_EQ(date.Year, 0);
  EXPECT_EQ(date.Seconds.count(), std::numeric_limits<std::int64_t>::min());
  Ix::RANKED_CLASS ranked;
  EXPECT_EQ(ranked.Code, 0);
  EXPECT_EQ(ranked.Ranked_Date.Seconds, platform::Duration::min());
  EXPECT_EQ(ranked.Ranked_Clock.Hours, 0u);
  EXPECT_FALSE(ranked.Flag_4);
  EXPECT_EQ(ranked.Weight_3, 0.0f);
}

// Makes a record whose span is second minus first: 1 and 4 give 3. The number plays no part in the
// order and only identifies the record afterwards.
Ix::Ranked_Access With_Span(float first, float second, std::int32_t number) {
  auto r = std::make_shared<Ix::RANKED_CLASS>();
  r->First_Value = first;
  r->Second_Value = second;
  r->Number = number;
  return r;
}

TEST(Ix, SortRankedIsStableBySpan) {
  // Spans 3, 1, 2, 1; numbers tell the objects apart.
  std::vector<Ix::Ranked_Access> table = {With_Span(1, 4, 1), With_Span(5, 6, 2),
                                          With_Span(-1, 1, 3), With_Span(0, 1, 4)};
  // Records 2 and 4 both have span 1 and must keep their order, ahead of record 3 with span 2 and
  // record 1 with span 3.
  Ix::Sort_Ranked(table);
  std::vector<std::int32_t> order;
  for (const auto& r : table) order.push_back(r->Number);
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 4, 3, 1}));

  std::vector<Ix::Ranked_Access> empty;
  EXPECT_NO_THROW(Ix::Sort_Ranked(empty));
}

TEST(Ix, SortRankedWithAMissingObjectFailsUntouched) {
  std::vector<Ix::Ranked_Access> table = {With_Span(0, 3, 1), nullptr, With_Span(0, 1, 3)};
  // Copies the handles, so the comparison below shows that the same objects are still in the same
  // places after the throw.
  auto before = table;
  EXPECT_THROW(Ix::Sort_Ranked(table), platform::Constraint_Error);
  EXPECT_EQ(table, before);
}

TEST(Ix, RankedTableHoldsSeventeenDistinctDefaults) {
  const auto& table = Ix::Ranked_Table();
  ASSERT_EQ(table.size(), 17u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    ASSERT_NE(table[i], nullptr);
    EXPECT_EQ(Ix::Span(*table[i]), 0.0f);
    // Compares with the earlier entries, so one shared default object in two slots would fail.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(table[i], table[j]);
  }
  // A second call must return the same table, not a new one.
  EXPECT_EQ(&Ix::Ranked_Table(), &table);
}

TEST(Ix, EnumerationsAndErrors) {
  EXPECT_EQ(platform::Image(Ix::Tag_Enum::SAVED_AC), "SAVED_AC");
  EXPECT_EQ(platform::Count<Ix::Tag_Enum>(), 18u);
  EXPECT_EQ(platform::Value<Ix::Os_Enum>("uncknow"), Ix::Os_Enum::UNCKNOW);
  EXPECT_EQ(platform::Pos(Ix::Command_Enum::READ), 4);
  EXPECT_EQ(platform::Count<Ix::Player_Enum>(), 3u);
  EXPECT_STREQ(Ix::IMPLEMENTATION_LIMITE().Full_Name(), "IX.IMPLEMENTATION_LIMITE");
  EXPECT_STREQ(Ix::SPECIFICATION_ERROR().Full_Name(), "IX.SPECIFICATION_ERROR");
}

}  // namespace
