/*
 * Formats a version as text and copies its parts into the constants of a project's source. Each
 * setter rereads the version first, so the saved file, when there is one, wins over an unsaved
 * change in memory. The new text then goes to the spec rewriting of Editting.
 */
#include "lib/vorn/vorn-versions-version_io.hpp"

#include "lib/vorn/vorn-tools.hpp"
#include "lib/vorn/vorn-versions-editting.hpp"

namespace Vorn::Versions::Version_IO {

std::string Image(const Version_Type& Version, char Separator) {
  // The leading string makes each "+" append; the separator and release are characters, not
  // numbers to add.
  return Tools::Image(Version.Major) + Separator + Tools::Image(Version.Minor) + Separator +
         Tools::Image(Version.Revision) + Version.Release;
}

void Set_Current_Major(Store& versions, std::string_view Root, std::string_view Project) {
  versions.Read_Version();
  Editting::Change_Spec_Value(Root, Project, "Current_Major", Tools::Image(versions.Version.Major),
                              "versions");
}

void Set_Current_Minor(Store& versions, std::string_view Root, std::string_view Project) {
  versions.Read_Version();
  Editting::Change_Spec_Value(Root, Project, "Current_Minor", Tools::Image(versions.Version.Minor),
                              "versions");
}

void Set_Current_Revision(Store& versions, std::string_view Root, std::string_view Project) {
  versions.Read_Version();
  Editting::Change_Spec_Value(Root, Project, "Current_Revision",
                              Tools::Image(versions.Version.Revision), "versions");
}

void Set_Current_Release(Store& versions, std::string_view Root, std::string_view Project) {
  versions.Read_Version();
  // The braces list the three characters of the string, so a release of r is written with its
  // quotes.
  const std::string literal{'\'', versions.Version.Release, '\''};
  Editting::Change_Spec_Value(Root, Project, "Current_Release", literal, "versions");
}

}  // namespace Vorn::Versions::Version_IO
