/*
 * Reads a project from the files of its directory and turns it into its line of a list file.
 * Create_Project fetches the lines through Project_File_Lines, which refuses a missing directory
 * or file by name, and fills a record that the caller gets only when each step has succeeded. Time
 * worked is held as whole days plus a signed rest in nanoseconds; Total_Seconds joins the two, and
 * Put_Project_Line writes the sum after the directory name.
 */
#include "model/q-project.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <thread>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace Q::Project {

namespace {

// The lines of an 8-bit text file, split at each LF (a last line without LF kept).
std::vector<std::string> File_Lines(const std::filesystem::path& path) {
  const std::string text = platform::Read_File(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A closing LF opens no further line: "a", LF, "b", LF gives two lines, while "a", LF, LF gives
  // "a" and an empty line. An empty file gives none.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The directory text followed by "/" and the file name, in `folder` when relative; an empty
// directory text names the file at the root, as the text itself does.
std::filesystem::path File_Of(const std::filesystem::path& folder, const std::string& directory,
                              std::string_view file) {
  return folder / (directory + "/" + std::string(file));
}

// A file of the project's directory, named as the refusals name it: "Ledger-1.4.12c/Copyright".
std::string Shown(const std::string& directory, std::string_view file) {
  return platform::Visible_Latin1(directory) + "/" + std::string(file);
}

// The lines of one of the project's files; a refusal names the file and says what is missing.
std::vector<std::string> Project_File_Lines(const std::filesystem::path& folder,
                                            const std::string& directory, std::string_view file) {
  const auto path = File_Of(folder, directory, file);
  std::error_code ec;
  // Looked at before the file, so that a missing directory is not reported as a missing file; with
  // ec a failed lookup counts as missing instead of throwing.
  if (!std::filesystem::is_directory(folder / directory, ec))
    throw platform::Io_Error("no such project directory: " + platform::Visible_Latin1(directory));
  if (!std::filesystem::is_regular_file(path, ec))
    throw platform::Io_Error(Shown(directory, file) + ": no such file");
  return File_Lines(path);
}

std::string First_Line(const std::filesystem::path& folder, const std::string& directory,
                       std::string_view file, std::string_view what) {
  auto lines = Project_File_Lines(folder, directory, file);
  // A file holding just an LF has one empty line and passes; the check is for a file of no bytes,
  // where front() would be undefined.
  if (lines.empty()) throw platform::End_Error(Shown(directory, file) + ":1: no " + std::string(what));
  return std::move(lines.front());
}

}  // namespace

PROJECT_RECORD::PROJECT_RECORD(std::int32_t capacity) {
  if (capacity < 0 || capacity > Max_Components_Bound) throw platform::Constraint_Error();
  max_components_ = capacity;
}

void PROJECT_RECORD::Add_Component(const std::string& name) {
  if (Component_Count() >= max_components_) throw platform::Constraint_Error();
  COMPONENT_RECORD component;
  component.Name = name;
  Components.push_back(std::move(component));
}

void PROJECT_RECORD::Set_Session_Start(platform::Time time) { Session_Start = time; }

void PROJECT_RECORD::Add_Work_Time(platform::Time time) {
  // Negative when time lies before Session_Start, which lowers Work_Time. Session_Start stays as
  // it is, so a second call without moving it on counts the earlier span again.
  const platform::Duration span = time - Session_Start;
  std::int64_t sum = 0;
  if (__builtin_add_overflow(Work_Time.count(), span.count(), &sum)) {
    throw platform::Constraint_Error("overflow");
  }
  Work_Time = platform::Duration(sum);
}

long double PROJECT_RECORD::Total_Seconds() const {
  // Example: 2 days and -3600000000000 ns give 172800 - 3600 = 169200 seconds.
  return static_cast<long double>(Work_Days) * 86400.0L +
         static_cast<long double>(Work_Time.count()) / 1.0e9L;
}

std::string PROJECT_RECORD::Directory_Name() const {
  return Name + "-" + Q::Versions::Version_IO::Image(Version, '.');
}

void PROJECT_RECORD::Put_Project_Line(std::ostream& file) const {
  if (Name.empty()) return;
  file << Directory_Name() << ' ' << Seconds_Image(Total_Seconds()) << '\n';
}

const PROJECT_RECORD Null_Project{0};

std::shared_ptr<PROJECT_RECORD> New_Blank_Project() {
  return std::make_shared<PROJECT_RECORD>(Null_Project);
}

std::string Seconds_Image(long double seconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17LE", seconds);
  std::string image = buffer;
  // The blank stands where a minus sign would, so the digits begin at the same column for either
  // sign.
  if (image.front() != '-') image.insert(image.begin(), ' ');
  return image;
}

std::shared_ptr<PROJECT_RECORD> Create_Project(const std::string& directory,
                                               const std::filesystem::path& folder) {
  auto project = std::make_shared<PROJECT_RECORD>(Created_Components);
  project->Version =
      Q::Versions::Version_IO::Value(First_Line(folder, directory, "Versions.lst", "version line"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto lines = Project_File_Lines(folder, directory, "Project.lst");
  // The line named is the first one lacking: an empty file gives ":1: no name line", a file of one
  // line ":2: no second line".
  if (lines.size() < 2)
    throw platform::End_Error(Shown(directory, "Project.lst") + ":" + std::to_string(lines.size() + 1) +
                              ": no " + (lines.empty() ? "name line" : "second line"));
  project->Name = lines[0];
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (project->Component_Count() >= project->Max_Components())
      throw platform::Constraint_Error(Shown(directory, "Project.lst") + ":" + std::to_string(i + 1) +
                                       ": more than " + std::to_string(project->Max_Components()) +
                                       " components");
    project->Add_Component(lines[i]);
  }
  project->Copyright = First_Line(folder, directory, "Copyright", "author line");
  return project;
}

}  // namespace Q::Project
