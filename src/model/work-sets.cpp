/*
 * Copies work objects whole and builds the set that holds one object per kind. Default_Object_Set
 * walks Set_Order and fills each position either with a copy of the given object, through
 * Copy_Object, or with a fresh one from New_Object. Readers then reach the objects by position
 * through Element or by iterating.
 */
#include "model/work-sets.hpp"

#include "platform/errors.hpp"

namespace Work::Sets {

using namespace Work::Classes;

// Each kind must stand here exactly once. A kind left out would never receive its copy in
// Default_Object_Set, and the array would fill the gap with value 0, a second NOTE, without an
// error.
const std::array<Object_Kind, Set_Size> Set_Order = {
    Object_Kind::UNIVERSE,     Object_Kind::PROFILE,     Object_Kind::MACHINE,
    Object_Kind::COMPONENT,    Object_Kind::JOB,         Object_Kind::HOUSE,
    Object_Kind::CONTENT,      Object_Kind::CONTACT,     Object_Kind::ACCOUNT,
    Object_Kind::ACTIVITY,     Object_Kind::ACCOUNT_LINE, Object_Kind::COMPTA_LINE,
    Object_Kind::EVENT,        Object_Kind::PLANNING,    Object_Kind::CAR,
    Object_Kind::NOTE};

const Object_Access& Object_Set::Element(int Position) const {
  if (Position < 1 || Position > Set_Size) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // Position 1 is index 0 and position 16 is index 15. The reference points into the set, so copy
  // the handle if it must outlive the set.
  return objects_[static_cast<std::size_t>(Position - 1)];
}

namespace {

// The copy constructor of a kind type copies every field; the vectors get storage of their own.
template <class Type>
Object_Access Copy_As(const OBJECT_CLASS& Object) {
  // Kind is only a field, so the real type is checked before the copy. Copying through the
  // concrete type also carries over Data, which the base class does not have.
  const auto* typed = dynamic_cast<const Type*>(&Object);
  if (!typed) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return std::make_shared<Type>(*typed);
}

}  // namespace

Object_Access Copy_Object(const Object_Access& Object) {
  if (!Object) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  switch (Object->Kind) {
    case Object_Kind::NOTE: return Copy_As<NOTE_OBJ>(*Object);
    case Object_Kind::PROFILE: return Copy_As<PROFILE_OBJ>(*Object);
    case Object_Kind::CONTACT: return Copy_As<CONTACT_OBJ>(*Object);
    case Object_Kind::CAR: return Copy_As<CAR_OBJ>(*Object);
    case Object_Kind::HOUSE: return Copy_As<HOUSE_OBJ>(*Object);
    case Object_Kind::CONTENT: return Copy_As<CONTENT_OBJ>(*Object);
    case Object_Kind::PLANNING: return Copy_As<PLANNING_OBJ>(*Object);
    case Object_Kind::EVENT: return Copy_As<EVENT_OBJ>(*Object);
    case Object_Kind::UNIVERSE: return Copy_As<UNIVERSE_OBJ>(*Object);
    case Object_Kind::ACTIVITY: return Copy_As<ACTIVITY_OBJ>(*Object);
    case Object_Kind::COMPTA_LINE: return Copy_As<COMPTA_LINE_OBJ>(*Object);
    case Object_Kind::ACCOUNT: return Copy_As<ACCOUNT_OBJ>(*Object);
    case Object_Kind::ACCOUNT_LINE: return Copy_As<ACCOUNT_LINE_OBJ>(*Object);
    case Object_Kind::JOB: return Copy_As<JOB_OBJ>(*Object);
    case Object_Kind::MACHINE: return Copy_As<MACHINE_OBJ>(*Object);
    case Object_Kind::COMPONENT: return Copy_As<COMPONENT_OBJ>(*Object);
  }
  throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
}

Object_Set Default_Object_Set(const Object_Access& Object) {
  if (!Object) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Object_Set set;
  // For a JOB object, index 4 (position 5) gets the copy and the other fifteen get new objects.
  for (std::size_t i = 0; i < Set_Order.size(); ++i)
    set.objects_[i] = Set_Order[i] == Object->Kind ? Copy_Object(Object) : New_Object(Set_Order[i]);
  return set;
}

}  // namespace Work::Sets
