/*
 * Builds the short source position used as an error message: "src/platform/text.cpp" and 42 give
 * "text:42".
 */
#include "platform/errors.hpp"

namespace platform {

std::string Unit_Line(std::string_view file, int line) {
  auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  auto dot = file.find('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file) + ":" + std::to_string(line);
}

}  // namespace platform
