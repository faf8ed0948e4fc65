#include "lib/q/q-versions.hpp"

#include <limits>
#include <optional>

#include "platform/images.hpp"

namespace Q::Versions::Version_IO {

namespace {

// A natural number of the text, blanks around it allowed; nothing when the text is not one.
std::optional<std::int32_t> Natural(std::string_view text) {
  try {
    std::int64_t v = platform::Integer_Value(text);
    if (v < 0 || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(v);
  } catch (const platform::Constraint_Error&) {
    return std::nullopt;
  }
}

std::string Digits(std::int32_t n) { return std::to_string(n); }

}  // namespace

std::string Image(const version_type& Version, char Separator) {
  std::string text = Digits(Version.Major);
  text += Separator;
  text += Digits(Version.Minor);
  text += Separator;
  text += Digits(Version.Revision);
  text += static_cast<char>(Version.Release);
  return text;
}

version_type Value(std::string_view Text) {
  const std::size_t d1 = Text.find('.');
  if (d1 == std::string_view::npos) return Null_Version;
  const auto major = Natural(Text.substr(0, d1));
  if (!major) return Null_Version;

  const std::size_t d2 = Text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) {
    if (*major > Ada_Version_Max) return Null_Version;
    return version_type{*major, 0, 0, 'a'};
  }
  const auto minor = Natural(Text.substr(d1 + 1, d2 - d1 - 1));
  // The revision runs up to, not including, the last character: the release letter.
  const std::size_t rev_end = Text.size() - 1;
  const auto revision =
      rev_end > d2 ? Natural(Text.substr(d2 + 1, rev_end - d2 - 1)) : std::nullopt;
  if (!minor || !revision) return Null_Version;
  const char release = Text.back();

  version_type v;
  try {
    v.Major = *major;
    v.Minor = *minor;
    v.Revision = *revision;
    v.Release = release;
  } catch (const platform::Constraint_Error&) {
    // The fields placed so far stay; the others keep their defaults.
  }
  return v;
}

}  // namespace Q::Versions::Version_IO
