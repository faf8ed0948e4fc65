// Bank operations: the ledger lines that the agency keeps, in entry order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time.hpp"

namespace Q::Accounts_Manager {

// One bank operation. SUM lies in -1.0E9 .. 1.0E9 and STEP in -3 .. 120 for every operation
// the agency stores; both dates default to the clock reading when the record is made.
struct OPERATION_RECORD {
  std::optional<std::wstring> LABEL;
  float SUM = 0.0f;
  std::int32_t STEP = 0;
  platform::Time DATE_OP = platform::Time::Clock();
  platform::Time DATE_VAL = DATE_OP;

  // Same label, sum and operation date; STEP and DATE_VAL take no part.
  friend bool operator==(const OPERATION_RECORD& A, const OPERATION_RECORD& B) {
    return A.LABEL == B.LABEL && A.SUM == B.SUM && A.DATE_OP == B.DATE_OP;
  }
};

inline constexpr float Sum_First = -1.0E9f;
inline constexpr float Sum_Last = 1.0E9f;

// A growable vector of operations indexed from 1; appending copies the record.
class Operation_Vectors {
 public:
  std::int32_t Length() const { return static_cast<std::int32_t>(items_.size()); }
  bool Is_Empty() const { return items_.empty(); }
  void Append(const OPERATION_RECORD& Item) { items_.push_back(Item); }
  // Drops the last operation (an append whose save failed); nothing when empty.
  void Remove_Last() {
    if (!items_.empty()) items_.pop_back();
  }
  // Element Index, 1 .. Length; platform::Constraint_Error outside.
  const OPERATION_RECORD& Element(std::int32_t Index) const;
  void Clear() { items_.clear(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<OPERATION_RECORD> items_;
};

}  // namespace Q::Accounts_Manager
