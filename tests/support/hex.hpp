// Bytes as upper-case hexadecimal pairs separated by blanks ("01 FF"), for tests that compare
// exact wire or file images.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

inline std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace test_support
