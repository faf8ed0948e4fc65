/*
 * Checks, mostly at the level of type traits, that the root types serve only as bases: they are
 * abstract and refuse copying, yet an empty class derived from them can be default constructed.
 * The last test builds such an object and looks at its kit.
 */
#include "lib/tovan/tovan-abstracts.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "lib/tovan/tovan.hpp"

namespace {

using Tovan::Abstracts::ABSTRACT_TYPE;
using Tovan::Abstracts::INTERFACE_TAGGED_RECORD_TYPE;

struct Derived_Abstract final : ABSTRACT_TYPE {};
struct Derived_Interface final : Tovan::TOVAN_INTERFACE_TYPE {};

TEST(TovanAbstracts, AbstractRootsOnlyThroughDerivedClasses) {
  EXPECT_TRUE(std::is_abstract_v<ABSTRACT_TYPE>);
  EXPECT_TRUE(std::is_abstract_v<Tovan::TOVAN_INTERFACE_TYPE>);
  EXPECT_FALSE(std::is_abstract_v<INTERFACE_TAGGED_RECORD_TYPE>);
  EXPECT_TRUE(std::is_default_constructible_v<Derived_Abstract>);
  EXPECT_TRUE(std::is_default_constructible_v<Derived_Interface>);

  EXPECT_FALSE(std::is_copy_constructible_v<ABSTRACT_TYPE>);
  EXPECT_FALSE(std::is_copy_assignable_v<INTERFACE_TAGGED_RECORD_TYPE>);
  EXPECT_FALSE(std::is_copy_constructible_v<Tovan::TOVAN_INTERFACE_TYPE>);
  EXPECT_FALSE(std::is_copy_assignable_v<Tovan::TOVAN_INTERFACE_TYPE>);
}

TEST(TovanAbstracts, NewInterfaceHasAnEmptyKit) {
  Derived_Interface interface;
  for (const auto& slot : interface.Parameters.Kit.Slots) EXPECT_EQ(slot, nullptr);
  // One slot for each Parameter_Enum value, positions 0 to 28, empty until a kit is assigned.
  EXPECT_EQ(interface.Parameters.Kit.Slots.size(), 29u);
}

}  // namespace
