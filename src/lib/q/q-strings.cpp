/*
 * Keeps shared text handles in slots counted from 1 and drops the oldest line once the slots are
 * full. Slot access goes through the checked call operators, so a bad index raises before the
 * vector is touched.
 */
#include "lib/q/q-strings.hpp"

#include "platform/errors.hpp"

namespace Q::Strings {

std::shared_ptr<std::wstring>& WIDE_STRING_ARRAY::operator()(std::size_t index) {
  // Zero must be refused first, as index - 1 would wrap around.
  if (index < 1 || index > slots_.size()) throw platform::Constraint_Error();
  return slots_[index - 1];
}

const std::shared_ptr<std::wstring>& WIDE_STRING_ARRAY::operator()(std::size_t index) const {
  if (index < 1 || index > slots_.size()) throw platform::Constraint_Error();
  return slots_[index - 1];
}

WIDE_STRING_SET& WIDE_STRING_SET::operator=(const WIDE_STRING_SET& other) {
  // Without this test the vector assignment would change the size of this set.
  if (other.Size() != Size()) throw platform::Constraint_Error();
  Lines = other.Lines;
  Count = other.Count;
  return *this;
}

std::size_t WIDE_STRING_SET::Add_Line(std::wstring_view line) {
  // Copy first, so that a failed allocation leaves the set as it was.
  auto text = std::make_shared<std::wstring>(line);
  if (Count >= Size()) {
    if (Size() == 0) throw platform::Constraint_Error();
    // Full with A, B, C, adding D: the moves give B, C and an empty slot 3, which then takes D.
    for (std::size_t i = 1; i < Count; ++i) Lines(i) = std::move(Lines(i + 1));
    Lines(Count) = std::move(text);
    return Count;
  }
  if (Count >= Count_Max) throw platform::Constraint_Error();
  Lines(Count + 1) = std::move(text);
  return ++Count;
}

void WIDE_STRING_SET::Set_Free() {
  for (std::size_t i = 1; i <= Size(); ++i) Lines(i).reset();
  Count = 0;
}

const std::wstring& WIDE_STRING_SET::Line(std::size_t index) const {
  const auto& handle = Lines(index);
  if (!handle) throw platform::Constraint_Error();
  return *handle;
}

}  // namespace Q::Strings
