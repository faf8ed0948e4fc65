/*
 * Gives checked, 1-based access to stored operations: index 1 reads slot 0, and an empty vector
 * refuses every index.
 */
#include "model/q-accounts_manager.hpp"

#include "platform/errors.hpp"

namespace Q::Accounts_Manager {

const OPERATION_RECORD& Operation_Vectors::Element(std::int32_t Index) const {
  if (Index < 1 || Index > Length()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return items_[static_cast<std::size_t>(Index - 1)];
}

}  // namespace Q::Accounts_Manager
