/*
 * Turns a 32-bit integer into text by repeated division, which yields the digits last to first,
 * then reverses them and puts sign and padding in front.
 */
#include "lib/grelm/grelm-images.hpp"

#include <algorithm>

#include "platform/errors.hpp"

namespace Grelm::Images {

std::string Image(std::int32_t Value, int Width, bool Zero_Filled, int Base) {
  if (Base < 2 || Base > 16 || Width < 0 || Width > 255) throw platform::Constraint_Error();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Widened so that the magnitude of the least 32-bit value is representable.
  std::int64_t magnitude = Value < 0 ? -static_cast<std::int64_t>(Value) : Value;
  std::string digits;
  // The body runs once even for a magnitude of 0, so zero gives "0" and not an empty text.
  do {
    digits.push_back(kDigits[magnitude % Base]);
    magnitude /= Base;
  } while (magnitude != 0);
  std::reverse(digits.begin(), digits.end());

  const bool negative = Value < 0;
  const int missing = Width - static_cast<int>(digits.size());
  std::string result;
  if (Zero_Filled) {
    if (negative) {
      result.push_back('-');
      // The sign uses one column: -5 with Width 4 has missing 3 and gets two zeros, "-005".
      if (missing >= 2) result.append(missing - 1, '0');
    } else if (missing > 0) {
      result.append(missing, '0');
    }
  } else {
    if (negative) {
      if (missing >= 2) result.append(missing - 1, ' ');
      result.push_back('-');
    } else if (missing > 0) {
      result.append(missing, ' ');
    }
  }
  return result + digits;
}

}  // namespace Grelm::Images
