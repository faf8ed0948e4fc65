// Work on project trees on disk: the argument split of make and editor runs, the rewrite of a
// project's "Project.lst", and the tree of a new version. Paths are taken in `folder` (where
// the trees lie); programs run there, the process never changes directory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/q/q-logs.hpp"
#include "lib/q/q-versions.hpp"
#include "model/q-project.hpp"

namespace Q::Agence::Manager {

// Words of Text: blanks separate, double quotes group (and are dropped), a backslash makes the
// next character plain. With Final_Nul the text is read as if a NUL ended it, which gives a
// last empty word when the text is empty or ends with a blank: "all " gives [all, ""].
std::vector<std::string> Split_Arguments(std::string_view Text, bool Final_Nul);

// When the project has components, rewrites folder/N-V/Project.lst (through a temporary file):
// the name twice, then one component a line. Otherwise the file is not touched.
// platform::Io_Error when it cannot be written.
void Write_Project_List(const Q::Project::PROJECT_RECORD& Project, const std::filesystem::path& folder);

// Where Upgrade_Project says what it does (a line a call, without its end).
using Line_Output = std::function<void(std::string_view)>;

// What the caller of Upgrade_Project learns and adds.
struct Upgrade_Hooks {
  // Called once the new tree is whole (copied, "Versions.lst" written), before the editor
  // runs; an error it raises stops the upgrade.
  std::function<void()> Tree_Ready;
  // The helper programs (cp, gunzip, gzip, make) after the copy that ended non-zero.
  int Failed_Helpers = 0;
};

// Makes the tree N-V of the new version from N-O: prints and runs cp -r, copies the to-do
// list, opens it in the editor, writes Versions.lst, opens the main source, HOWTO, HISTORY,
// the manual page (between gunzip and gzip) and the Makefile in the editor under the log
// kinds PROJECT, HOWTO, HISTORY, MANPAGE and MAKEFILE, then runs make -C N-V head tail msg
// all enlight-sources clean. Returns 0. Raises platform::Error when cp -r does not end with
// status 0 (nothing after it is done), platform::Spawn_Error when a program is not found,
// platform::Io_Error when Versions.lst cannot be written; the other helpers' failures are
// counted in Hooks and do not stop the sequence. The helpers (all but the editor) read no key
// and write nothing on the screen: their output goes to folder/"nimb-spawn.stdout".
int Upgrade_Project(const Q::Project::PROJECT_INFO_RECORD& Project,
                    const Q::Versions::version_type& New_Version, Q::Logs::session_array& Sessions,
                    Q::Logs::log_array& Logs, const std::filesystem::path& folder,
                    const Line_Output& Print, Upgrade_Hooks* Hooks = nullptr);

}  // namespace Q::Agence::Manager
