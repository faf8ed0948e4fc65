/*
 * Helpers behind the enum templates: one cuts the stringized literal list into names, the other
 * matches a word against a name.
 */
#include "platform/enums.hpp"

#include <cctype>

namespace platform::detail {

std::vector<std::string> Split_Literals(std::string_view list) {
  std::vector<std::string> names;
  std::string current;
  for (char c : list) {
    if (c == ',') {
      names.push_back(current);
      current.clear();
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      current.push_back(c);
    }
  }
  // No comma follows the last name, so it is added here.
  names.push_back(current);
  return names;
}

// Only word is folded to upper case, so "red" matches the literal RED but nothing matches a
// literal spelled with lower-case letters.
bool Same_Word(std::string_view word, std::string_view literal) {
  if (word.size() != literal.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Only ASCII letters fold: a Latin-1 letter never names a literal.
    unsigned char a = static_cast<unsigned char>(word[i]);
    unsigned char b = static_cast<unsigned char>(literal[i]);
    if (a < 128) a = static_cast<unsigned char>(std::toupper(a));
    if (a != b) return false;
  }
  return true;
}

}  // namespace platform::detail
