// Enumerations with upper-case images and case-insensitive, blank-trimmed lookup.
//
// Declare one with PLATFORM_ENUM(Name, LIT_A, LIT_B, ...) inside its unit's namespace: that
// gives `enum class Name { LIT_A, LIT_B, ... }` and the literal table that Image and Value use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/text.hpp"

namespace platform {
namespace detail {
// Splits "A, B, C" (the stringized literal list) once into its names.
std::vector<std::string> Split_Literals(std::string_view list);
bool Same_Word(std::string_view trimmed_text, std::string_view literal);
using ::platform::Trim_Blanks;  // older callers name it here
}  // namespace detail

template <class E>
const std::vector<std::string>& Literals() {
  static const std::vector<std::string> names = detail::Split_Literals(Enum_Literal_List(E{}));
  return names;
}

// Number of literals.
template <class E>
std::size_t Count() {
  return Literals<E>().size();
}

// Position of a literal, counting from 0.
template <class E>
int Pos(E e) {
  return static_cast<int>(e);
}

// Literal at a position; Constraint_Error outside 0 .. Count - 1.
template <class E>
E Val(long long position) {
  if (position < 0 || position >= static_cast<long long>(Count<E>())) throw Constraint_Error();
  return static_cast<E>(position);
}

// The literal's name in upper case, no blanks. Constraint_Error for a value that is no literal.
template <class E>
const std::string& Image(E e) {
  const auto& names = Literals<E>();
  auto position = static_cast<long long>(e);
  if (position < 0 || position >= static_cast<long long>(names.size())) throw Constraint_Error();
  return names[static_cast<std::size_t>(position)];
}

// The literal named by `text`, blanks around it ignored, case ignored. Constraint_Error when
// it names no literal.
template <class E>
E Value(std::string_view text) {
  auto word = Trim_Blanks(text);
  const auto& names = Literals<E>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (detail::Same_Word(word, names[i])) return static_cast<E>(i);
  throw Constraint_Error();
}

// Wide form: a character outside the 8-bit range fails like an unknown word.
template <class E>
E Value(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0 || c > 255) throw Constraint_Error();
    narrow.push_back(static_cast<char>(c));
  }
  return Value<E>(std::string_view(narrow));
}

}  // namespace platform

#define PLATFORM_ENUM(Name, ...)                                            \
  enum class Name { __VA_ARGS__ };                                          \
  constexpr std::string_view Enum_Literal_List(Name) { return #__VA_ARGS__; }
