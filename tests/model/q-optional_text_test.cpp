/*
 * Drives Optional_Text and a std::optional<std::wstring> through the same steps and requires equal
 * answers after each one, then checks on its own that copies are independent, that a move carries
 * the text over and that equality compares contents.
 */
#include "model/q-optional_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Q::Optional_Text;
using Reference = std::optional<std::wstring>;

// The compact text must read as std::optional<std::wstring> does after the same steps.
TEST(Optional_Text, FollowsOptionalThroughAssignmentsCopiesAndComparisons) {
  Optional_Text text;
  Reference reference;
  // An ASSERT failure in here leaves only the lambda, so the later steps still run; the trace
  // names the step that differed.
  auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(text.has_value(), reference.has_value());
    EXPECT_EQ(text.value_or(L"-"), reference.value_or(L"-"));
    EXPECT_TRUE(text == reference);
    EXPECT_EQ(text == std::nullopt, reference == std::nullopt);
  };
  same("empty");
  text = L"Dentist";
  reference = L"Dentist";
  same("assigned");
  text = std::wstring(L"Paris, 5 rue des Écoles");
  reference = std::wstring(L"Paris, 5 rue des Écoles");
  same("reassigned");
  text->append(L"!");
  reference->append(L"!");
  same("changed in place");
  text = std::nullopt;
  reference = std::nullopt;
  same("cleared");
  // Forwards a count and a character to the string constructor, giving "xxx".
  text.emplace(3, L'x');
  reference.emplace(3, L'x');
  same("emplaced");
  text.reset();
  reference.reset();
  same("reset");
  EXPECT_THROW((void)text.value(), std::bad_optional_access);
}

TEST(Optional_Text, CopiesAreDeepAndEqualityLooksAtTheText) {
  Optional_Text a = L"note";
  Optional_Text b = a;
  *b += L"s";
  // b was copied before the append, so it holds "notes" while a keeps "note".
  EXPECT_EQ(*a, L"note");
  EXPECT_FALSE(a == b);
  a = b;
  EXPECT_TRUE(a == b);
  *a = L"other";
  EXPECT_EQ(*b, L"notes");
  const Optional_Text& itself = a;
  a = itself;  // self-assignment keeps the text
  EXPECT_EQ(*a, L"other");
  // Holding no text differs from holding an empty one.
  EXPECT_FALSE(Optional_Text() == Optional_Text(L""));
  EXPECT_TRUE(Optional_Text(L"") == std::wstring());
  EXPECT_FALSE(Optional_Text() == std::wstring());
  EXPECT_TRUE(Optional_Text(Reference(L"x")) == Reference(L"x"));
  EXPECT_TRUE(Optional_Text(Reference()) == Reference());
  Optional_Text moved = std::move(b);
  EXPECT_EQ(*moved, L"notes");
}

}  // namespace
