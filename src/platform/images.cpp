#include "platform/images.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "platform/errors.hpp"
#include "platform/text.hpp"

namespace platform {

namespace {

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits; false when there is none.
bool Skip_Digits(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size() && Is_Digit(text[pos])) ++pos;
  return pos > start;
}

// printf's %E already gives the exponent's sign and at least two digits; only the blank that
// stands for the plus sign is ours.
std::string Signed(const char* formatted) {
  std::string image(formatted);
  if (image.empty() || image.front() != '-') image.insert(image.begin(), ' ');
  return image;
}

}  // namespace

std::string Image(std::int64_t value) {
  std::string digits = std::to_string(value);
  if (value >= 0) digits.insert(digits.begin(), ' ');
  return digits;
}

std::string Image(bool value) { return value ? "TRUE" : "FALSE"; }

std::string Image_Float(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.5E", static_cast<double>(value));
  return Signed(buffer);
}

std::string Image_Double(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14E", value);
  return Signed(buffer);
}

std::string Image_Long_Double(long double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.17LE", value);
  return Signed(buffer);
}

std::string Image_Duration(std::chrono::nanoseconds value) {
  std::int64_t ns = value.count();
  // The magnitude in unsigned arithmetic, so the most negative count has one too.
  std::uint64_t magnitude = ns < 0 ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, "%09llu",
                static_cast<unsigned long long>(magnitude % 1000000000ULL));
  return std::string(1, ns < 0 ? '-' : ' ') + std::to_string(magnitude / 1000000000ULL) + "." +
         fraction;
}

namespace {

int Extended_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Digits of `base`, single underscores between them, into `value` (which saturates at
// `limit` + 1: enough to tell an overflow). False when there is no digit or an underscore is
// misplaced.
bool Numeral(std::string_view text, std::size_t& pos, unsigned base, std::uint64_t limit,
             std::uint64_t& value) {
  bool any = false;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '_') {
      if (!any || pos + 1 >= text.size() || Extended_Digit(text[pos + 1]) >= static_cast<int>(base))
        return false;
      ++pos;
      continue;
    }
    int digit = Extended_Digit(c);
    if (digit >= static_cast<int>(base)) break;
    value = value > (limit - static_cast<unsigned>(digit)) / base
                ? limit + 1
                : value * base + static_cast<unsigned>(digit);
    any = true;
    ++pos;
  }
  return any;
}

}  // namespace

std::int64_t Integer_Value(std::string_view text) {
  text = Trim_Blanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Data files hold plain decimal images (" 7", "-12"): read those straight. Up to 18 digits
  // cannot overflow; anything else (underscores, a base, an exponent, a longer numeral or a
  // refusal) goes the general way below.
  if (!text.empty() && text.size() <= 18) {
    std::int64_t plain = 0;
    std::size_t i = 0;
    for (; i < text.size() && Is_Digit(text[i]); ++i) plain = plain * 10 + (text[i] - '0');
    if (i == text.size()) return negative ? -plain : plain;
  }
  // The magnitude is read unsigned so that the most negative value is accepted.
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t limit = negative ? max + 1 : max;
  std::size_t pos = 0;
  std::uint64_t magnitude = 0;
  if (!Numeral(text, pos, 10, limit, magnitude)) throw Constraint_Error();
  unsigned base = 10;
  if (pos < text.size() && text[pos] == '#') {
    // A based literal: what was read is the base, 2 to 16.
    if (magnitude < 2 || magnitude > 16) throw Constraint_Error();
    base = static_cast<unsigned>(magnitude);
    magnitude = 0;
    ++pos;
    if (!Numeral(text, pos, base, limit, magnitude)) throw Constraint_Error();
    if (pos >= text.size() || text[pos] != '#') throw Constraint_Error();
    ++pos;
  }
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    // An integer's exponent has no minus sign.
    ++pos;
    if (pos < text.size() && text[pos] == '+') ++pos;
    std::uint64_t exponent = 0;
    if (!Numeral(text, pos, 10, 1000, exponent)) throw Constraint_Error();
    for (std::uint64_t e = 0; e < exponent && magnitude != 0 && magnitude <= limit; ++e)
      magnitude = magnitude > limit / base ? limit + 1 : magnitude * base;
  }
  if (pos != text.size() || magnitude > limit) throw Constraint_Error();
  if (negative) return static_cast<std::int64_t>(0 - magnitude);
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> Typed_Number(std::string_view text) {
  text = Trim_Blanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    magnitude = magnitude > (max - digit) / 10 ? max : magnitude * 10 + digit;
  }
  return negative ? -magnitude : magnitude;
}

long double Real_Value(std::string_view text) {
  text = Trim_Blanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // A numeric literal: digits, optionally a point with digits after it, optionally an
  // exponent. The checks keep out what from_chars would also take (inf, nan, hex, ".5").
  std::size_t pos = 0;
  if (pos < text.size() && text[pos] == '-') ++pos;
  if (!Skip_Digits(text, pos)) throw Constraint_Error();
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!Skip_Digits(text, pos)) throw Constraint_Error();
  }
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (!Skip_Digits(text, pos)) throw Constraint_Error();
  }
  if (pos != text.size()) throw Constraint_Error();
  long double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw Constraint_Error();
  return value;
}

}  // namespace platform
