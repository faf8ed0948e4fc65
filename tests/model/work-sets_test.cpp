/*
 * Exercises the building of a set of objects from one source object. Default_Object_Set is
 * expected to give one object per position from 1 to Set_Size, with a copy of the source at the
 * position of its own kind and default objects elsewhere. Copy_Object, tested directly further
 * down, gives a copy with its own vectors, while the texts and vector elements inside are shared
 * handles. The order of kinds is written out here as a table, so a reordering in the library shows
 * up as a failure.
 */
#include "model/work-sets.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/errors.hpp"

namespace {

using namespace Work::Classes;
using namespace Work::Sets;

Text_Access Text_Of(const std::string& text) { return std::make_shared<const std::string>(text); }

// The array counts from 0 while sets count from 1, so position p is found at index p - 1.
const Object_Kind Canonical[Set_Size] = {
    Object_Kind::UNIVERSE, Object_Kind::PROFILE,      Object_Kind::MACHINE,
    Object_Kind::COMPONENT, Object_Kind::JOB,         Object_Kind::HOUSE,
    Object_Kind::CONTENT,  Object_Kind::CONTACT,      Object_Kind::ACCOUNT,
    Object_Kind::ACTIVITY, Object_Kind::ACCOUNT_LINE, Object_Kind::COMPTA_LINE,
    Object_Kind::EVENT,    Object_Kind::PLANNING,     Object_Kind::CAR,
    Object_Kind::NOTE};

// Gives the position counted from 1, or 0 for a kind that is not in the table. NOTE sits at index
// 15 and so gives 16.
int Position_Of(Object_Kind kind) {
  for (int p = 1; p <= Set_Size; ++p)
    if (Canonical[p - 1] == kind) return p;
  return 0;
}

TEST(Work_Sets, EveryKindsSetHoldsItsCopyAtItsPosition) {
  for (int k = 0; k < Kind_Count; ++k) {
    // The loop reaches the kinds through their numeric values, which therefore have to run from 0
    // to Kind_Count - 1 without gaps.
    const auto kind = static_cast<Object_Kind>(k);
    const Object_Access source = New_Object(kind);
    const Object_Set set = Default_Object_Set(source);
    // Addresses are collected, so an object placed at two positions would leave fewer than
    // Set_Size entries.
    std::set<const OBJECT_CLASS*> distinct;
    for (int p = 1; p <= Set_Size; ++p) {
      const Object_Access& object = set.Element(p);
      ASSERT_TRUE(object);
      EXPECT_EQ(object->Kind, Canonical[p - 1]) << "kind " << k << " position " << p;
      // Holds at the source's own position too: the set contains a copy there, not the object
      // passed in.
      EXPECT_NE(object, source);
      distinct.insert(object.get());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Set_Size));
  }
  EXPECT_EQ(Position_Of(Object_Kind::NOTE), 16);
  EXPECT_EQ(Position_Of(Object_Kind::CONTACT), 8);
  EXPECT_EQ(Position_Of(Object_Kind::COMPONENT), 4);
  EXPECT_THROW(Default_Object_Set(NOTE_OBJ::Create()).Element(0), platform::Constraint_Error);
  EXPECT_THROW(Default_Object_Set(NOTE_OBJ::Create()).Element(17), platform::Constraint_Error);
}

TEST(Work_Sets, TheCopyKeepsTheFieldsAndTheOthersAreDefaults) {
  auto universe = UNIVERSE_OBJ::Create();
  // Both values differ from the defaults, so a freshly made universe at position 1 would not pass.
  universe->Data.X = 3.0f;
  universe->Data.Date = platform::UTC_Time_Value("2001-02-03 04:05:06");
  const Object_Set set = Default_Object_Set(universe);
  const auto* copy = dynamic_cast<const UNIVERSE_OBJ*>(set.Element(1).get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Data.X, 3.0f);
  EXPECT_EQ(copy->Data.Date, universe->Data.Date);
  const auto* profile = dynamic_cast<const PROFILE_OBJ*>(set.Element(2).get());
  ASSERT_NE(profile, nullptr);
  EXPECT_FALSE(profile->Data.Text);

  auto note = NOTE_OBJ::Create();
  const Object_Set notes = Default_Object_Set(note);
  const auto* event = dynamic_cast<const EVENT_OBJ*>(notes.Element(13).get());
  ASSERT_NE(event, nullptr);
  EXPECT_GT(event->Data.Date, platform::Time::Clock());
  const auto* content = dynamic_cast<const CONTENT_OBJ*>(notes.Element(7).get());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->Data.Price, 0.0f);
}

TEST(Work_Sets, TwoCallsGiveDistinctSets) {
  auto contact = CONTACT_OBJ::Create();
  const Object_Set first = Default_Object_Set(contact);
  const Object_Set second = Default_Object_Set(contact);
  for (int p = 1; p <= Set_Size; ++p) EXPECT_NE(first.Element(p), second.Element(p)) << p;
}

TEST(Work_Sets, ACopysVectorsGrowApartWhileSharingItsTexts) {
  auto content = CONTENT_OBJ::Create();
  content->Name = Text_Of("name");
  content->Data.Text = Text_Of("Books");
  content->Data.Price = 2.5f;
  auto attribute = std::make_shared<Work::Attribu::ATTRIBUTE_CLASS>(std::int32_t{1});
  content->First_Attributes.Append(attribute);
  auto child = NOTE_OBJ::Create();
  content->Children.Append(child);

  const Object_Access copy = Copy_Object(content);
  auto* typed = dynamic_cast<CONTENT_OBJ*>(copy.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_NE(copy, content);
  EXPECT_EQ(typed->Name, content->Name);
  // This equality compares the text by handle, so it holds only if the copy shares the source's
  // string.
  EXPECT_TRUE(Work::Types::Content_Record_Equal(typed->Data, content->Data));
  EXPECT_EQ(typed->First_Attributes.Element(1), attribute);
  EXPECT_EQ(typed->Children.Element(1), child);

  typed->First_Attributes.Append(attribute);
  typed->Second_Attributes.Append(attribute);
  typed->Children.Append(child);
  // Had the vectors been shared, the appends above would show here as lengths 2, 1 and 2.
  EXPECT_EQ(content->First_Attributes.Length(), 1);
  EXPECT_EQ(content->Second_Attributes.Length(), 0);
  EXPECT_EQ(content->Children.Length(), 1);

  // A new text in the copy leaves the source's.
  typed->Data.Text = Text_Of("Tapes");
  EXPECT_EQ(*content->Data.Text, "Books");
}

TEST(Work_Sets, NullObjectsFail) {
  EXPECT_THROW(Copy_Object(nullptr), platform::Constraint_Error);
  EXPECT_THROW(Default_Object_Set(nullptr), platform::Constraint_Error);
}

}  // namespace
