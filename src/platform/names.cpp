#include "platform/names.hpp"

#include <type_traits>

namespace platform {

namespace {
template <class Text>
bool Safe(Text Name) {
  if (Name.empty() || Name.size() > Longest_Name) return false;
  if (Name.front() == '.' || Name.front() == '-') return false;
  for (const auto c : Name) {
    const auto code = static_cast<unsigned long>(
        static_cast<std::make_unsigned_t<typename Text::value_type>>(c));
    // Blanks split a list line; controls (C0, DEL and C1) are no part of a name.
    if (code <= 32 || code == '/' || (code >= 127 && code < 160) || code > 255) return false;
  }
  return true;
}
}  // namespace

bool Is_Safe_Name(std::wstring_view Name) { return Safe(Name); }
bool Is_Safe_Name(std::string_view Name) { return Safe(Name); }

}  // namespace platform
