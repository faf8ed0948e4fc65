/*
 * Fills the file tables of a project record from wildcard walks of the disk. Prepare_Project makes
 * the record, collects the specification tables its flags ask for and hands over to Load_Project,
 * which turns the lines of the list file into source directories. Every table is filled through
 * Collect, which enforces the text width and the capacity and sorts what each walk finds. Collect
 * appends, so the order of its calls is the order of the groups in a table.
 */
#include "lib/vorn/vorn-projects.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/vorn/vorn-engineering.hpp"
#include "lib/vorn/vorn-tools.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Vorn::Projects {

namespace {

bool Ends_With(std::string_view text, std::string_view suffix) {
  // The size test must come first, since the unsigned subtraction would wrap for a text shorter
  // than the suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Also cuts a text longer than width; Collect checks the trimmed length beforehand, so only blanks
// can be lost.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// The lines of a text file, split at LF, the LF dropped, a last line without LF kept.
std::vector<std::string> Lines_Of(const std::string& path) {
  const std::string text = platform::Read_File(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final LF adds no empty line, but an inner one does: "a\n\nb\n" gives "a", "" and "b". An
  // empty file gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string Base_Name(std::string_view Path) {
  const std::size_t slash = Path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? Path : Path.substr(slash + 1));
}

// Only blanks go; a tab or carriage return at the end stays. A text of blanks alone becomes empty.
std::string Trimmed(std::string_view Text) {
  const std::size_t last = Text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view() : Text.substr(0, last + 1));
}

Instance::Instance(std::int32_t Name_Length, std::int32_t Unit_Max)
    : name_length_(Name_Length), unit_max_(Unit_Max) {
  // Collect casts both limits to unsigned sizes, which relies on their being positive.
  if (Name_Length < 1 || Name_Length > Name_Index_Last || Unit_Max < 1 ||
      Unit_Max > Unit_Index_Last)
    PLATFORM_RAISE(platform::Constraint_Error);
}

void Instance::Collect(LIBRARY_RECORD_TYPE& Table, std::string_view Pattern) const {
  std::string pattern(Pattern);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  const auto width = static_cast<std::size_t>(name_length_);
  // The whole walk is gathered before Table is touched, so a path that is too long raises with the
  // table unchanged. The capacity is checked entry by entry instead: with Unit_Max 2, a third file
  // raises and the first two stay.
  std::vector<std::string> found;
  Tools::Wildcard_Walk(pattern, [&](const std::string& path) {
    if (Trimmed(path).size() > width) PLATFORM_RAISE(platform::Constraint_Error);
    found.push_back(Padded(path, width));
  });
  // std::string orders by unsigned character codes.
  std::sort(found.begin(), found.end());
  for (const std::string& path : found) {
    if (Table.Count() + 1 > static_cast<std::size_t>(unit_max_))
      PLATFORM_RAISE(platform::Constraint_Error);
    Table.Units.push_back({Padded(Base_Name(Trimmed(path)), width), path});
  }
}

void Instance::Add_Sources(PROJECT_RECORD_TYPE& Project, std::string_view Dir) const {
  // Dir is joined to the pattern as it stands, so it must end in a separator: "lib/" searches
  // inside lib, while "lib" would match names beginning with lib.
  Collect(Project.Sources, std::string(Dir) + "*.ad?");
}

void Instance::Collect_Specifications(PROJECT_RECORD_TYPE& Project, std::string_view Dir) const {
  if (!Project.Specifications) PLATFORM_RAISE(platform::Constraint_Error);
  Project.Specifications->Clear();
  Collect(*Project.Specifications, std::string(Dir) + "*.ads");
}

void Instance::Load_Project(PROJECT_RECORD_TYPE& Project, std::string_view Dir) const {
  const std::string dir(Dir);
  const std::string list = dir + "/Project.lst";
  // Done before the list file is looked for, so a project without one still ends with a new
  // description and no sources.
  Engineering::Attach_Project(Project, Engineering::VORNA_PROJECT_TYPE());
  Project.Sources.Clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(list, ec)) return;

  const std::vector<std::string> lines = Lines_Of(list);
  if (lines.size() < 2)
    throw platform::End_Error(list + ":" + std::to_string(lines.size() + 1) + ": no " +
                              (lines.empty() ? "name line" : "second line"));
  const std::string& main = lines[0];

  std::string main_name = Base_Name(Trimmed(main));
  if (Ends_With(main_name, ".adb")) main_name.resize(main_name.size() - 4);
  Project.Main_Name = main_name;

  try {
    // Collect turns the backslashes into "/" before the walk.
    Collect(Project.Sources, dir + "/" + main + "/" + main + "\\src\\*.adb");
  } catch (const platform::Error&) {
    // The main sources are optional: what was found stays, the libraries still load.
  }

  if (lines.size() >= 3) {
    const std::string& library = lines[2];
    if (!library.empty()) Add_Sources(Project, dir + "/" + main + "/" + library + "/src/lib/");
    // The count includes the main sources. Within one directory "a.ads" sorts after "a.adb", so if
    // these come last the name is "a". Libraries from later lines do not change it.
    if (Project.Sources.Count() > 1) {
      std::string name = Trimmed(Project.Sources.Units.back().Name);
      if (Ends_With(name, ".ads")) name.resize(name.size() - 4);
      Project.Library_Name = name;
    }
  }
  for (std::size_t i = 3; i < lines.size(); ++i)
    if (!lines[i].empty()) Add_Sources(Project, dir + "/" + main + "/" + lines[i] + "/src/lib/");
}

void Instance::Prepare_Project(PROJECTS_CONTEXT_RECORD& Context,
                               const Parameters::PROJECTS_PARAMETERS_TYPE& Flags,
                               std::string_view Spec_Dir, std::string_view Gui_Dir,
                               std::string_view Web_Dir, std::string_view Project_Dir) const {
  // With_Gui is a member of each derived class and not of the base, so it is set before the record
  // is stored through the base pointer. The assignment destroys the previous project, and a
  // failure further down leaves the new, partly filled one in Context.
  if (Flags.With_Ada) {
    auto record = std::make_unique<PROJECT_WITH_ADA_RECORD_TYPE>();
    record->With_Gui = Flags.With_Gtk;
    Context.Current_Project = std::move(record);
  } else {
    auto record = std::make_unique<PROJECT_WITHOUT_ADA_RECORD_TYPE>();
    record->With_Gui = Flags.With_Gtk;
    Context.Current_Project = std::move(record);
  }
  PROJECT_RECORD_TYPE& project = *Context.Current_Project;
  // Guarded by the flag that chose the record type, because Collect_Specifications raises for a
  // record without Ada.
  if (Flags.With_Ada) Collect_Specifications(project, Spec_Dir);
  if (Flags.With_Gtk) {
    project.Gui_Specifications.Clear();
    Collect(project.Gui_Specifications, std::string(Gui_Dir) + "*.ads");
  }
  if (Flags.With_Aws) {
    project.Web_Specifications.Clear();
    Collect(project.Web_Specifications, std::string(Web_Dir) + "*.ads");
  }
  // Comes last; its own clearing empties Sources and not the specification tables filled above.
  Load_Project(project, Project_Dir);
}

}  // namespace Vorn::Projects
