/*
 * Carries a project from one version to the next by copying its tree, then opening the new tree's
 * files in an editor one after another, with work sessions opened and closed around most edits.
 * Programs run with the given folder as their directory. A failed copy of the tree throws, while
 * later helper failures are counted and the work goes on. Also here are the splitting of a command
 * text into arguments and the writing of a project's component list.
 */
#include "agents/projects/q-agence-manager-upgrade.hpp"

#include <utility>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace Q::Agence::Manager {

std::vector<std::string> Split_Arguments(std::string_view Text, bool Final_Nul) {
  std::string text(Text);
  if (Final_Nul) text.push_back('\0');
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      word.push_back(text[++i]);
      in_word = true;
    } else if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even with nothing inside it, so "" yields an empty argument, whereas
      // a run of blanks yields none.
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  // A C argument ends at its first NUL: the final NUL alone is an empty word.
  for (auto& w : words) w = w.substr(0, w.find('\0'));
  return words;
}

void Write_Project_List(const Q::Project::PROJECT_RECORD& Project, const std::filesystem::path& folder) {
  // With no components nothing is written, and a list already on disk stays as it is.
  if (Project.Component_Count() == 0) return;
  std::string text = Project.Name + "\n" + Project.Name + "\n";
  for (const auto& component : Project.Components) text += component.Name + "\n";
  platform::Save_File(folder / Project.Directory_Name() / "Project.lst", text);
}

namespace {

std::string Parts(const Q::Versions::version_type& v) {
  return std::to_string(static_cast<std::int32_t>(v.Major)) + " " +
         std::to_string(static_cast<std::int32_t>(v.Minor)) + " " +
         std::to_string(static_cast<std::int32_t>(v.Revision)) + " " +
         std::string(1, static_cast<char>(v.Release));
}

}  // namespace

int Upgrade_Project(const Q::Project::PROJECT_INFO_RECORD& Project,
                    const Q::Versions::version_type& New_Version, Q::Logs::session_array& Sessions,
                    Q::Logs::log_array& Logs, const std::filesystem::path& folder,
                    const Line_Output& Print, Upgrade_Hooks* Hooks) {
  using Q::Logs::log_enum;
  const std::string n = Project.Name;
  const std::string o = Q::Versions::Version_IO::Image(Project.Version, '.');
  const std::string v = Q::Versions::Version_IO::Image(New_Version, '.');
  const std::string old_tree = n + "-" + o, new_tree = n + "-" + v;
  platform::Run_Options in_folder;
  in_folder.Directory = folder;
  // Copied before Capture is set, so the editor, run with in_folder, adds nothing to the log.
  platform::Run_Options helper = in_folder;
  helper.Capture = true;
  helper.Input = std::string();
  std::string log;
  // The log is kept whatever happens; losing it fails nothing.
  struct Log_Keeper {
    const std::filesystem::path file;
    const std::string& text;
    // Runs on a throw as well, so the output of a failed copy is still saved. The exception must
    // be caught here, since one leaving a destructor ends the program.
    ~Log_Keeper() {
      try {
        platform::Save_File(file, text);
      } catch (const std::exception&) {
      }
    }
  } keeper{folder / "nimb-spawn.stdout", log};
  auto run = [&](const std::vector<std::string>& arguments) {
    const auto result = platform::Run_Program(arguments, helper);
    log += result.Output;
    if (result.Status != 0 && Hooks) Hooks->Failed_Helpers += 1;
    return result.Status;
  };
  auto editor = [&](const std::string& path) { platform::Run_Program({"emacs", path}, in_folder); };
  auto edit = [&](log_enum kind, const std::string& path) {
    Q::Logs::Open(Sessions[kind]);
    editor(path);
    Q::Logs::Close(Sessions[kind]);
    Q::Logs::Statistic(Sessions, Logs);
  };

  Print("version " + n + " " + Parts(Project.Version));
  Print("Upgrade " + Parts(New_Version));
  Print("cp -r " + old_tree + " " + new_tree);
  {
    // Called directly and not through run, because nothing after it can work without the new tree;
    // the output joins the log before the throw.
    const auto copy = platform::Run_Program({"cp", "-r", old_tree, new_tree}, helper);
    log += copy.Output;
    if (copy.Status != 0) throw platform::Error("cp -r " + old_tree + " " + new_tree + " failed");
  }
  const std::string old_todo = old_tree + "/log/Todo.lst-" + o;
  const std::string new_todo = new_tree + "/log/Todo.lst-" + v;
  Print("cp " + old_todo + " " + new_todo);
  run({"cp", old_todo, new_todo});
  // The tree is whole, and listed by Tree_Ready, before the user edits anything in it: a crash
  // in the editor then never takes the edits away.
  platform::Save_File(folder / new_tree / "Versions.lst", v + "\n");
  if (Hooks && Hooks->Tree_Ready) Hooks->Tree_Ready();
  Print("emacs " + new_todo);
  editor(new_todo);
  edit(log_enum::PROJECT, new_tree + "/" + n + "/" + n + "/src/" + n + ".adb");
  edit(log_enum::HOWTO, new_tree + "/HOWTO");
  edit(log_enum::HISTORY, new_tree + "/HISTORY");
  const std::string man = new_tree + "/doc/man/man1/" + n + ".1";
  // The page is stored compressed and must be unpacked before the editor opens it. The steps are
  // written out instead of using edit so that gzip runs before the session closes.
  run({"gunzip", man + ".gz"});
  Q::Logs::Open(Sessions[log_enum::MANPAGE]);
  editor(man);
  run({"gzip", man});
  Q::Logs::Close(Sessions[log_enum::MANPAGE]);
  Q::Logs::Statistic(Sessions, Logs);
  edit(log_enum::MAKEFILE, new_tree + "/Makefile");
  run({"make", "-C", new_tree, "head", "tail", "msg", "all", "enlight-sources", "clean"});
  // Reaching this point gives 0 even when helpers failed; Failed_Helpers and the log tell of
  // those.
  return 0;
}

}  // namespace Q::Agence::Manager
