/*
 * Checks sets of shared wide strings, whose slots count from 1 and whose size is fixed when they
 * are built, and the names and positions of the library's enumerations.
 */
#include "lib/ix/ix-strings.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace {

using Ix::Strings::WIDE_STRING_SET;

TEST(IxStrings, SetFreeReleasesEverySlot) {
  WIDE_STRING_SET set(3);
  set.Lines(1) = std::make_shared<std::wstring>(L"a");
  set.Lines(3) = std::make_shared<std::wstring>(L"beyond the count");
  set.Count = 1;
  // A weak pointer watches the string without keeping it alive. Slot 3 lies beyond Count, so
  // freeing only the counted slots would leave it behind.
  std::weak_ptr<std::wstring> beyond = set.Lines(3);
  Ix::Strings::Set_Free(set);
  EXPECT_EQ(set.Count, 0u);
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(set.Lines(i), nullptr);
  EXPECT_TRUE(beyond.expired());
}

// Assignment copies the handles, not the strings. A target of another size throws and keeps its
// own count and size.
TEST(IxStrings, AssignmentOnlyBetweenSetsOfOneSize) {
  WIDE_STRING_SET source(2), same(2), other(3);
  source.Lines(1) = std::make_shared<std::wstring>(L"x");
  source.Count = 1;
  same = source;
  EXPECT_EQ(same.Count, 1u);
  EXPECT_EQ(same.Lines(1), source.Lines(1));  // handles shared
  EXPECT_THROW(other = source, platform::Constraint_Error);
  EXPECT_EQ(other.Count, 0u);
  EXPECT_EQ(other.Size(), 3u);
}

TEST(IxStrings, EnumerationsOfTheLibrary) {
  using namespace Ix::Strings;
  // With 15 literals and HANDER_MODE at 14, that mode must be the last.
  EXPECT_EQ(platform::Count<Mode_Enum>(), 15u);
  EXPECT_EQ(platform::Pos(Mode_Enum::HANDER_MODE), 14);
  EXPECT_EQ(platform::Image(Working_Mode_Enum::EDIT_MODE), platform::Image(Mode_Enum::EDIT_MODE));
  EXPECT_EQ(platform::Pos(Working_Mode_Enum::EDIT_MODE), 0);
  EXPECT_EQ(platform::Value<System_Enum>("ms_windows"), System_Enum::MS_WINDOWS);
  EXPECT_EQ(platform::Image(Source_Enum::WEB), "WEB");
}

}  // namespace
