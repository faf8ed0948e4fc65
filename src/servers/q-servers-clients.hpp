// What a validated order makes: the client's project file in its web directory, the planning
// entry and its job in the organizer tree, the development price and unit list, the project
// commands (quick-start script, copy, projects list line) and the client's block in the order
// log "cmd.txt".
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/q-classes.hpp"
#include "model/q-object_trees.hpp"
#include "model/q-projects_manager.hpp"
#include "model/qod/qod.hpp"
#include "platform/time.hpp"

namespace Q::Servers::Clients {

inline constexpr std::string_view Client_Version = "0.0.0r";

// Where a validation works; the paths are absolute.
struct Places {
  std::filesystem::path Web_Root = "/var/www/html/";
  std::filesystem::path Folder;                  // main's own: "cmd.txt"
  std::optional<std::filesystem::path> Projects;  // the projects directory, if configured
  std::optional<std::filesystem::path> Quickstart;  // the quick-start script, if configured
  Q::Object_Trees::Shared_Object_Tree* Organizer = nullptr;
  // main's loaded projects list: its lock guards the "Projects.lst" append, and when the
  // projects directory is main's own folder the new project enters it too, so that the
  // shut-down save keeps its line.
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD* Loaded_Projects = nullptr;
};

// The names of a registration: the program name (trimmed), the project directory name
// ("Name-0.0.0r", narrowed), the client name (trimmed, narrowed). Empty optional when either
// name is all blank or the program name fails platform::Is_Safe_Name (it becomes a directory
// and a line of "Projects.lst"). A client name is a person's name, blanks allowed: it names a
// web directory only when it passes the same rule (Safe_Client); otherwise the order goes on
// as one of a client without a directory.
struct Names {
  std::wstring Program;
  std::string Directory;
  std::string Client;
  bool Safe_Client = false;
};
std::optional<Names> Names_Of(const Qod::ENREGISTREMENT_RECORD& R);

// The client's web directory, when its name may name one and it exists.
std::optional<std::filesystem::path> Client_Directory(const Places& Where, const Names& N);

// S = position of Method + True elements of Context + True elements of Interfaces but NONE.
std::int32_t Schedule_Weight(const Qod::SOLUTION_MODEL_TYPE& Model);

// The unit list of the project file.
std::vector<std::wstring> Unit_List(const Qod::SOLUTION_MODEL_TYPE& Model,
                                    std::wstring_view Program);

// The start of a new planning entry: the 5th of the second month after R's month at 12:00:00
// local time.
platform::Time Planning_Start(platform::Time R);

// Every object of the tree whose class is exactly PLANNING, in pre-order; nothing for null.
void Collect_Planning_Objects(const Q::Classes::Class_Access& Node,
                              std::vector<Q::Classes::Class_Access>& List);

// The project file, the planning entries, the development price and the unit list. Stops at
// the first failure, keeping what was done (lines written, entries added); the order then has
// the development price only when the step went that far. Answers whether it did.
bool Write_Client_Project(const Places& Where, const Names& N,
                          const Qod::ENREGISTREMENT_RECORD& R, Qod::COMMAND_RECORD& Order,
                          platform::Time Now);

// The quick-start script (when configured) and the copy in the client's web directory, then the
// projects list line (under the list's lock; see Places::Loaded_Projects). False (the session
// ends) when the web directory or the projects list is missing, and no line is added when the
// directory is listed already or its project files do not read (the next start would refuse).
// When false, *Why (if given) says why in a few words.
bool Run_Project_Commands(const Places& Where, const Names& N, std::string* Why = nullptr);

// The client's block, appended whole to "cmd.txt". False when the log is missing.
bool Log_New_Client(const Places& Where, const Names& N, const Qod::ENREGISTREMENT_RECORD& R,
                    const Qod::COMMAND_RECORD& Order);

// Appends lines to the order log "cmd.txt" under its one lock, each kept on one line (a line
// break inside one becomes a blank); False when it does not exist (it is never created here).
bool Append_Order_Log(const std::filesystem::path& Folder, const std::vector<std::wstring>& Lines);

}  // namespace Q::Servers::Clients
