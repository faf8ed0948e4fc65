/*
 * Pins down the records that hold the results of searches and spawned commands: their defaults,
 * the fields tied to their kind and their list of lines. The kind is set at construction and
 * decides which group of fields can be read; asking for another group throws. The list hangs on a
 * shared pointer that starts empty and must be set before a line can be appended.
 */
#include "lib/q/q-tools-results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Q::Tools::Results;

TEST(Q_Tools_Results, NewRecordsTakeTheirDefaults) {
  SEARCH_RESULT_RECORD search;
  EXPECT_EQ(search.Kind(), result_enum::SEARCH);
  ASSERT_TRUE(search.Search().Target);
  EXPECT_EQ(search.Search().Target->size(), 0u);
  EXPECT_FALSE(search.Search().Request);
  EXPECT_FALSE(search.Search().Location);
  EXPECT_FALSE(search.Lines);

  SPAWN_RESULT_RECORD spawn;
  const Spawn_Fields& f = spawn.Spawn();
  EXPECT_EQ(f.Pid, -1);
  EXPECT_TRUE(f.Command.empty() && f.Output_File.empty());
  EXPECT_FALSE(f.Arguments);
  EXPECT_FALSE(f.Success || f.Errors_To_Output);
  EXPECT_EQ(f.Error_Code, 0);
  EXPECT_EQ(spawn.Number, 0);
  EXPECT_FALSE(spawn.Flag);

  // Only the kind's own fields exist.
  EXPECT_THROW(spawn.Search(), platform::Constraint_Error);
  EXPECT_THROW(FILE_RESULT_RECORD().Spawn(), platform::Constraint_Error);
  EXPECT_EQ(RESULT_RECORD(result_enum::SPAWN).Spawn().Pid, -1);
}

TEST(Q_Tools_Results, AppendLineGrowsANewList) {
  SPAWN_RESULT_RECORD r;
  EXPECT_THROW(Append_Line(r, "x"), platform::Constraint_Error);
  EXPECT_FALSE(r.Lines);

  r.Lines = std::make_shared<WIDE_LINES>();
  for (const char* p : {"./b", "./a", "./b"}) Append_Line(r, p);
  EXPECT_EQ(*r.Lines, (WIDE_LINES{L"./b", L"./a", L"./b"}));  // appended order, doubles kept

  Append_Line(r, "caf\xE9\xFF");
  // Each 8-bit character becomes the wide character of the same number, so E9 turns into U+00E9;
  // the bytes are not read as UTF-8.
  EXPECT_EQ(r.Lines->back(), std::wstring(L"caf\u00E9\u00FF"));

  // A copy shares the list it had; a later append gives only the appender a new one.
  SPAWN_RESULT_RECORD copy = r;
  EXPECT_EQ(copy.Lines, r.Lines);
  Append_Line(copy, "more");
  EXPECT_EQ(copy.Lines->size(), 5u);
  EXPECT_EQ(r.Lines->size(), 4u);

  // This lets go of r's list alone; the copy has owned a separate one since its append.
  Release_Lines(r);
  EXPECT_FALSE(r.Lines);
  EXPECT_EQ(copy.Lines->size(), 5u);
}

TEST(Q_Tools_Results, KindNeverChanges) {
  RESULT_RECORD search(result_enum::SEARCH);
  RESULT_RECORD spawn(result_enum::SPAWN);
  spawn.Number = 7;
  // The kinds are compared before the common fields are copied, so Number stays 0 instead of
  // becoming 7.
  EXPECT_THROW(search = spawn, platform::Constraint_Error);
  EXPECT_EQ(search.Kind(), result_enum::SEARCH);
  EXPECT_EQ(search.Number, 0);

  RESULT_RECORD other(result_enum::SPAWN);
  other = spawn;
  EXPECT_EQ(other.Number, 7);
}

}  // namespace
