// A bounded history of wide-text lines: once full, each new line pushes the oldest one out.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Q::Strings {

// No set holds more lines than this, whatever its capacity.
inline constexpr std::size_t Count_Max = 132072;

// Handles to wide texts, indexed from 1; an absent slot holds a null handle. Handles are
// shared, so a copy of the array refers to the same texts and a text stays alive as long as
// some slot still holds it.
class WIDE_STRING_ARRAY {
 public:
  explicit WIDE_STRING_ARRAY(std::size_t length) : slots_(length) {}

  std::size_t Length() const { return slots_.size(); }

  // Slot `index`, 1 .. Length; Constraint_Error outside.
  std::shared_ptr<std::wstring>& operator()(std::size_t index);
  const std::shared_ptr<std::wstring>& operator()(std::size_t index) const;

 private:
  std::vector<std::shared_ptr<std::wstring>> slots_;
};

// Slots 1 .. Count hold the lines, oldest first; Count never exceeds Size (nor Count_Max).
// Callers that fill Lines themselves keep that invariant. Not thread-safe: a set belongs to
// one screen or thread.
class WIDE_STRING_SET {
 public:
  // A set of `size` slots, all absent, with a count of 0.
  explicit WIDE_STRING_SET(std::size_t size) : Lines(size) {}
  WIDE_STRING_SET(const WIDE_STRING_SET&) = default;
  // Only between sets of the same Size (Constraint_Error otherwise). Copies the handles: both
  // sets then refer to the same texts.
  WIDE_STRING_SET& operator=(const WIDE_STRING_SET& other);
  virtual ~WIDE_STRING_SET() = default;

  std::size_t Size() const { return Lines.Length(); }

  // Appends a copy of `line` and returns the count afterwards. When the set is full the oldest
  // line is dropped and the others move down one slot (handles only). Constraint_Error, with
  // the set unchanged, on a set of size 0 or when the count would pass Count_Max.
  virtual std::size_t Add_Line(std::wstring_view line);

  // Releases every line of every slot (not only 1 .. Count) and sets Count to 0.
  virtual void Set_Free();

  // The text of line `index` (1 .. Size); Constraint_Error outside or when the slot is absent.
  const std::wstring& Line(std::size_t index) const;

  WIDE_STRING_ARRAY Lines;
  std::size_t Count = 0;
};

}  // namespace Q::Strings
