// The program's vocabulary of parameters: for every Q::Flag_Enum literal but NONE, one record
// with the switch letter and the help texts, and, once options were read, whether it was given
// and with which value.
#pragma once

#include "lib/q/q.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Q::Parameters {

class PARAMETER_RECORD {
 public:
  PARAMETER_RECORD(bool has_value, std::wstring switch_letter, Q::Flag_Enum flag,
                   std::wstring description, std::wstring type_name = L"");
  PARAMETER_RECORD(const PARAMETER_RECORD&) = default;
  // Whole-record assignment; Constraint_Error between records of different Has_Value.
  PARAMETER_RECORD& operator=(const PARAMETER_RECORD& other);
  virtual ~PARAMETER_RECORD() = default;

  const bool Has_Value;
  std::wstring Switch;
  std::int32_t Number = 0;
  bool Given = false;
  Q::Flag_Enum Flag;
  std::wstring Description;
  std::wstring Type_Name;  // empty without Has_Value
  // Absent until the parameter is given with a value; only records with Has_Value get one.
  std::optional<std::wstring> Value;
};

// 36 references indexed by Q::Flag_Enum: the entry of NONE is empty (null), every other entry
// refers to a record whose Flag is its index. Copying a kit copies the references, so every
// copy sees a change of a record.
class PARAMETER_KIT {
 public:
  // An empty kit: no entry refers to a record.
  PARAMETER_KIT() = default;

  // A kit of 35 new records in their initial state (Given false, no Value).
  static PARAMETER_KIT Initial();

  // The record of `flag`, or null (NONE, or an empty kit).
  const std::shared_ptr<PARAMETER_RECORD>& operator[](Q::Flag_Enum flag) const {
    return entries_[static_cast<std::size_t>(flag)];
  }

 private:
  std::array<std::shared_ptr<PARAMETER_RECORD>, 36> entries_;
};

}  // namespace Q::Parameters
