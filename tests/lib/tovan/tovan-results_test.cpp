/*
 * Pins down the defaults of new result objects and the ownership rules of their line lists.
 * Results hold their texts and lists through shared pointers, so a copy first shares them, and an
 * append then separates the list of the copy from that of the original.
 */
#include "lib/tovan/tovan-results.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace {

using namespace Tovan::Results;

TEST(TovanResults, NewResultsHoldTheirDefaults) {
  SPAWN_RESULT_TYPE spawn;
  EXPECT_FALSE(spawn.Success);  // the Tovan spawn result starts unsuccessful
  EXPECT_EQ(spawn.Error_Code, 0);
  EXPECT_FALSE(spawn.Errors_To_Output);
  EXPECT_TRUE(spawn.Command.empty());
  EXPECT_TRUE(spawn.Output_File.empty());
  EXPECT_EQ(spawn.Arguments, nullptr);
  EXPECT_EQ(spawn.Lines, nullptr);
  EXPECT_EQ(spawn.Pid, -1);

  SEARCH_RESULT_TYPE search;
  ASSERT_NE(search.Target, nullptr);
  EXPECT_TRUE(search.Target->empty());
  EXPECT_EQ(search.Request, nullptr);
  EXPECT_EQ(search.Location, nullptr);
  EXPECT_EQ(search.Lines, nullptr);

  // Each new search result has a target text of its own.
  SEARCH_RESULT_TYPE other;
  EXPECT_NE(search.Target, other.Target);
}

TEST(TovanResults, AppendLineGrowsANewListInOrder) {
  SEARCH_RESULT_TYPE result;
  // The list has to exist before the first append: Append_Line does not create one, as the last
  // test shows.
  result.Lines = std::make_shared<WIDE_LINES>();
  Append_Line(result, L"first");
  ASSERT_EQ(result.Lines->size(), 1u);
  // The pointer overload adds to the same list as the reference one, and a repeated line is kept.
  Append_Line(&result, L"second");
  Append_Line(result, L"first");
  EXPECT_EQ(*result.Lines, (WIDE_LINES{L"first", L"second", L"first"}));
}

TEST(TovanResults, CopiesShareTheListUntilOneAppends) {
  SEARCH_RESULT_TYPE original;
  original.Lines = std::make_shared<WIDE_LINES>(WIDE_LINES{L"a"});
  original.Request = std::make_shared<std::string>("host/path");
  SEARCH_RESULT_TYPE copy = original;
  EXPECT_EQ(copy.Lines, original.Lines);
  EXPECT_EQ(copy.Target, original.Target);
  EXPECT_EQ(copy.Request, original.Request);

  // Appending to a shared list gives this result a list of its own, {a, b}, and leaves the
  // original at {a}.
  Append_Line(copy, L"b");
  EXPECT_NE(copy.Lines, original.Lines);
  EXPECT_EQ(*original.Lines, (WIDE_LINES{L"a"}));
  EXPECT_EQ(*copy.Lines, (WIDE_LINES{L"a", L"b"}));

  // Released by one, the list lives on in the other.
  auto kept = copy.Lines;
  // Release only drops this result's hold on the list; kept still owns it.
  Release_Lines(copy);
  EXPECT_EQ(copy.Lines, nullptr);
  EXPECT_EQ(*kept, (WIDE_LINES{L"a", L"b"}));
}

TEST(TovanResults, AppendLineWithoutAListOrResultFailsAndChangesNothing) {
  SPAWN_RESULT_TYPE result;
  EXPECT_THROW(Append_Line(result, L"x"), platform::Constraint_Error);
  EXPECT_EQ(result.Lines, nullptr);
  // The cast gives the null pointer a type, so that the pointer overload is chosen.
  EXPECT_THROW(Append_Line(static_cast<WIDE_RESULT_TYPE*>(nullptr), L"x"),
               platform::Constraint_Error);
}

}  // namespace
