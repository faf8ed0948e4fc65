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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/q-project.hpp"
#include "platform/directory.hpp"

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

// A list as it was, to be put back (entries, count and numbers) when a change of it fails.
struct List_Snapshot {
  explicit List_Snapshot(const PROJECTS_MANAGER_RECORD& list);
  void Restore(PROJECTS_MANAGER_RECORD& list) const;

  Projects_DLL Projects;
  std::int32_t Project_Count;
  std::vector<std::int32_t> Numbers;
};

// Where the loaders write their status text (the main procedure: standard output).
using Output_Function = std::function<void(std::string_view)>;

// Reads the projects list from File_Name (relative names are taken in `folder`): nothing when no
// file has that name (a folder or a device of that name is refused, naming it); otherwise
// Project_Count := 0 and each line appends the project of its directory (Create_Project) with its
// work time and the next number; then an empty line on Output. The list is not emptied first. A
// file of more than Max_Projects lines is refused before any project is read. Otherwise stops at
// the first failing line, the projects before it kept: Constraint_Error for a line without a blank,
// seconds that are no number or out of range, a directory named twice, or a project whose files
// name another directory (a name with a blank in its "Project.lst", a "Versions.lst" that is no
// version); any failure of Create_Project. Every refusal names the file and the line:
// "Projects.lst:3: no such project directory: Ledger-1.3.0b".
void Load_Projects(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder = {}, const Output_Function& Output = {});
// The same for the archive list: the directories are taken in the file's own directory
// ("Archives/Ledger-1.4.12c"), the seconds in double precision, no empty line at the end.
void Load_Archives(PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name,
                   const std::filesystem::path& folder = {});

// Rewrite File_Name (through a temporary file and a rename) with one line a named project.
// An empty list writes an empty file, so that the projects it lost stay gone.
// platform::Io_Error when the file cannot be written; the old file is then whole.
// Constraint_Error, nothing written, when two projects name one directory.
void Save_Projects(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name);
void Save_Archives(const PROJECTS_MANAGER_RECORD& List, const std::filesystem::path& File_Name);

// The text of the list's file: the lines Save_Projects writes. Constraint_Error when two
// projects name one directory.
std::string List_Text(const PROJECTS_MANAGER_RECORD& List);

// True when a named project of the list lives in `Directory` ("Ledger-1.4.12c").
bool Names_Directory(const PROJECTS_MANAGER_RECORD& List, const std::string& Directory);

// A change of the list files that may also make or move a project directory. It is written
// first, whole, to the journal file Journal_Name in the working folder, so that a crash cannot
// split it: the next start finishes or undoes it (Finish_Interrupted_Change). Paths are
// relative to the folder. The journal also keeps each list file's text before the change and
// the identity of the directory made, so that the start applies it only to the folder it was
// written for.
inline constexpr const char* Journal_Name = ".projects.journal";
// A directory's device and inode: the one a change made, and no other, may be removed.
using Directory_Identity = platform::Directory_Id;
struct List_Change {
  std::string Made;  // a directory the change makes (removed when it is undone), or empty
  std::string Move_From, Move_To;  // a directory the change renames, or both empty
  std::optional<std::string> Projects_Text;  // the new "Projects.lst"
  std::optional<std::string> Archives_Text;  // the new "Archives/Projects.lst"
  // Made as it was made (Record_Made, Commit_Change); nothing before.
  std::optional<Directory_Identity> Made_Identity = std::nullopt;
};

// Before making Made: writes the journal (the change not ready yet: undone after a crash).
// platform::Io_Error, nothing written, when it cannot.
void Begin_Change(const std::filesystem::path& folder, const List_Change& Change);
// Right after Made is made: notes its identity in Change and in the journal, so that an undo
// at the next start removes that directory and no other (one made but not yet noted is left,
// and the start stops naming it). platform::Io_Error when Made is no directory or the journal
// cannot be written.
void Record_Made(const std::filesystem::path& folder, List_Change& Change);
// Gives up a begun change: removes Made with all it holds (unless it is not the directory
// noted by Record_Made), then the journal. Never raises.
void Abandon_Change(const std::filesystem::path& folder, const List_Change& Change);
// Carries the change out: the journal (ready, with Made's identity), the move,
// "Archives/Projects.lst", then "Projects.lst" (each through Save_File), then the journal is
// removed. On a failure the change is undone (old list texts back, the directory moved back,
// Made removed) and the failure raised; only when the undo fails too does the journal stay, so
// that the next start finishes the change.
void Commit_Change(const std::filesystem::path& folder, const List_Change& Change);
// At start, before the lists are loaded: a ready change is finished (moved when not yet, both
// texts written), one not ready is undone (Made removed). Returns the line that tells the user
// what was done, empty without a journal. Every name read back must be a project directory
// ("Name-version", each part a safe name; a move between the folder and "Archives"), and the
// folder must hold what the journal says: a moved directory in one of its two places, each
// list file the change writes holding its text before or (ready only) after, Made (ready) the
// directory noted, and a Made to remove the very directory noted by Record_Made; a directory
// the journal did not note (a listed project, a file, a link, one of a journal of the first
// format) is never removed. Otherwise Constraint_Error naming the journal and the wrong line
// (".projects.journal:1: ..."), nothing changed. platform::Io_Error, naming it, for a journal
// that cannot be read or a move that cannot be made.
std::string Finish_Interrupted_Change(const std::filesystem::path& folder);

// Seconds and their split: Work_Days = seconds / 86400 rounded, halves away from zero;
// Work_Time the rest in nanoseconds (negative when rounded up). Constraint_Error when the
// days leave -0.5 .. 2147483647.5 or the rest does not fit.
struct Work_Split {
  std::int32_t Work_Days = 0;
  platform::Duration Work_Time{0};
};
Work_Split Split_Seconds(long double seconds);

}  // namespace Q::Projects_Manager
