/*
 * Capitalises text in a single pass, picking the case of each character from the character before
 * it.
 */
#include "lib/grelm/grelm-mixed_case.hpp"

namespace Grelm {
namespace detail {

char Upper_Latin_1(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // 0xF7 is the division sign, which lies among the lower-case letters but has no case.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
    return static_cast<char>(u - 0x20);
  return c;
}

char Lower_Latin_1(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
    return static_cast<char>(u + 0x20);
  return c;
}

}  // namespace detail

std::string Mixed_Case(std::string_view Item) {
  std::string result(Item);
  for (std::size_t i = 0; i < Item.size(); ++i) {
    // The first test also keeps Item[i - 1] from being read before the start.
    const bool starts_word = i == 0 || Item[i - 1] == '_' || Item[i - 1] == '.';
    result[i] = starts_word ? detail::Upper_Latin_1(Item[i]) : detail::Lower_Latin_1(Item[i]);
  }
  return result;
}

}  // namespace Grelm
