// Fixed-point decimals over an integer count of smalls. Never binary floating point for money.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace platform {

// A fixed-point type whose value is Count / Smalls_Per_Unit, with Count held in Int and checked
// against First_Count .. Last_Count on every store (Constraint_Error otherwise). Decimals is the
// number of digits after the point in its image (the type's delta is 10**-Decimals).
// An amount of "delta 0.01 digits 12" is Fixed<std::int64_t, 100, 2, -999999999999,
// 999999999999>; a money type with a binary small of 1/128 is Fixed<std::int64_t, 128, 2, ...>.
template <class Int, std::int64_t Smalls_Per_Unit, int Decimals, std::int64_t First_Count,
          std::int64_t Last_Count>
class Fixed {
 public:
  using Count_Type = Int;
  static constexpr std::int64_t Small_Denominator = Smalls_Per_Unit;
  static constexpr int Aft = Decimals;
  static constexpr std::int64_t First = First_Count;
  static constexpr std::int64_t Last = Last_Count;

  constexpr Fixed() = default;

  // From a count of smalls; Constraint_Error outside the range.
  static Fixed From_Count(std::int64_t count) {
    Check(count);
    Fixed f;
    f.count_ = static_cast<Int>(count);
    return f;
  }

  // From a whole number of units.
  static Fixed From_Integer(std::int64_t units) {
    if (units > Last_Count / Smalls_Per_Unit || units < First_Count / Smalls_Per_Unit)
      throw Constraint_Error();
    return From_Count(units * Smalls_Per_Unit);
  }

  // From decimal text such as "12.5", " -3", "1234.50" (blanks around it ignored; an optional
  // sign, digits, and when there is a point, digits after it). The value is exact when the
  // text has no more decimals than the smalls can hold, otherwise truncated toward zero.
  // Anything else ("12.", ".5", "1,5", "1e2"), or a value out of range, raises Constraint_Error.
  static Fixed Value(std::string_view text);

  // What a decimal field of a form takes: the text Value reads, or that text followed by an
  // exponent ("1e3", "2.5E-1", "1E+2"), as Is_Decimal_Literal says. Exact, with the digits
  // beyond the smalls truncated toward zero as Value does; Constraint_Error for any other
  // text or a value out of range.
  static Fixed Field_Value(std::string_view text);

  // Nearest count of smalls to a real (halves away from zero); Constraint_Error out of range.
  static Fixed From_Real(long double value);

  std::int64_t Count() const { return count_; }
  long double To_Real() const {
    return static_cast<long double>(count_) / static_cast<long double>(Smalls_Per_Unit);
  }

  // " 12.50", "-3.00": a blank before a value that is not negative, Decimals digits after the
  // point; for smalls that are not a power of ten the shown digits are truncated toward zero.
  std::string Image() const;

  friend Fixed operator+(Fixed a, Fixed b) { return From_Count(std::int64_t(a.count_) + b.count_); }
  friend Fixed operator-(Fixed a, Fixed b) { return From_Count(std::int64_t(a.count_) - b.count_); }
  Fixed operator-() const { return From_Count(-std::int64_t(count_)); }
  Fixed& operator+=(Fixed b) { return *this = *this + b; }
  Fixed& operator-=(Fixed b) { return *this = *this - b; }
  friend Fixed operator*(Fixed a, std::int64_t n) { return From_Count(Checked_Mul(a.count_, n)); }
  friend bool operator==(Fixed a, Fixed b) { return a.count_ == b.count_; }
  friend auto operator<=>(Fixed a, Fixed b) { return a.count_ <=> b.count_; }

  // Product of two fixed values in this type, truncated toward zero.
  template <class Other>
  static Fixed Product(Fixed a, Other b) {
    __int128 p = static_cast<__int128>(a.Count()) * b.Count();
    __int128 r = p / Other::Small_Denominator;  // truncation toward zero
    if (r > Last_Count || r < First_Count) throw Constraint_Error();
    return From_Count(static_cast<std::int64_t>(r));
  }

  // Quotient a / b in this type, truncated toward zero; Constraint_Error when b is zero.
  template <class Other>
  static Fixed Quotient(Fixed a, Other b) {
    if (b.Count() == 0) throw Constraint_Error();
    __int128 n = static_cast<__int128>(a.Count()) * Other::Small_Denominator;
    __int128 r = n / b.Count();
    if (r > Last_Count || r < First_Count) throw Constraint_Error();
    return From_Count(static_cast<std::int64_t>(r));
  }

  // The same value in another fixed type (truncated toward zero to its smalls, range checked).
  template <class To>
  To Convert() const {
    __int128 n = static_cast<__int128>(count_) * To::Small_Denominator;
    __int128 r = n / Smalls_Per_Unit;
    if (r > To::Last || r < To::First) throw Constraint_Error();
    return To::From_Count(static_cast<std::int64_t>(r));
  }

 private:
  static void Check(std::int64_t count) {
    if (count < First_Count || count > Last_Count) throw Constraint_Error();
  }
  static std::int64_t Checked_Mul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw Constraint_Error();
    return r;
  }
  Int count_ = 0;
};

// The one form of a decimal number typed into a field (a price, a rate, a period): an optional
// sign, digits, then optionally a point with digits, then optionally "e" or "E", an optional
// sign and digits. No blanks inside; the caller trims those around it.
bool Is_Decimal_Literal(std::string_view text);

namespace detail {
// Shared by every instance: parse decimal text into a count of smalls.
std::int64_t Parse_Fixed(std::string_view text, std::int64_t smalls_per_unit);
std::int64_t Parse_Fixed_Field(std::string_view text, std::int64_t smalls_per_unit);
std::string Fixed_Image(std::int64_t count, std::int64_t smalls_per_unit, int decimals);
std::int64_t Round_Real(long double value, std::int64_t smalls_per_unit);
}  // namespace detail

template <class Int, std::int64_t S, int D, std::int64_t F, std::int64_t L>
Fixed<Int, S, D, F, L> Fixed<Int, S, D, F, L>::Value(std::string_view text) {
  return From_Count(detail::Parse_Fixed(text, S));
}

template <class Int, std::int64_t S, int D, std::int64_t F, std::int64_t L>
Fixed<Int, S, D, F, L> Fixed<Int, S, D, F, L>::Field_Value(std::string_view text) {
  return From_Count(detail::Parse_Fixed_Field(text, S));
}

template <class Int, std::int64_t S, int D, std::int64_t F, std::int64_t L>
Fixed<Int, S, D, F, L> Fixed<Int, S, D, F, L>::From_Real(long double value) {
  return From_Count(detail::Round_Real(value, S));
}

template <class Int, std::int64_t S, int D, std::int64_t F, std::int64_t L>
std::string Fixed<Int, S, D, F, L>::Image() const {
  return detail::Fixed_Image(count_, S, D);
}

}  // namespace platform
