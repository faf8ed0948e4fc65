/*
 * Trims by narrowing a view, so the result lives only as long as the caller's text.
 */
#include "platform/text.hpp"

namespace platform {

std::string_view Trim_Blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace platform
