// A wide text that may be absent, as std::optional<std::wstring> reads it, held in one pointer:
// most class objects leave most of their texts absent, and a tree holds hundreds of thousands
// of objects, so an absent text costs 8 bytes instead of 40.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace Q {

// Keeps a string of its own on the heap for a present text and a null pointer for an absent one,
// so an empty string still counts as present. Copying duplicates the string; moving hands over the
// pointer and leaves the source absent. value() throws on an absent text, while * and -> go
// straight to the pointer and need has_value() to hold first.
class Optional_Text {
 public:
  Optional_Text() noexcept = default;
  Optional_Text(std::nullopt_t) noexcept {}
  Optional_Text(const std::optional<std::wstring>& Other)
      : text_(Other ? std::make_unique<std::wstring>(*Other) : nullptr) {}
  // Its own type, nullopt and std::optional are shut out so that they reach their own
  // constructors; a forwarding reference would otherwise win over the copy constructor for a
  // non-const Optional_Text.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Optional_Text> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<std::wstring>> &&
             std::is_constructible_v<std::wstring, U &&>)
  Optional_Text(U&& Value) : text_(std::make_unique<std::wstring>(std::forward<U>(Value))) {}

  Optional_Text(const Optional_Text& Other)
      : text_(Other.text_ ? std::make_unique<std::wstring>(*Other.text_) : nullptr) {}
  Optional_Text(Optional_Text&&) noexcept = default;
  Optional_Text& operator=(const Optional_Text& Other) {
    // The copy is complete before it is moved in, so a failed allocation leaves the old text in
    // place.
    if (this != &Other) *this = Other.text_ ? Optional_Text(*Other.text_) : Optional_Text();
    return *this;
  }
  Optional_Text& operator=(Optional_Text&&) noexcept = default;
  Optional_Text& operator=(std::nullopt_t) noexcept {
    text_.reset();
    return *this;
  }
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Optional_Text> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             std::is_constructible_v<std::wstring, U &&>)
  Optional_Text& operator=(U&& Value) {
    // The new string is built as a temporary first, so Value may refer to the text held now.
    if (text_)
      *text_ = std::wstring(std::forward<U>(Value));
    else
      text_ = std::make_unique<std::wstring>(std::forward<U>(Value));
    return *this;
  }

  bool has_value() const noexcept { return text_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  const std::wstring& operator*() const { return *text_; }
  std::wstring& operator*() { return *text_; }
  const std::wstring* operator->() const { return text_.get(); }
  std::wstring* operator->() { return text_.get(); }
  const std::wstring& value() const {
    if (!text_) throw std::bad_optional_access();
    return *text_;
  }
  std::wstring& value() {
    if (!text_) throw std::bad_optional_access();
    return *text_;
  }
  std::wstring value_or(std::wstring Default) const { return text_ ? *text_ : Default; }
  void reset() noexcept { text_.reset(); }
  template <class... Args>
  std::wstring& emplace(Args&&... Values) {
    // make_unique finishes before the old string is freed, so the arguments may refer to it;
    // references to the old string dangle afterwards.
    text_ = std::make_unique<std::wstring>(std::forward<Args>(Values)...);
    return *text_;
  }

  friend bool operator==(const Optional_Text& A, const Optional_Text& B) {
    // Two absent texts are equal; testing A first keeps * away from a null pointer.
    return A.has_value() == B.has_value() && (!A || *A == *B);
  }
  friend bool operator==(const Optional_Text& A, std::nullopt_t) { return !A; }
  friend bool operator==(const Optional_Text& A, const std::optional<std::wstring>& B) {
    return A.has_value() == B.has_value() && (!A || *A == *B);
  }
  template <class U>
    requires(!std::is_same_v<U, Optional_Text> && !std::is_same_v<U, std::nullopt_t> &&
             !std::is_same_v<U, std::optional<std::wstring>> &&
             requires(const std::wstring& S, const U& V) { S == V; })
  friend bool operator==(const Optional_Text& A, const U& B) {
    // An absent text equals no plain text, not even an empty one.
    return A && *A == B;
  }

 private:
  std::unique_ptr<std::wstring> text_;
};

}  // namespace Q
