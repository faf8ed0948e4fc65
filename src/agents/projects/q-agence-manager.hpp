// The MANAGER agent (mode MANAGER): the current and archived projects, one box each; opening a
// project starts a work session on it; DEL archives the selected project and Tab on the
// archive page restores one, moving its directory and saving both list files as one change
// (a failure rings and leaves directory, files and lists as they were).
//
// The state PLANNING shares (current project, cursor, forms, draft) lives in the agency record;
// the rest is the thread's. Keys are served in the agent's thread inside the console's call;
// a key whose handling fails rings BEL and leaves the state as the failing step left it.
//
// On the new-project page the form is typed (the Name must be a safe name, the Version a
// version) and Ctrl-T makes the tree from the template and lists it at once; the
// project page and console edit a command line (ADD, REMOVE, MAKE, UPGRADE) and run make, the
// editor and the version update session.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "agency/q-agence-modes.hpp"
#include "agents/projects/q-agence-manager-pages.hpp"
#include "agents/projects/q-agence-manager-words.hpp"
#include "lib/q/q-strings.hpp"
#include "lib/vorn/vorn-parameters.hpp"
#include "lib/vorn/vorn-projects.hpp"
#include "lib/vorn/vorn-versions-environment.hpp"

namespace Q::Agence::Manager {

enum class Page_Enum : std::uint8_t {
  PROJECTS_PAGE = 1,
  ARCHIVES_PAGE = 2,
  NEW_PROJECT_PAGE = 4,
  PROJECT_PAGE = 5,
  COMPONENT_PROMPT = 7,
  PROJECT_CONSOLE = 8,
};

// The language the LANG text names: its first two characters, blanks trimmed and case ignored,
// read as EN, FR or C; nothing for an unset, too short or other value.
std::optional<Manager_Language_Enum> Language_Of(const char* Lang);

class MANAGER_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens. Its pages and the voice form.
  Q::Agence::Screen_Size Minimum_Size() const override { return {17, 44}; }
  // Reads USER and LANG (writing "Uncknow language ; " as a line when LANG names no language)
  // and locates make, then starts the thread. `agence` must outlive the record; `folder` is
  // where the project directories, "Archives" and the list files are.
  MANAGER_RECORD(AGENCE_RECORD& agence, std::filesystem::path folder);
  ~MANAGER_RECORD() override;

  // Snapshots for tests, taken while the agent waits between entries.
  Page_Enum Page() const { return page_; }
  Manager_Language_Enum Language() const { return language_; }

  // How a version update session was started.
  enum class Session_Start { CONSOLE_UPGRADE, CONSOLE_CTRL_U, PAGE_UPGRADE, PAGE_CTRL_U };
  // The version update session on the open project; Prefix is the Vorn description's prefix
  // (the Vorn library has none, so the keys pass none). A version whose tree or list entry
  // exists is refused before anything is rewritten. A failure before the new tree is whole
  // removes it and leaves list and file as they were; once whole, the tree stays listed. The
  // key rings on a refusal, a failed write, a helper that failed, and for Ctrl-U; other
  // failures of the word are quiet. The session's time is counted either way. Answers
  // whether it ended normally. Runs in the agent's thread for the keys; a test may call it while the agent
  // waits between entries.
  bool Version_Session(Session_Start How, const std::optional<std::string>& Prefix);

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  bool Own_Entry_Open(int number, bool suspended) const override;

 private:
  using Project_Access = Q::Projects_Manager::Project_Access;

  // The character bodies of the projects and archive pages.
  void Archive_Project(wchar_t character);
  void Restore_Project(wchar_t character);
  void Open_Line(bool console);
  void Start_Session();
  void End_Session();
  void Archive_Selected();
  void Restore_Selected();
  bool Move_And_Save(const std::string& from, const std::string& to,
                     const Q::Projects_Manager::List_Snapshot& projects_before,
                     const Q::Projects_Manager::List_Snapshot& archives_before);
  void Close_Log_Session();

  // The new-project form and the project commands.
  void New_Project(wchar_t character);
  void Create_Project_Tree();
  void Reset_Form();
  void Project_Page_Accept(wchar_t character);
  void Project_Console_Accept(wchar_t character);
  bool Append_To_Line(wchar_t character);
  void Clear_Line();
  std::string Narrow_Line() const;
  void Run_Line(bool console);
  void Make_Run(bool console);
  void Run_Make_In_Tree(const std::string& rest);
  void Editor_Run();
  void Add_Session_Time();
  void Leave_Project();
  void Read_Output(const std::filesystem::path& file);
  void Wake_Previous_Agent();
  void Shown_Line(const std::string& line);
  void Step(bool shown);

  // The cursor keys and paging.
  void Manager_Line_Down_Accept();
  void Manager_Line_Up_Accept();
  void Manager_End_Accept();
  void Home_Accept();
  struct Components_View {
    Q::Projects_Manager::Project_Access Project;
    const Q::Windows::WINDOW_RECORD* Window;
  };
  Components_View Paged_Components() const;
  void Page_Down_Key();
  void Page_Up_Key();

  // Drawing.
  void Draw_Page(bool on_wake);
  void Draw_Projects_Page(bool with_blank_header);
  void Draw_Archives_List();
  void Draw_New_Project_Page();
  void Draw_Project_Page();
  void Draw_Console(bool with_output);
  void Draw_Command_Row(const Q::Windows::WINDOW_RECORD& bottom);
  void Draw_Output();

  int Rows_Per_Page() const;
  void Projects_To_First();
  void Archives_To_First();

  const std::filesystem::path folder_;
  Page_Enum page_ = Page_Enum::PROJECTS_PAGE;
  Manager_Language_Enum language_ = Manager_Language_Enum::EN;
  std::string user_name_;
  std::string make_program_;
  std::vector<std::string> make_arguments_{"all"};

  Manager_Windows windows_;
  int column_offset_ = 0;
  Project_Access archives_cursor_;
  int archives_top_ = 0;
  int archives_row_ = 0;
  int current_archive_num_ = 0;
  int components_top_ = 0;
  int boxes_top_ = 0;
  int selected_component_ = 0;
  Q::Strings::WIDE_STRING_SET output_lines_{65536};
  int output_first_ = 0;
  std::wstring command_text_ = std::wstring(256, L' ');
  int command_length_ = 0;
  Component_Prompt prompt_;
  bool output_shown_ = true;  // false after a key entered the console: its output waits

  std::shared_ptr<Q::Project::PROJECT_RECORD> version_copy_;
  Project_Cmd_Enum command_word_ = Project_Cmd_Enum::NONE;
  std::int32_t component_number_ = 0;
  bool spawn_success_ = false;
  std::int32_t spawn_status_ = 0;
  Vorn::Versions::Environment::New_Files new_files_;

  Vorn::Parameters::PROJECTS_PARAMETERS_TYPE projects_parameters_;
  Vorn::Projects::PROJECTS_CONTEXT_RECORD projects_context_;
};

}  // namespace Q::Agence::Manager
