// Text images of numbers in the system's style.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// " 12", "-12", " 0": a blank stands before a value that is not negative.
std::string Image(std::int64_t value);

// "TRUE" / "FALSE".
std::string Image(bool value);

// A 32-bit float as " 1.50000E+02": sign or blank, one digit, point, 5 digits, "E", sign and at
// least two exponent digits.
std::string Image_Float(float value);

// A 64-bit float with 15 significant digits: " 1.50000000000000E+02".
std::string Image_Double(double value);

// A long double with 18 significant digits: " 1.50000000000000000E+02".
std::string Image_Long_Double(long double value);

// A duration in seconds with 9 decimals: " 1800.000000000", "-0.500000000".
std::string Image_Duration(std::chrono::nanoseconds value);

// Reads an integer as the language's integer conversion does, the one reader of every integer
// text: blanks around it, an optional sign, then an integer literal: decimal digits with single
// underscores between them ("3_0" is 30), or a based literal ("16#A#" is 10, bases 2 to 16),
// with an optional exponent without minus sign ("1E2" is 100). Constraint_Error on anything
// else or out of range.
std::int64_t Integer_Value(std::string_view text);

// Reads a number typed as a command's argument (a child's number, say): blanks around it, an
// optional sign, then decimal digits only. A number past the 64-bit range reads as the range's
// end on its side, so that however many digits are typed it stays a number beyond every count
// and never wraps onto a small one. Nothing for any other text ("", "1e2", "16#A#", "1_0").
std::optional<std::int64_t> Typed_Number(std::string_view text);

// Reads a real image (" 1.50000E+02", "3.5", "2", "-4.5e1"): blanks around it, an optional
// sign, digits, an optional point with digits after it, an optional exponent. Constraint_Error
// on anything else (".5", "1.", "inf", "nan", hexadecimal) or a value beyond the long double
// range.
long double Real_Value(std::string_view text);

}  // namespace platform
