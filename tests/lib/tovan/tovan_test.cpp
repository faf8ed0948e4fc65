/*
 * Checks the two start-up kits, which map each parameter flag to a row with its switch letter,
 * description and, for some, a typed value. The tests walk the flags by position, compare the rows
 * with expected ones and make sure that the kits share no row. The last test fixes the sizes,
 * order and text images of the enumerations the kits and commands rely on.
 */
#include "lib/tovan/tovan.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/errors.hpp"

namespace {

using Tovan::Parameter_Enum;
using Tovan::Parameters_Array;

TEST(TovanKits, BothStartupKitsAreFullAndKeyedByFlag) {
  for (const Parameters_Array* kit : {&Tovan::First_Startup_Kit(), &Tovan::Second_Startup_Kit()}) {
    // Position 0 stands for no parameter and has no row, which is why the loops over the rows
    // start at 1.
    EXPECT_EQ((*kit)[Parameter_Enum::NUL_PARAMETER], nullptr);
    for (int p = 1; p < 29; ++p) {
      auto flag = platform::Val<Parameter_Enum>(p);
      const auto& row = (*kit)[flag];
      ASSERT_NE(row, nullptr) << platform::Image(flag);
      EXPECT_EQ(row->Flag, flag);
      EXPECT_EQ(row->Number, 0);
      EXPECT_FALSE(row->Given);
      ASSERT_NE(row->Switch, nullptr);
      EXPECT_EQ(row->Switch->size(), 1u);
      ASSERT_NE(row->Description, nullptr);
      // A row with a value part has a type name from the start, while the value itself stays null
      // until one is given.
      if (row->Has_Value()) {
        EXPECT_EQ(row->Value(), nullptr);
        ASSERT_NE(row->Type_Name(), nullptr);
        EXPECT_TRUE(std::set<std::wstring>({L"Wide_String", L"Positive", L"Real", L"Duration"})
                        .count(*row->Type_Name()))
            << platform::Image(flag);
      }
    }
  }
}

TEST(TovanKits, LettersAreDistinctAndOnlyTheFlagsLackAValue) {
  const auto& kit = Tovan::First_Startup_Kit();
  std::set<std::wstring> letters, without_value;
  for (int p = 1; p < 29; ++p) {
    const auto& row = kit[platform::Val<Parameter_Enum>(p)];
    letters.insert(*row->Switch);
    if (!row->Has_Value()) {
      without_value.insert(*row->Switch);
      // Asking a row without a value part for its type or value throws; it does not answer null.
      EXPECT_THROW(row->Type_Name(), platform::Constraint_Error);
      EXPECT_THROW(row->Value(), platform::Constraint_Error);
    }
  }
  EXPECT_EQ(letters.size(), 28u);  // "r" and "R" and the like are different rows
  // Eleven of the 28 rows are plain flags, so the other 17 take a value.
  EXPECT_EQ(without_value, (std::set<std::wstring>{L"h", L"q", L"x", L"v", L"o", L"w", L"W", L"n",
                                                   L"N", L"P", L"p"}));

  struct Case {
    Parameter_Enum flag;
    const wchar_t* letter;
    const wchar_t* type_name;
    const wchar_t* description;
  };
  const Case cases[] = {
      {Parameter_Enum::CONFIG_FILENAME, L"F", L"Wide_String", L"Configuration filename"},
      {Parameter_Enum::L2_CONVERGED, L"C", L"Real", L"converged for L2"},
      {Parameter_Enum::DELAY_FOR_RESPONSE, L"d", L"Duration", L"delay for response"},
      {Parameter_Enum::LINUX_GEOMETRY, L"w", nullptr, L"running under textual 160x64 mode"},
  };
  for (const Case& c : cases) {
    const auto& row = kit[c.flag];
    EXPECT_EQ(*row->Switch, c.letter);
    EXPECT_EQ(*row->Description, c.description);
    if (c.type_name) EXPECT_EQ(*row->Type_Name(), c.type_name);
    else EXPECT_FALSE(row->Has_Value());
  }
}

TEST(TovanKits, TheTwoKitsShareNoObject) {
  const auto& first = Tovan::First_Startup_Kit();
  const auto& second = Tovan::Second_Startup_Kit();
  for (int p = 1; p < 29; ++p) {
    auto flag = platform::Val<Parameter_Enum>(p);
    // Compares the pointers, not the contents: equal rows must still be separate objects.
    EXPECT_NE(first[flag], second[flag]);
  }
  // A change through one kit is not seen by the other.
  auto user = first[Parameter_Enum::USERNAME];
  user->Given = true;
  user->Value() = std::make_shared<std::wstring>(L"bob");
  EXPECT_FALSE(second[Parameter_Enum::USERNAME]->Given);
  EXPECT_EQ(second[Parameter_Enum::USERNAME]->Value(), nullptr);
  // The kit is handed out by reference and other tests expect its rows unset, so the change is
  // undone.
  user->Given = false;
  user->Value() = nullptr;
}

TEST(TovanKits, EnumerationsKeepTheirOrderAndImages) {
  EXPECT_EQ(platform::Count<Parameter_Enum>(), 29u);
  EXPECT_EQ(platform::Image(Parameter_Enum::INPUT_TEXT), "INPUT_TEXT");
  EXPECT_EQ(platform::Pos(Parameter_Enum::INPUT_TEXT), 28);
  EXPECT_EQ(platform::Count<Tovan::Item_Enum>(), 23u);
  // Positions count from 0, so the last of 23 items is at 22.
  EXPECT_EQ(platform::Pos(Tovan::Item_Enum::QUIT), 22);
  EXPECT_EQ(platform::Count<Tovan::Os_Command_Enum>(), 5u);
  // Reading a value from text ignores blanks around it and the case of its letters.
  EXPECT_EQ(platform::Value<Tovan::Os_Command_Enum>(" mkdir "), Tovan::Os_Command_Enum::MKDIR);
}

}  // namespace
