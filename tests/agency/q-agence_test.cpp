/*
 * Checks a newly built agency record before anything runs on it: its scalar defaults, the console
 * name derived from the object's name, and tables that already have their full size but hold only
 * zeros.
 */
#include "agency/q-agence.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include "agency/agency_fixture.hpp"

namespace {

TEST(Agence_Record, StartsEmptyWithItsDefaults) {
  Q::Agence::AGENCE_RECORD app;
  EXPECT_EQ(app.Term_Lines, 67);
  EXPECT_EQ(app.Term_Columns, 240);
  EXPECT_EQ(app.Mode, Q::Mode_Enum::AUTH);
  EXPECT_EQ(app.Current_Agent, nullptr);
  EXPECT_EQ(app.Samples_File, L"samples_set.txt");
  EXPECT_EQ(app.console.Name(), "app.console");

  // No session counts before one is opened.
  Q::Logs::Statistic(app.Sessions, app.Log_Table);
  for (const auto& record : app.Log_Table.Items) EXPECT_EQ(record.Seconds, 0.0L);

  // The sizes are asserted, not just expected, so a wrong dimension ends the test before the
  // element loops run.
  ASSERT_EQ(Q::Agence::Net_Dimension(), 800);
  ASSERT_EQ(app.Sample_Table.size(), 144u);
  ASSERT_EQ(app.Training_Set.size(), 2u);
  for (const auto* rows : {&app.Sample_Table, &app.Training_Set})
    for (const auto& row : *rows) {
      ASSERT_EQ(row.Input.size(), 800u);
      ASSERT_EQ(row.Output.size(), 800u);
      for (long double v : row.Input) ASSERT_EQ(v, 0.0L);
      for (long double v : row.Output) ASSERT_EQ(v, 0.0L);
    }
  EXPECT_EQ(app.Input_Vector.size(), 800u);
}

TEST(Agence_Record, AnotherObjectNamesItsConsoleAfterItself) {
  // Without an argument the prefix is "app"; a given name replaces it.
  Q::Agence::AGENCE_RECORD other("main_agence");
  EXPECT_EQ(other.console.Name(), "main_agence.console");
}

}  // namespace
