#include "lib/q/q-attributes.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/text.hpp"

namespace Q::Attributes {
namespace {

bool Same_Letters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

int Digit_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A numeric literal taken apart: sign, base, digits before and after the point, exponent.
struct Literal {
  bool negative = false;
  int base = 10;
  std::string whole;      // digit values as characters of the base, underscores removed
  std::string fraction;
  bool has_point = false;
  bool negative_exponent = false;
  long long exponent = 0;  // saturated far beyond any meaningful range
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool At_End() const { return pos_ == text_.size(); }
  char Peek() const { return At_End() ? '\0' : text_[pos_]; }
  void Skip() { ++pos_; }

  // Digits of `base` with single underscores between them; false when there is none or an
  // underscore is misplaced. An empty run is allowed when `may_be_empty`.
  bool Digits(int base, bool may_be_empty, std::string& out) {
    bool any = false;
    for (;;) {
      if (!At_End() && Digit_Value(Peek()) < base) {
        out.push_back(Peek());
        Skip();
        any = true;
      } else if (any && Peek() == '_' && pos_ + 1 < text_.size() &&
                 Digit_Value(text_[pos_ + 1]) < base) {
        Skip();
      } else {
        break;
      }
    }
    return any || may_be_empty;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A numeral with at most one point, which may stand first or last, with at least one digit.
bool Mantissa(Scanner& s, int base, Literal& lit) {
  if (!s.Digits(base, true, lit.whole)) return false;
  if (s.Peek() == '.') {
    s.Skip();
    lit.has_point = true;
    if (!s.Digits(base, true, lit.fraction)) return false;
  }
  return !(lit.whole.empty() && lit.fraction.empty());
}

std::optional<Literal> Scan_Literal(std::string_view text) {
  text = platform::Trim_Blanks(text);
  Literal lit;
  Scanner s(text);
  if (s.Peek() == '+' || s.Peek() == '-') {
    lit.negative = s.Peek() == '-';
    s.Skip();
  }
  if (!Mantissa(s, 10, lit)) return std::nullopt;
  if (s.Peek() == '#') {
    // What was read is the base of a based numeral.
    if (lit.has_point || lit.whole.empty()) return std::nullopt;
    int base = 0;
    for (char c : lit.whole) {
      base = base * 10 + (c - '0');
      if (base > 16) return std::nullopt;
    }
    if (base < 2) return std::nullopt;
    lit.base = base;
    lit.whole.clear();
    s.Skip();
    if (!Mantissa(s, base, lit) || s.Peek() != '#') return std::nullopt;
    s.Skip();
  }
  if (s.Peek() == 'E' || s.Peek() == 'e') {
    s.Skip();
    if (s.Peek() == '+' || s.Peek() == '-') {
      lit.negative_exponent = s.Peek() == '-';
      s.Skip();
    }
    std::string digits;
    if (!s.Digits(10, false, digits)) return std::nullopt;
    for (char c : digits) {
      lit.exponent = lit.exponent * 10 + (c - '0');
      if (lit.exponent > 1'000'000) lit.exponent = 1'000'000;
    }
  }
  if (!s.At_End()) return std::nullopt;
  return lit;
}

// The one integer reader of the system, kept to 32 bits.
std::optional<std::int32_t> Integer_Of(std::string_view text) {
  try {
    std::int64_t value = platform::Integer_Value(text);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  } catch (const platform::Constraint_Error&) {
    return std::nullopt;
  }
}

std::optional<float> Float_Of(std::string_view text) {
  auto lit = Scan_Literal(text);
  if (!lit) return std::nullopt;
  long long exponent = lit->negative_exponent ? -lit->exponent : lit->exponent;
  long double value = 0.0L;
  if (lit->base == 10) {
    // Decimal digits go through the exact conversion of the C library, without its locale.
    std::string image = (lit->whole.empty() ? "0" : lit->whole) + "." +
                        (lit->fraction.empty() ? "0" : lit->fraction) + "e" +
                        std::to_string(exponent);
    auto [end, ec] = std::from_chars(image.data(), image.data() + image.size(), value);
    if (ec == std::errc::result_out_of_range) {
      if (exponent > 0) return std::nullopt;
      value = 0.0L;  // too small to tell from zero
    } else if (ec != std::errc() || end != image.data() + image.size()) {
      return std::nullopt;
    }
  } else {
    for (char c : lit->whole) value = value * lit->base + Digit_Value(c);
    long double scale = 1.0L;
    for (char c : lit->fraction) {
      scale /= lit->base;
      value += Digit_Value(c) * scale;
    }
    value *= std::pow(static_cast<long double>(lit->base), static_cast<long double>(exponent));
  }
  if (!std::isfinite(value) || std::fabs(value) > static_cast<long double>(FLT_MAX))
    return std::nullopt;
  float result = static_cast<float>(value);
  return lit->negative ? -result : result;
}

// "YYYY-MM-DD HH:MM:SS" or the same with "." and two digits of hundredths, read as UTC.
std::optional<platform::Time> Date_Of(std::string_view text) {
  try {
    return platform::UTC_Time_Value(text, /*with_hundredths=*/true);
  } catch (const platform::Constraint_Error&) {
    return std::nullopt;  // not a date, or a moment outside the calendar's span
  }
}

}  // namespace

ATTRIBUT_RECORD ATTRIBUT_RECORD::Make(std::string_view name, std::string_view value) {
  ATTRIBUT_RECORD a;
  a.Name = std::make_shared<std::string>(name);
  std::string_view word = platform::Trim_Blanks(value);
  if (Same_Letters(word, "TRUE") || Same_Letters(word, "FALSE")) {
    a.Boolean_Value = Same_Letters(word, "TRUE");
    a.Kind = Kind_Enum::BOO;
  } else if (auto i = Integer_Of(value)) {
    a.Integer_Value = *i;
    a.Kind = Kind_Enum::INT;
  } else if (auto f = Float_Of(value)) {
    a.Float_Value = *f;
    a.Kind = Kind_Enum::FLT;
  } else if (auto d = Date_Of(value)) {
    a.Date_Value = *d;
    a.Kind = Kind_Enum::DATE;
  } else {
    a.String_Value = std::make_shared<std::string>(value);
    a.Kind = Kind_Enum::STR;
  }
  // A separate copy, also for STR: the image never aliases the value's text.
  a.Image = std::make_shared<std::string>(a.Images());
  return a;
}

std::string ATTRIBUT_RECORD::Names() const {
  if (!Name) throw platform::Constraint_Error();
  return *Name;
}

std::string ATTRIBUT_RECORD::Images() const {
  switch (Kind) {
    case Kind_Enum::NIL:
      return "";
    case Kind_Enum::BOO:
      return platform::Image(Boolean_Value);
    case Kind_Enum::INT:
      return platform::Image(static_cast<std::int64_t>(Integer_Value));
    case Kind_Enum::FLT:
      return platform::Image_Float(Float_Value);
    case Kind_Enum::DATE:
      return platform::UTC_Image(Date_Value);
    case Kind_Enum::STR:
      if (!String_Value) throw platform::Constraint_Error();
      return *String_Value;
  }
  throw platform::Constraint_Error();
}

void Parse(std::string_view line, Text& name, Text& value) {
  if (auto parts = Split_Assignment(line)) {
    name = std::make_shared<std::string>(parts->first);
    value = std::make_shared<std::string>(parts->second);
  }
}

}  // namespace Q::Attributes
