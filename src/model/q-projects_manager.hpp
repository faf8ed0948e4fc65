// A list of projects and its file: the current projects ("Projects.lst") and the archived
// ones ("Archives/Projects.lst"), one line a project: "Name-Version", a blank, the seconds of
// work ("Ledger-1.4.12c  3.60000000000000000E+03").
//
// Each list has one lock (`Lock`), held by whoever changes or saves it while other threads
// run: the main procedure's load and shut-down save, the MANAGER and PLANNING agents where they
// change, reload or save it, and the main server's validations, which append a line to
// "Projects.lst" and, when it is main's own, the project to the loaded list. Projects are held
// by shared ownership, so a project kept elsewhere (the current project, a draft) outlives its
// removal from a list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/q-project.hpp"

namespace Q::Projects_Manager {

using Project_Access = std::shared_ptr<Q::Project::PROJECT_RECORD>;
// The projects in display and file order.
using Projects_DLL = std::vector<Project_Access>;

inline constexpr std::int32_t Max_Projects_Bound = 4096;

// Recursive, so that a body holding it may call a helper that takes it too. A copied list gets
// a lock of its own.
class List_Lock {
 public:
  List_Lock() = default;
  List_Lock(const List_Lock&) {}
  List_Lock& operator=(const List_Lock&) { return *this; }
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

struct PROJECTS_MANAGER_RECORD {
  mutable List_Lock Lock;
  std::int32_t Max_Projects = Max_Projects_Bound;
  // The highest number handed out since the last load; never goes down otherwise.
  std::int32_t Project_Count = 0;
  Projects_DLL Projects;

  // Gives `project` the next number and appends it (Constraint_Error past Max_Projects,
  // nothing changed).
  void Append(Project_Access project);
  // The same, inserted before the last entry (the blank project); appended when empty.
  void Insert_Before_Last(Project_Access project);
};

// Where the loaders write their status text (the main procedure: standard output).
using Output_Function = std::function<void(std::string_view)>;

// Reads the projects list from File_Name (relative names are taken in `folder`): nothing when
// it is not a regular file; otherwise Project_Count := 0 and each line appends the project of
// its directory (Create_Project) with its work time and the next number; then an empty line on
// Output. The list is not emptied first. Stops at the first failing line, the projects before
// it kept: Constraint_Error for seconds that are no number or out of range or a 4097th
// project, any failure of Create_Project.
void Load_Projects(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder = {}, const Output_Function& Output = {});
// The same for the archive list: the directories are taken in the file's own directory
// ("Archives/Ledger-1.4.12c"), the seconds in double precision, no empty line at the end.
void Load_Archives(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder = {});

// Rewrite File_Name (through a temporary file and a rename) with one line a named project.
// An empty list writes an empty file, so that the projects it lost stay gone.
// platform::Io_Error when the file cannot be written; the old file is then whole.
void Save_Projects(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name);
void Save_Archives(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name);

// The text of the list's file: the lines Save_Projects writes.
std::string List_Text(const PROJECTS_MANAGER_RECORD& List);

// Seconds and their split: Work_Days = seconds / 86400 rounded, halves away from zero;
// Work_Time the rest in nanoseconds (negative when rounded up). Constraint_Error when the
// days leave -0.5 .. 2147483647.5 or the rest does not fit.
struct Work_Split {
  std::int32_t Work_Days = 0;
  platform::Duration Work_Time{0};
};
Work_Split Split_Seconds(long double seconds);

}  // namespace Q::Projects_Manager
