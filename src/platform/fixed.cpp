#include "platform/fixed.hpp"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>
#include <string>

#include "platform/text.hpp"

namespace platform::detail {

namespace {

using Int128 = __int128;
constexpr Int128 Count_Max = std::numeric_limits<std::int64_t>::max();

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t Parse_Fixed(std::string_view text, std::int64_t smalls_per_unit) {
  text = Trim_Blanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  auto point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // A decimal literal: digits on both sides of an optional point.
  if (whole.empty() || (point != std::string_view::npos && fraction.empty()))
    throw Constraint_Error();
  for (char c : whole)
    if (!Is_Digit(c)) throw Constraint_Error();
  for (char c : fraction)
    if (!Is_Digit(c)) throw Constraint_Error();

  Int128 count = 0;
  for (char c : whole) {
    count = count * 10 + (c - '0');
    if (count > Count_Max) throw Constraint_Error();  // stops before the 128 bits overflow
  }
  count *= smalls_per_unit;
  if (count > Count_Max) throw Constraint_Error();

  // The smalls in the fraction, exactly and truncated: multiply the digit string by the number
  // of smalls per unit from its right end; the carry out of the first digit is the whole part.
  // That carry is the fraction's digits times the smalls, divided by its power of ten: with up
  // to 9 digits and at most 10**9 smalls a unit the product fits 64 bits, one division.
  Int128 carry = 0;
  if (fraction.size() <= 9 && smalls_per_unit > 0 && smalls_per_unit <= 1'000'000'000) {
    std::uint64_t digits = 0, scale = 1;
    for (char c : fraction) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      scale *= 10;
    }
    carry = digits * static_cast<std::uint64_t>(smalls_per_unit) / scale;
  } else {
    for (auto it = fraction.rbegin(); it != fraction.rend(); ++it) {
      Int128 product = static_cast<Int128>(*it - '0') * smalls_per_unit + carry;
      carry = product / 10;
    }
  }
  count += carry;
  if (count > Count_Max) throw Constraint_Error();
  return static_cast<std::int64_t>(negative ? -count : count);
}

// The exponent moves the point within the digits; what it leaves is read as Value reads it.
std::int64_t Parse_Fixed_Field(std::string_view text, std::int64_t smalls_per_unit) {
  text = Trim_Blanks(text);
  if (!Is_Decimal_Literal(text)) throw Constraint_Error();
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return Parse_Fixed(text, smalls_per_unit);
  std::string_view mantissa = text.substr(0, e);
  std::string_view exponent_text = text.substr(e + 1);
  std::string sign;
  if (mantissa.front() == '-' || mantissa.front() == '+') {
    sign = mantissa.front();
    mantissa.remove_prefix(1);
  }
  bool exponent_negative = false;
  if (exponent_text.front() == '-' || exponent_text.front() == '+') {
    exponent_negative = exponent_text.front() == '-';
    exponent_text.remove_prefix(1);
  }
  // Past a few hundred places every nonzero value is out of range or truncated to nothing;
  // the bound keeps the shifted text small.
  constexpr long Exponent_Bound = 400;
  long exponent = 0;
  for (char c : exponent_text) exponent = std::min(Exponent_Bound, exponent * 10 + (c - '0'));
  if (exponent_negative) exponent = -exponent;

  const std::size_t point = mantissa.find('.');
  std::string digits(mantissa.substr(0, point));
  if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
  const long shifted = static_cast<long>(point == std::string_view::npos ? mantissa.size() : point) +
                       exponent;
  std::string plain = sign;
  if (shifted <= 0) {
    plain += "0." + std::string(static_cast<std::size_t>(-shifted), '0') + digits;
  } else if (static_cast<std::size_t>(shifted) >= digits.size()) {
    plain += digits + std::string(static_cast<std::size_t>(shifted) - digits.size(), '0');
  } else {
    plain += digits.substr(0, static_cast<std::size_t>(shifted)) + "." +
             digits.substr(static_cast<std::size_t>(shifted));
  }
  return Parse_Fixed(plain, smalls_per_unit);
}

std::string Fixed_Image(std::int64_t count, std::int64_t smalls_per_unit, int decimals) {
  unsigned __int128 magnitude =
      count < 0 ? static_cast<unsigned __int128>(-static_cast<Int128>(count))
                : static_cast<unsigned __int128>(count);
  auto whole = static_cast<std::uint64_t>(magnitude / smalls_per_unit);
  unsigned __int128 rest = magnitude % smalls_per_unit;

  std::string image(1, count < 0 ? '-' : ' ');
  image += std::to_string(whole);
  if (decimals <= 0) return image;
  image.push_back('.');
  // Shown digits are truncated: one digit at a time keeps every product within 128 bits.
  for (int i = 0; i < decimals; ++i) {
    rest *= 10;
    image.push_back(static_cast<char>('0' + static_cast<int>(rest / smalls_per_unit)));
    rest %= smalls_per_unit;
  }
  return image;
}

std::int64_t Round_Real(long double value, std::int64_t smalls_per_unit) {
  if (!std::isfinite(value)) throw Constraint_Error();
  long double smalls = std::round(value * static_cast<long double>(smalls_per_unit));
  // 2**63 is exact in a long double; anything at or beyond it does not fit.
  constexpr long double limit = 9223372036854775808.0L;
  if (smalls >= limit || smalls < -limit) throw Constraint_Error();
  return static_cast<std::int64_t>(smalls);
}

}  // namespace platform::detail

namespace platform {

bool Is_Decimal_Literal(std::string_view text) {
  std::size_t i = 0;
  auto sign = [&] {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  };
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  sign();
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    sign();
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace platform
