/*
 * Checks the parameter kit, a table that gives the record belonging to a flag. Initial() builds a
 * full table with records of its own, whereas copying a kit shares the records, so a change
 * through one copy shows in the other. Assigning one record to another replaces its whole content,
 * provided both have the same shape.
 */
#include "lib/q/q-parameters.hpp"

#include <gtest/gtest.h>

#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace {

using Q::Flag_Enum;
using Q::Parameters::PARAMETER_KIT;

TEST(Q_Parameters, AKitHas35RowsIndexedByTheirFlag) {
  auto kit = PARAMETER_KIT::Initial();
  EXPECT_FALSE(kit[Flag_Enum::NONE]);
  int rows = 0, with_value = 0;
  for (int p = 1; p < 36; ++p) {
    auto flag = platform::Val<Flag_Enum>(p);
    const auto& record = kit[flag];
    // Stops the test at an empty row, since the checks below dereference the record.
    ASSERT_TRUE(record) << p;
    ++rows;
    EXPECT_EQ(record->Flag, flag);
    EXPECT_EQ(record->Number, 0);
    EXPECT_FALSE(record->Given);
    EXPECT_FALSE(record->Value);
    EXPECT_EQ(record->Switch.size(), 1u);
    EXPECT_FALSE(record->Description.empty());
    // A type name is present exactly when the parameter takes a value.
    EXPECT_EQ(record->Type_Name.empty(), !record->Has_Value);
    if (record->Has_Value) ++with_value;
  }
  EXPECT_EQ(rows, 35);
  EXPECT_EQ(with_value, 28);
  // Letters serve several rows; only the readers' own table ties a letter to one.
  EXPECT_EQ(kit[Flag_Enum::INPUT_TEXT]->Switch, L"i");
  EXPECT_EQ(kit[Flag_Enum::INITIALIZE]->Switch, L"i");
}

TEST(Q_Parameters, KitsAreSeparateButCopiesShareRecords) {
  auto first = PARAMETER_KIT::Initial();
  auto second = PARAMETER_KIT::Initial();
  PARAMETER_KIT copy = first;
  first[Flag_Enum::STYLE]->Given = true;
  first[Flag_Enum::STYLE]->Value = L"WHITE_AND_WHITE";
  EXPECT_FALSE(second[Flag_Enum::STYLE]->Given);
  EXPECT_TRUE(copy[Flag_Enum::STYLE]->Given);
  // A kit made without Initial() has no records, so its rows must be tested before use.
  EXPECT_FALSE(PARAMETER_KIT()[Flag_Enum::STYLE]);
}

TEST(Q_Parameters, WholeRecordAssignmentNeedsTheSameShape) {
  auto kit = PARAMETER_KIT::Initial();
  auto& geometry = *kit[Flag_Enum::GEOMETRY];
  auto& style = *kit[Flag_Enum::STYLE];
  style.Given = true;
  style.Value = L"BLACK_AND_WHITE";
  geometry = style;
  // The flag is copied too: the record in the GEOMETRY row now calls itself STYLE.
  EXPECT_EQ(geometry.Flag, Flag_Enum::STYLE);
  EXPECT_EQ(geometry.Value, L"BLACK_AND_WHITE");

  auto& help = *kit[Flag_Enum::HELP];
  // STYLE takes a value and HELP does not, so the shapes differ. The refusal comes before any
  // field is changed.
  EXPECT_THROW(help = style, platform::Constraint_Error);
  EXPECT_EQ(help.Flag, Flag_Enum::HELP);
}

}  // namespace
