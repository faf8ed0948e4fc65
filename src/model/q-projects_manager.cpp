#include "model/q-projects_manager.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Q::Projects_Manager {

namespace {

void Check_Room(const PROJECTS_MANAGER_RECORD& List) {
  if (List.Project_Count >= List.Max_Projects) throw platform::Constraint_Error();
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A decimal real or integer, blanks around it allowed; Constraint_Error otherwise.
template <class Real>
Real Real_Value(std::string_view text) {
  const std::string digits(Trimmed(text));
  const bool plain = !digits.empty() && digits.find_first_not_of("0123456789+-.eE") == std::string::npos;
  if (!plain) throw platform::Constraint_Error("bad seconds: " + std::string(text));
  char* end = nullptr;
  errno = 0;
  Real value;
  if constexpr (sizeof(Real) == sizeof(double)) {
    value = std::strtod(digits.c_str(), &end);
  } else {
    value = std::strtold(digits.c_str(), &end);
  }
  if (end != digits.c_str() + digits.size() || errno == ERANGE || !std::isfinite(value)) {
    throw platform::Constraint_Error("bad seconds: " + std::string(text));
  }
  return value;
}

template <class Real>
Work_Split Split(Real seconds) {
  const Real quotient = seconds / Real(86400);
  if (!(quotient >= Real(-0.5) && quotient <= Real(2147483647.5))) {
    throw platform::Constraint_Error();
  }
  Real days = std::round(quotient);  // halves away from zero
  if (days > Real(2147483647)) throw platform::Constraint_Error();
  const Real nanoseconds = std::round((seconds - days * Real(86400)) * Real(1.0e9));
  if (!(nanoseconds >= Real(-9.2233720368547758e18) && nanoseconds < Real(9.2233720368547758e18))) {
    throw platform::Constraint_Error("overflow");
  }
  Work_Split split;
  split.Work_Days = static_cast<std::int32_t>(days);
  split.Work_Time = platform::Duration(static_cast<std::int64_t>(nanoseconds));
  return split;
}

std::filesystem::path In_Folder(const std::filesystem::path& folder,
                                const std::filesystem::path& name) {
  return folder.empty() ? name : folder / name;
}

bool Is_Regular(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// One pass over the list file: `directory_prefix` goes before each directory name.
template <class Real>
void Load(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& file,
          const std::filesystem::path& folder, const std::string& directory_prefix) {
  const std::string text = platform::Read_File(file);
  List.Project_Count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;

    const std::size_t blank = line.find(' ');
    const std::string_view directory = blank == std::string_view::npos ? std::string_view{} : line.substr(0, blank);
    const std::string_view seconds_text = blank == std::string_view::npos ? line : line.substr(blank + 1);
    const Work_Split split = Split(Real_Value<Real>(seconds_text));
    Check_Room(List);
    auto project = Q::Project::Create_Project(directory_prefix + std::string(directory), folder);
    project->Work_Days = split.Work_Days;
    project->Work_Time = split.Work_Time;
    List.Append(std::move(project));
  }
}

}  // namespace

void PROJECTS_MANAGER_RECORD::Append(Project_Access project) {
  Check_Room(*this);
  project->Project_Num = Project_Count + 1;
  Project_Count += 1;
  Projects.push_back(std::move(project));
}

void PROJECTS_MANAGER_RECORD::Insert_Before_Last(Project_Access project) {
  Check_Room(*this);
  project->Project_Num = Project_Count + 1;
  Project_Count += 1;
  const auto where = Projects.empty() ? Projects.end() : Projects.end() - 1;
  Projects.insert(where, std::move(project));
}

Work_Split Split_Seconds(long double seconds) { return Split(seconds); }

void Load_Projects(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder, const Output_Function& Output) {
  const auto file = In_Folder(folder, File_Name);
  if (!Is_Regular(file)) return;
  Load<long double>(List, file, folder, "");
  if (Output) Output("\n");
}

void Load_Archives(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder) {
  const auto file = In_Folder(folder, File_Name);
  if (!Is_Regular(file)) return;
  std::string prefix = File_Name.parent_path().string();
  if (!prefix.empty()) prefix += "/";
  Load<double>(List, file, folder, prefix);
}

std::string List_Text(const PROJECTS_MANAGER_RECORD& List) {
  std::ostringstream text;
  for (const auto& project : List.Projects) project->Put_Project_Line(text);
  return text.str();
}

void Save_Projects(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name) {
  platform::Save_File(File_Name, List_Text(List));
}

void Save_Archives(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name) {
  platform::Save_File(File_Name, List_Text(List));
}

}  // namespace Q::Projects_Manager
