/*
 * Exercises a fixed-capacity set of wide lines that fills from slot 1 upwards and, once full,
 * gives up its oldest line for a new one. The tests add lines, read them back by position and look
 * at the shared pointers in the slots to see when a text is released or shared. They also pin the
 * limits: zero capacity, the largest count, positions outside the set and assignment between sets
 * of different sizes.
 */
#include "lib/q/q-strings.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.hpp"

namespace {

using Q::Strings::WIDE_STRING_SET;

std::vector<std::wstring> Lines_Of(const WIDE_STRING_SET& set) {
  std::vector<std::wstring> lines;
  for (std::size_t i = 1; i <= set.Count; ++i) lines.push_back(set.Line(i));
  return lines;
}

TEST(Q_Strings, AFullSetDropsItsOldestLine) {
  WIDE_STRING_SET set(3);
  std::vector<std::size_t> counts;
  counts.push_back(set.Add_Line(L"A"));
  // The weak pointer watches the first text without owning it, so it expires once the set lets go.
  // It has to be taken while "A" is still in slot 1.
  std::weak_ptr<std::wstring> a = set.Lines(1);
  counts.push_back(set.Add_Line(L"B"));
  counts.push_back(set.Add_Line(L"C"));
  counts.push_back(set.Add_Line(L"D"));
  // Add_Line returns the count after the addition; the fourth line finds all three slots taken, so
  // the count stays at 3.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 3}));
  EXPECT_EQ(set.Count, 3u);
  EXPECT_EQ(Lines_Of(set), (std::vector<std::wstring>{L"B", L"C", L"D"}));
  EXPECT_TRUE(a.expired()) << "the dropped line is released";

  WIDE_STRING_SET one(1);
  EXPECT_EQ(one.Add_Line(L"first"), 1u);
  EXPECT_EQ(one.Add_Line(L""), 1u);  // an empty line counts as a line
  EXPECT_EQ(Lines_Of(one), (std::vector<std::wstring>{L""}));
}

TEST(Q_Strings, TheSetKeepsItsOwnCopy) {
  WIDE_STRING_SET set(2);
  std::wstring line = L"caf\u00e9 \u20ac";
  set.Add_Line(line);
  line = L"changed";
  EXPECT_EQ(set.Line(1), L"caf\u00e9 \u20ac");
}

TEST(Q_Strings, SetFreeEmptiesEverySlot) {
  WIDE_STRING_SET set(4);
  set.Add_Line(L"one");
  set.Add_Line(L"two");
  // A slot beyond the count is released too.
  set.Lines(4) = std::make_shared<std::wstring>(L"stray");
  set.Set_Free();
  EXPECT_EQ(set.Count, 0u);
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_FALSE(set.Lines(i)) << i;
  // An emptied set fills from slot 1 again.
  EXPECT_EQ(set.Add_Line(L"again"), 1u);
  EXPECT_EQ(set.Line(1), L"again");
}

TEST(Q_Strings, RefusedAdditionsLeaveTheSetAsItWas) {
  WIDE_STRING_SET empty(0);
  EXPECT_THROW(empty.Add_Line(L"x"), platform::Constraint_Error);
  EXPECT_EQ(empty.Count, 0u);

  // The count never passes its bound, whatever the capacity.
  const std::size_t max = Q::Strings::Count_Max;
  // With one slot more than Count_Max the set still has room when the count reaches its bound, so
  // the next addition throws instead of dropping the oldest line.
  WIDE_STRING_SET big(max + 1);
  for (std::size_t i = 0; i < max; ++i) big.Add_Line(L"");
  EXPECT_EQ(big.Count, max);
  EXPECT_THROW(big.Add_Line(L"over"), platform::Constraint_Error);
  EXPECT_EQ(big.Count, max);
  EXPECT_FALSE(big.Lines(max + 1));
}

TEST(Q_Strings, AssignmentNeedsEqualSizesAndSharesTheTexts) {
  WIDE_STRING_SET a(2), b(2), c(3);
  a.Add_Line(L"x");
  b = a;
  EXPECT_EQ(b.Count, 1u);
  // The pointers are equal: assignment shares the texts rather than copying them.
  EXPECT_EQ(b.Lines(1), a.Lines(1));

  c.Add_Line(L"keep");
  // Capacities 2 and 3 differ, and the refusal comes before c loses its line.
  EXPECT_THROW(c = a, platform::Constraint_Error);
  EXPECT_EQ(Lines_Of(c), (std::vector<std::wstring>{L"keep"}));

  // Releasing one set leaves the other's lines readable.
  a.Set_Free();
  EXPECT_EQ(b.Line(1), L"x");
}

TEST(Q_Strings, LinesCountFromOne) {
  WIDE_STRING_SET set(2);
  EXPECT_THROW(set.Lines(0), platform::Constraint_Error);
  EXPECT_THROW(set.Lines(3), platform::Constraint_Error);
  // Position 1 is within the capacity but holds no text, so Line throws where Lines would return
  // an empty pointer.
  EXPECT_THROW(set.Line(1), platform::Constraint_Error);  // absent
}

}  // namespace
