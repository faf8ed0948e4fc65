/*
 * Runs the terminal pages on which projects are listed, opened, archived and restored, with page_
 * telling which page receives the input. On_Character and On_Key choose a handler from page_; a
 * handler may change page_, and the drawing that follows shows the page that results. The project
 * lists, their cursor and the current project live in the shared agency record, so wake, character
 * and key handling hold the lock of Projects. Opening a project starts a timed session that
 * End_Session closes. Archiving and restoring change both lists in memory first, then commit them
 * with the directory move or put them back.
 */
#include "agents/projects/q-agence-manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/q-logs.hpp"
#include "lib/vorn/vorn-versions.hpp"
#include "platform/enums.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Manager {

namespace {

using Q::Projects_Manager::Project_Access;
using Q::Projects_Manager::PROJECTS_MANAGER_RECORD;

// The position of `entry` in the list, or none when the cursor rests on no entry.
std::optional<std::size_t> Index_Of(const PROJECTS_MANAGER_RECORD& List, const Project_Access& entry) {
  // Entries are compared by pointer, not by number or name, so a cursor left on a project that has
  // gone from the list is not found.
  if (!entry) return std::nullopt;
  const auto& projects = List.Projects;
  const auto found = std::find(projects.begin(), projects.end(), entry);
  if (found == projects.end()) return std::nullopt;
  return static_cast<std::size_t>(found - projects.begin());
}

// Project_Count is left alone: Restore_Selected numbers from it, so it must not be taken for the
// size of the list.
void Erase(PROJECTS_MANAGER_RECORD& List, const Project_Access& entry) {
  auto& projects = List.Projects;
  projects.erase(std::remove(projects.begin(), projects.end(), entry), projects.end());
}

std::wstring Wide(const std::string& text) { return platform::From_Latin1(text); }

// A list page's cursor moves one entry: the row follows it until the page's last (or
// first) row, then the page scrolls. False when the cursor rests on no entry or at the end.
bool Step_Down(const PROJECTS_MANAGER_RECORD& List, Project_Access& cursor, std::int32_t& row,
               std::int32_t& top, int rows) {
  const auto at = Index_Of(List, cursor);
  if (!at || *at + 1 >= List.Projects.size()) return false;
  cursor = List.Projects[*at + 1];
  // With 4 rows the cursor's row goes 0, 1, 2, 3; from there each step keeps row 3 and raises top
  // by one.
  if (row >= rows - 1) {
    if (top < static_cast<int>(List.Projects.size())) top += 1;
  } else {
    row += 1;
  }
  return true;
}

bool Step_Up(const PROJECTS_MANAGER_RECORD& List, Project_Access& cursor, std::int32_t& row,
             std::int32_t& top) {
  const auto at = Index_Of(List, cursor);
  if (!at || *at == 0) return false;
  cursor = List.Projects[*at - 1];
  // The mirror of Step_Down: the page scrolls only once the cursor is on its first row.
  if (row > 0) {
    row -= 1;
  } else if (top > 0) {
    top -= 1;
  }
  return true;
}

// The cursor on the list's last entry (the list is not empty), shown on the page's last row.
void To_Last(const PROJECTS_MANAGER_RECORD& List, Project_Access& cursor, std::int32_t& row,
             std::int32_t& top, int rows) {
  const int n = static_cast<int>(List.Projects.size());
  cursor = List.Projects.back();
  row = n - 1;
  top = std::max(0, n - rows - 1);
}

// The text cursor back in the form's current field, once the fields are drawn.
void Draw_Form_Cursor(const PROJECT_FORM& form) {
  // A Current outside 1 to 5 redraws nothing. Otherwise only the first Length characters are
  // written again, which leaves out the blank padding.
  if (form.Current >= 1 && form.Current <= 5) {
    const auto& field = form.Fields[form.Current];
    Put_Text(field.Window, field.Line, field.Column,
             std::wstring_view(field.Text).substr(0, static_cast<std::size_t>(field.Length)));
  }
}

}  // namespace

// Only the first two characters count: "fr_FR" gives FR, while "de_DE" matches no value and gives
// none, as does a null or shorter string.
std::optional<Manager_Language_Enum> Language_Of(const char* Lang) {
  if (Lang == nullptr || std::strlen(Lang) < 2) return std::nullopt;
  const std::string first_two(Lang, 2);
  try {
    return platform::Value<Manager_Language_Enum>(first_two);
  } catch (const platform::Constraint_Error&) {
    return std::nullopt;
  }
}

// Start comes last, so that the layout, the program path, the user name and the language are set
// before the agent begins to run.
MANAGER_RECORD::MANAGER_RECORD(AGENCE_RECORD& agence, std::filesystem::path folder)
    : ALL_MODE(Q::Mode_Enum::MANAGER, agence), folder_(std::move(folder)) {
  try {
    Manager_Windows_Layout(windows_, agence, 0);
  } catch (const platform::Error&) {
    // A terminal too small for the pages: the wake lays them out again and fails there.
  }
  make_program_ = platform::Locate_Program("make");
  if (const char* user = std::getenv("USER")) user_name_ = user;
  if (auto language = Language_Of(std::getenv("LANG"))) {
    // When LANG is unset or not recognised, language_ keeps its initial value and a line is
    // printed instead.
    language_ = *language;
  } else {
    agence.Put_Line("Uncknow language ; ");
  }
  Start();
}

// The thread is ended in the body, while the members its handlers use still exist; they are
// destroyed only afterwards.
MANAGER_RECORD::~MANAGER_RECORD() { End_Thread(); }

// Entry 4 is open in both states; the other entries of the agent's own only while awake.
bool MANAGER_RECORD::Own_Entry_Open(int number, bool suspended) const {
  return number == 4 || !suspended;
}

// A project takes five terminal lines and seven are kept for the rest: 42 lines give 7 projects,
// 24 lines give 3.
int MANAGER_RECORD::Rows_Per_Page() const { return (Agence->Term_Lines - 7) / 5; }

// The cursor on the first project, which becomes the current one; nothing on an empty list.
void MANAGER_RECORD::Projects_To_First() {
  auto& projects = Agence->Projects;
  if (projects.Projects.empty()) return;
  Agence->Projects_Cursor = projects.Projects.front();
  Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
  Agence->Current_Project = Helpers::Find_Project(projects, Agence->Current_Project_Num);
}

// The archives page back at its top, its cursor on the first archive; nothing when none.
void MANAGER_RECORD::Archives_To_First() {
  // After the last archive is restored the cursor keeps pointing at that project, which Index_Of
  // then no longer finds among the archives.
  const auto& archives = Agence->Archived_Projects.Projects;
  if (archives.empty()) return;
  archives_cursor_ = archives.front();
  current_archive_num_ = archives_cursor_->Project_Num;
  archives_top_ = 0;
  archives_row_ = 0;
}

// ---- Wake.

// Each body holds the projects list's lock: a validation of the main server may enter a
// project meanwhile (the lock is recursive, the bodies' helpers take it again).
void MANAGER_RECORD::On_Wake(int offset, bool) {
  std::lock_guard lock(Agence->Projects.Lock);
  Manager_Windows_Layout(windows_, *Agence, offset);
  column_offset_ = offset;
  auto& projects = Agence->Projects;
  // The cursor may rest on a project that has left the list while the agent slept. The number is
  // cleared first, because Projects_To_First changes nothing on an empty list and the old number
  // would otherwise stay current.
  if (!Index_Of(projects, Agence->Projects_Cursor)) {
    Agence->Current_Project_Num = 0;
    Projects_To_First();
  }
  const auto& archives = Agence->Archived_Projects;
  if (!Index_Of(archives, archives_cursor_) && !archives.Projects.empty())
    archives_cursor_ = archives.Projects.front();
  Draw_Page(true);
}

// ---- Characters.

void MANAGER_RECORD::On_Character(wchar_t character) {
  std::lock_guard lock(Agence->Projects.Lock);
  // The handler runs before the drawing, and Draw_Page looks at page_ again: a key that opens
  // another page therefore shows that page at once.
  switch (page_) {
    case Page_Enum::PROJECTS_PAGE:
      Archive_Project(character);
      Draw_Page(false);
      break;
    case Page_Enum::ARCHIVES_PAGE:
      Restore_Project(character);
      // While the archives page stays open only its list is redrawn; leaving it needs a full
      // drawing of the page that replaces it.
      if (page_ == Page_Enum::ARCHIVES_PAGE) {
        Draw_Archives_List();
      } else {
        Draw_Page(false);
      }
      break;
    case Page_Enum::NEW_PROJECT_PAGE:
      New_Project(character);  // draws what it changes
      break;
    case Page_Enum::PROJECT_PAGE:
      Project_Page_Accept(character);
      Draw_Page(false);
      break;
    case Page_Enum::PROJECT_CONSOLE:
      Project_Console_Accept(character);
      Draw_Page(false);
      break;
    case Page_Enum::COMPONENT_PROMPT:
      // A true result ends the prompt and gives the keys back to the project page; otherwise the
      // next character comes to the prompt again.
      if (Component_Prompt_Accept(prompt_, character, Agence->Current_Project.get(),
                                  windows_.Project_Set.Bottom_Window, *Agence))
        page_ = Page_Enum::PROJECT_PAGE;
      Draw_Project_Page();
      break;
  }
}

// Enter opens the selected line as a page, Tab opens it as a console, and 127 (the delete
// character) moves the project to the archives.
void MANAGER_RECORD::Archive_Project(wchar_t character) {
  switch (character) {
    case L'\n':
      Open_Line(false);
      break;
    case L'\t':
      Open_Line(true);
      break;
    case 127:
      Archive_Selected();
      break;
    default:
      break;
  }
}

void MANAGER_RECORD::Restore_Project(wchar_t character) {
  if (character == L'\t') Restore_Selected();
  // End_Session serves here as the way back to the projects page; without an open session it adds
  // no time.
  if (character == 127) End_Session();
}

void MANAGER_RECORD::Open_Line(bool console) {
  const auto& projects = Agence->Projects;
  if (!Index_Of(projects, Agence->Projects_Cursor)) return;
  Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
  // An entry numbered 0 is not a project to open: Enter on it leads to the new-project form and
  // Tab to the archives. Both return before a session is started.
  if (Agence->Current_Project_Num == 0) {
    if (!console) {
      Agence->New_Project_Form = Project_Form_Layout(windows_.Form_Set);
      Agence->Draft_Project = std::make_shared<Q::Project::PROJECT_RECORD>(Q::Project::Created_Components);
      components_top_ = 0;
      page_ = Page_Enum::NEW_PROJECT_PAGE;
    } else {
      Archives_To_First();
      page_ = Page_Enum::ARCHIVES_PAGE;
    }
    return;
  }
  // The project is looked up by its number, and nothing is opened when the lookup fails.
  Agence->Current_Project = Helpers::Find_Project(projects, Agence->Current_Project_Num);
  if (!Agence->Current_Project) return;
  // The session starts before page_ changes, so an error raised while the project is loaded leaves
  // the user on the page they were on.
  Start_Session();
  Agence->Open_Project_Form = Project_Form_Layout(windows_.Project_Set);
  components_top_ = 0;
  if (!console) {
    Fill_Project_Form(Agence->Open_Project_Form, *Agence->Current_Project);
    page_ = Page_Enum::PROJECT_PAGE;
  } else {
    selected_component_ = 0;
    boxes_top_ = 0;
    // The first drawing of the console shows an empty output window; Draw_Page then sets this to
    // true, and later drawings print the output lines.
    output_shown_ = false;
    page_ = Page_Enum::PROJECT_CONSOLE;
  }
}

// The Vorn description of the project is loaded first: a project that cannot be described
// starts no session.
void MANAGER_RECORD::Start_Session() {
  // The description is kept in a local pointer until it has loaded, so a failed load leaves the
  // previous Current_Project of the context in place.
  auto& project = *Agence->Current_Project;
  std::unique_ptr<Vorn::Projects::PROJECT_RECORD_TYPE> description;
  if (projects_parameters_.With_Ada) {
    description = std::make_unique<Vorn::Projects::PROJECT_WITH_ADA_RECORD_TYPE>();
  } else {
    description = std::make_unique<Vorn::Projects::PROJECT_WITHOUT_ADA_RECORD_TYPE>();
  }
  projects_context_.Projects_Parameters = projects_parameters_;
  Vorn::Projects::Instance(projects_parameters_)
      .Load_Project(*description, (folder_ / project.Directory_Name()).string());
  projects_context_.Current_Project = std::move(description);

  // One clock reading serves both the start date written for the versions and the start of the
  // session, so the two cannot disagree.
  const platform::Time now = platform::Time::Clock();
  Vorn::Versions::Store versions(folder_);
  versions.Start_Date = Vorn::Versions::Date_Of(now);
  versions.Write_Start_Date();
  Q::Logs::Open(Agence->Sessions[Q::Logs::log_enum::PROJECT]);
  project.Set_Session_Start(now);
  // Set last: End_Session counts time only for a session whose opening steps all succeeded.
  Agence->Project_Session_Open = true;
}

// The session's time is added once: a key that ends no open session adds nothing.
void MANAGER_RECORD::End_Session() {
  if (!Agence->Current_Project) return;
  // Clearing the flag along with adding the time is what keeps a second call from counting the
  // same hours twice. The page change below it happens in both cases.
  if (Agence->Project_Session_Open) {
    Agence->Current_Project->Add_Work_Time(platform::Time::Clock());
    Agence->Project_Session_Open = false;
    Close_Log_Session();
  }
  page_ = Page_Enum::PROJECTS_PAGE;
}

void MANAGER_RECORD::Close_Log_Session() {
  // The session is closed before the statistics run, so that they work on a table in which it has
  // ended.
  Q::Logs::Close(Agence->Sessions[Q::Logs::log_enum::PROJECT]);
  Q::Logs::Statistic(Agence->Sessions, Agence->Log_Table);
}

// Moves a project directory and saves both lists as one change; on a failure the lists are
// put back as the files have them and the key rings.
bool MANAGER_RECORD::Move_And_Save(const std::string& from, const std::string& to,
                                   const Q::Projects_Manager::List_Snapshot& projects_before,
                                   const Q::Projects_Manager::List_Snapshot& archives_before) {
  auto& projects = Agence->Projects;
  auto& archives = Agence->Archived_Projects;
  // The texts are made from the lists in memory, so the caller must have taken its snapshots and
  // then changed the lists before calling. Building the texts is inside the try as well: an error
  // there also puts both lists back and sounds the bell.
  try {
    Q::Projects_Manager::List_Change change;
    change.Move_From = from;
    change.Move_To = to;
    change.Archives_Text = Q::Projects_Manager::List_Text(archives);
    change.Projects_Text = Q::Projects_Manager::List_Text(projects);
    Q::Projects_Manager::Commit_Change(folder_, change);
    return true;
  } catch (const std::exception&) {
    projects_before.Restore(projects);
    archives_before.Restore(archives);
    Agence->Put("\x07");
    return false;
  }
}

void MANAGER_RECORD::Archive_Selected() {
  auto& projects = Agence->Projects;
  std::lock_guard lock(projects.Lock);  // a validation may append meanwhile
  auto& archives = Agence->Archived_Projects;
  // A full archive list, or a current entry numbered 0, refuses the key without a sound.
  if (archives.Project_Count >= archives.Max_Projects || Agence->Current_Project_Num == 0) return;
  const Project_Access project = Helpers::Find_Project(projects, Agence->Current_Project_Num);
  if (!project || project->Name.empty()) return;
  archives_cursor_ = archives.Projects.empty() ? nullptr : archives.Projects.back();
  // Both snapshots must come before Append and Erase, since they are what Move_And_Save goes back
  // to.
  const Q::Projects_Manager::List_Snapshot projects_before(projects), archives_before(archives);
  archives.Append(project);
  Erase(projects, project);
  const std::string directory = project->Directory_Name();
  // On failure the lists are as before, so the cursor and the current project still fit and are
  // left alone.
  if (!Move_And_Save(directory, "Archives/" + directory, projects_before, archives_before)) return;
  // The cursor's project is no longer in this list. The cursor, number, current project and scroll
  // position move together to the first entry; changing only some of them would show one project
  // and act on another.
  if (!projects.Projects.empty()) {
    Agence->Projects_Cursor = projects.Projects.front();
    Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
    Agence->Current_Project = Agence->Projects_Cursor;
    Agence->Projects_Top = 0;
    Agence->Projects_Row = 0;
  }
}

void MANAGER_RECORD::Restore_Selected() {
  auto& projects = Agence->Projects;
  auto& archives = Agence->Archived_Projects;
  // A local function, so that each early return still reaches the common ending below: the
  // archives page is reset, the log session closed and the projects page shown, whether or not
  // something was restored.
  auto restore = [&] {
    std::lock_guard lock(projects.Lock);  // a validation may append meanwhile
    if (!Index_Of(archives, archives_cursor_)) return;
    if (projects.Project_Count >= projects.Max_Projects || archives_cursor_->Project_Num == 0)
      return;
    // The cursor is put on the entry that is first now, before the restored project is inserted
    // ahead of it.
    if (!projects.Projects.empty()) {
      Agence->Projects_Cursor = projects.Projects.front();
      Agence->Projects_Top = 0;
      Agence->Projects_Row = 0;
    }
    const Project_Access project = Helpers::Find_Project(archives, archives_cursor_->Project_Num);
    if (!project || project->Name.empty()) return;
    // Taken before the number, the count and the lists change, for the same reason as in
    // Archive_Selected.
    const Q::Projects_Manager::List_Snapshot projects_before(projects), archives_before(archives);
    // The project gets a new number instead of its old one: with a count of 5 it becomes 6, and
    // the count follows to 6.
    project->Project_Num = projects.Project_Count + 1;
    projects.Project_Count += 1;
    projects.Projects.insert(projects.Projects.begin(), project);
    Erase(archives, project);
    const std::string directory = project->Directory_Name();
    if (!Move_And_Save("Archives/" + directory, directory, projects_before, archives_before)) return;
    // The insertion moved the cursor's entry down by one. With [A, B] and X restored the list is
    // [X, A, B], the cursor is still on A, and its row becomes 1.
    if (Index_Of(projects, Agence->Projects_Cursor))
      Agence->Projects_Row = static_cast<std::int32_t>(*Index_Of(projects, Agence->Projects_Cursor));
  };
  restore();
  Archives_To_First();
  Close_Log_Session();
  page_ = Page_Enum::PROJECTS_PAGE;
}

// ---- Keys.

void MANAGER_RECORD::On_Key(Action_Enum action) {
  std::lock_guard lock(Agence->Projects.Lock);
  // Unlike most characters, these keys get no drawing afterwards: each handler draws what it
  // changed, and does nothing on pages where the key has no use.
  switch (action) {
    case Action_Enum::PAGE_DOWN:
      Page_Down_Key();
      break;
    case Action_Enum::PAGE_UP:
      Page_Up_Key();
      break;
    case Action_Enum::LINE_UP:
      Manager_Line_Up_Accept();
      break;
    case Action_Enum::LINE_DOWN:
      Manager_Line_Down_Accept();
      break;
    case Action_Enum::HOME:
      Home_Accept();
      break;
    case Action_Enum::END_KEY:
      Manager_End_Accept();
      break;
    default:
      break;
  }
}

void MANAGER_RECORD::Manager_Line_Down_Accept() {
  const int r = Rows_Per_Page();
  if (page_ == Page_Enum::PROJECTS_PAGE) {
    auto& list = Agence->Projects;
    if (Step_Down(list, Agence->Projects_Cursor, Agence->Projects_Row, Agence->Projects_Top, r))
      Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
    // Looked up again even when the cursor did not move, so that the header drawn next fits the
    // current number.
    Agence->Current_Project = Helpers::Find_Project(list, Agence->Current_Project_Num);
    Draw_Projects_Page(true);
  } else if (page_ == Page_Enum::ARCHIVES_PAGE) {
    if (Step_Down(Agence->Archived_Projects, archives_cursor_, archives_row_, archives_top_, r))
      current_archive_num_ = archives_cursor_->Project_Num;
    Draw_Archives_List();
  } else if (page_ == Page_Enum::PROJECT_CONSOLE) {
    // The selection runs from 0 to the number of components inclusive: with 3 components it stops
    // at 3.
    if (Agence->Current_Project &&
        selected_component_ + 1 <= Agence->Current_Project->Component_Count()) {
      selected_component_ += 1;
      Draw_Console(true);
    }
  }
}

void MANAGER_RECORD::Manager_Line_Up_Accept() {
  if (page_ == Page_Enum::PROJECTS_PAGE) {
    auto& list = Agence->Projects;
    if (Step_Up(list, Agence->Projects_Cursor, Agence->Projects_Row, Agence->Projects_Top))
      Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
    Agence->Current_Project = Helpers::Find_Project(list, Agence->Current_Project_Num);
    Draw_Projects_Page(true);
  } else if (page_ == Page_Enum::ARCHIVES_PAGE) {
    auto& list = Agence->Archived_Projects;
    if (Index_Of(list, archives_cursor_)) {
      // On the first archive the cursor stays, but its number is taken up.
      Step_Up(list, archives_cursor_, archives_row_, archives_top_);
      current_archive_num_ = archives_cursor_->Project_Num;
    }
    Draw_Archives_List();
  } else if (page_ == Page_Enum::PROJECT_CONSOLE) {
    // At selection 0, or without a project, the bell sounds; the other direction stops silently.
    if (Agence->Current_Project && selected_component_ >= 1) {
      selected_component_ -= 1;
      Draw_Console(true);
    } else {
      Agence->Put("\x07");
    }
  }
}

void MANAGER_RECORD::Manager_End_Accept() {
  const int r = Rows_Per_Page();
  if (page_ == Page_Enum::PROJECTS_PAGE) {
    auto& list = Agence->Projects;
    // To_Last reads the last entry of the list, so an empty list must return first.
    if (list.Projects.empty()) return;
    To_Last(list, Agence->Projects_Cursor, Agence->Projects_Row, Agence->Projects_Top, r);
    Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
    Agence->Current_Project = Helpers::Find_Project(list, Agence->Current_Project_Num);
    Draw_Projects_Page(true);
  } else if (page_ == Page_Enum::ARCHIVES_PAGE) {
    auto& list = Agence->Archived_Projects;
    if (list.Projects.empty()) return;
    To_Last(list, archives_cursor_, archives_row_, archives_top_, r);
    current_archive_num_ = archives_cursor_->Project_Num;
    Draw_Archives_List();
  }
}

void MANAGER_RECORD::Home_Accept() {
  if (page_ == Page_Enum::PROJECTS_PAGE) {
    // This moves the cursor and the current project but not the scroll position, which is
    // therefore reset here; Archives_To_First resets its own.
    Projects_To_First();
    Agence->Projects_Top = 0;
    Agence->Projects_Row = 0;
    Draw_Projects_Page(true);
  } else if (page_ == Page_Enum::ARCHIVES_PAGE) {
    if (Agence->Archived_Projects.Projects.empty()) return;
    Archives_To_First();
    Draw_Archives_List();
  }
}

// The components list that the paging keys move: the open project's, or the draft's on the
// new-project form.
MANAGER_RECORD::Components_View MANAGER_RECORD::Paged_Components() const {
  // Any page but the project page yields the draft, so callers check first that they are on one of
  // the two pages.
  const bool project_page = page_ == Page_Enum::PROJECT_PAGE;
  return {project_page ? Agence->Current_Project : Agence->Draft_Project,
          project_page ? &windows_.Project_Set.Components_Window
                       : &windows_.Form_Set.Components_Window};
}

void MANAGER_RECORD::Page_Down_Key() {
  if (page_ == Page_Enum::PROJECT_PAGE || page_ == Page_Enum::NEW_PROJECT_PAGE) {
    const auto [project, w] = Paged_Components();
    const auto& window = *w;
    const int r = window.Win.Lines - 2;
    // The page moves by a whole window and only when a component remains to be shown: with 25
    // components and 10 rows the top goes 0, 10, 20 and stays there.
    if (project && components_top_ + r < project->Component_Count()) {
      components_top_ += r;
      Draw_Component_Lines(*project, window, components_top_);
    }
  } else if (page_ == Page_Enum::PROJECT_CONSOLE) {
    const int h = (Agence->Term_Lines - 8) / 2;
    // With 40 terminal lines h is 16, so a press moves 13 lines and keeps some of the old ones in
    // view. The new first line is limited to Count, and the test below keeps the key from moving
    // backwards.
    const int n = std::min(output_first_ + h - 3, static_cast<int>(output_lines_.Count));
    if (n > output_first_) output_first_ = n;
    Draw_Output();
  }
}

void MANAGER_RECORD::Page_Up_Key() {
  if (page_ == Page_Enum::PROJECT_PAGE || page_ == Page_Enum::NEW_PROJECT_PAGE) {
    const auto [project, w] = Paged_Components();
    const auto& window = *w;
    const int r = window.Win.Lines - 2;
    const int before = components_top_;
    // A top smaller than one page goes to 0 instead of below it, and an unchanged top is not
    // redrawn.
    components_top_ = components_top_ >= r ? components_top_ - r : 0;
    if (project && components_top_ != before) Draw_Component_Lines(*project, window, components_top_);
  } else if (page_ == Page_Enum::PROJECT_CONSOLE) {
    const int h = (Agence->Term_Lines - 8) / 2;
    // Goes back h + 2 lines and stops at 0: with h = 16, a first line of 40 becomes 22, and one of
    // 13 becomes max(-3, 2) - 2 = 0.
    output_first_ = std::max(output_first_ - h, 2) - 2;
    Draw_Output();
  }
}

// ---- Drawing.

void MANAGER_RECORD::Draw_Page(bool on_wake) {
  switch (page_) {
    case Page_Enum::PROJECTS_PAGE:
      Draw_Projects_Page(on_wake);
      break;
    case Page_Enum::ARCHIVES_PAGE:
      windows_.Header_Window.Draw_Window();
      Draw_Archives_List();
      break;
    case Page_Enum::NEW_PROJECT_PAGE:
      Draw_New_Project_Page();
      break;
    case Page_Enum::PROJECT_PAGE:
      Draw_Project_Page();
      break;
    case Page_Enum::COMPONENT_PROMPT:
      if (on_wake) {
        Draw_New_Project_Page();
        Put_Text(windows_.Project_Set.Bottom_Window, 1, 1,
                 L"Line num : " + prompt_.Text.substr(0, static_cast<std::size_t>(prompt_.Length)));
      } else {
        Draw_Project_Page();
      }
      break;
    case Page_Enum::PROJECT_CONSOLE:
      // A wake puts the selection back at 0 and asks for the output lines at once, even if the
      // console had not shown them yet.
      if (on_wake) {
        selected_component_ = 0;
        output_shown_ = true;
      }
      Draw_Console(output_shown_);
      output_shown_ = true;
      break;
  }
}

void MANAGER_RECORD::Draw_Projects_Page(bool with_blank_header) {
  const auto& current = Agence->Current_Project;
  // Without a current project the header is left as it is on the screen, unless the caller asks
  // for a blank one, which is drawn from Null_Project.
  if (current || with_blank_header) {
    windows_.Header_Window.Draw_Window();
    Draw_Project_Header(current ? *current : Q::Project::Null_Project, windows_.Header_Window,
                        user_name_, language_);
  }
  windows_.List_Window.Draw_Window();
  Draw_Project_List(*Agence, Agence->Projects, Agence->Projects_Top, Agence->Current_Project_Num,
                    Agence->Term_Lines, Agence->Term_Columns, column_offset_);
}

void MANAGER_RECORD::Draw_Archives_List() {
  // The frame is drawn even without archives, so the page then shows an empty list.
  windows_.List_Window.Draw_Window();
  if (!Agence->Archived_Projects.Projects.empty())
    Draw_Archive_List(*Agence, Agence->Archived_Projects, archives_top_, current_archive_num_,
                      Agence->Term_Lines, Agence->Term_Columns, column_offset_);
}

void MANAGER_RECORD::Draw_New_Project_Page() {
  const auto& set = windows_.Form_Set;
  const std::pair<const Q::Windows::WINDOW_RECORD*, const wchar_t*> labelled[] = {
      {&set.Abstract_Window, L"Abstract  : "}, {&set.Name_Window, L"Name      : "},
      {&set.Version_Window, L"Version   : "},  {&set.Author_Window, L"Author    : "}};
  for (const auto& [window, label] : labelled) {
    window->Draw_Window();
    Put_Text(*window, 1, 1, label);
  }
  set.Components_Window.Draw_Window();
  if (Agence->Draft_Project)
    Draw_Component_Lines(*Agence->Draft_Project, set.Components_Window, components_top_);
  set.Bottom_Window.Draw_Window();
  Put_Text(set.Bottom_Window, 1, 1, L"Library   : ");
  const auto& form = Agence->New_Project_Form;
  // The fields go over the labelled windows, so they come after them; the current field is written
  // once more at the end to bring the text cursor back to it.
  Draw_Form_Fields(form);
  Draw_Form_Cursor(form);
}

void MANAGER_RECORD::Draw_Project_Page() {
  const auto& set = windows_.Project_Set;
  const auto& project = Agence->Current_Project;
  // The arguments are evaluated before this function tests the project, so each call below needs
  // its own null check as well.
  auto with = [&](const std::string& text) { return project ? Wide(text) : std::wstring(); };
  set.Abstract_Window.Draw_Window();
  Put_Text(set.Abstract_Window, 1, 1, L"Abstract  : ");
  set.Name_Window.Draw_Window();
  Put_Text(set.Name_Window, 1, 1, L"Name      : " + with(project ? project->Name : ""));
  set.Version_Window.Draw_Window();
  Put_Text(set.Version_Window, 1, 1,
           L"Version   : " +
               with(project ? Q::Versions::Version_IO::Image(project->Version, '.') : ""));
  set.Author_Window.Draw_Window();
  Put_Text(set.Author_Window, 1, 1, L"Author    : " + with(project ? project->Copyright : ""));
  if (project) {
    Draw_Component_Lines(*project, set.Components_Window, components_top_);
  } else {
    set.Components_Window.Draw_Window();
  }
  set.Bottom_Window.Draw_Window();
  Put_Text(set.Bottom_Window, 1, 1, L"Command   : ");
  const auto& form = Agence->Open_Project_Form;
  Draw_Form_Fields(form);
  Draw_Form_Cursor(form);
  // The bottom row is settled last: it shows the line-number prompt while Flag is set, otherwise a
  // freshly drawn window with the typed command.
  if (prompt_.Flag) {
    Put_Text(set.Bottom_Window, 1, 1,
             L"Line num : " + prompt_.Text.substr(0, static_cast<std::size_t>(prompt_.Length)));
  } else {
    set.Bottom_Window.Draw_Window();
    Draw_Command_Row(set.Bottom_Window);
  }
}

void MANAGER_RECORD::Draw_Command_Row(const Q::Windows::WINDOW_RECORD& bottom) {
  // Only the first command_length_ characters count as typed; the rest of the buffer is not shown.
  Put_Text(bottom, 1, 1,
           L"Command   : " + command_text_.substr(0, static_cast<std::size_t>(command_length_)));
}

void MANAGER_RECORD::Draw_Console(bool with_output) {
  const int l = Agence->Term_Lines;
  // The boxes' part of the screen has (l - 8) / 2 - 2 lines, and a box is counted as three. With
  // 40 terminal lines that is 14 lines and h = 4, so selection 6 gives a first box of 2; up to
  // selection 4 the boxes start at 0.
  const int h = ((l - 8) / 2 - 2) / 3;
  boxes_top_ = std::max(0, selected_component_ - h);
  windows_.Boxes_Window.Draw_Window();
  if (Agence->Current_Project)
    Draw_Component_Boxes(*Agence, *Agence->Current_Project, boxes_top_, selected_component_,
                         (l - 8) / 2 - 2, Agence->Term_Columns, column_offset_);
  if (with_output) {
    Draw_Output();
  } else {
    windows_.Output_Window.Draw_Window();
  }
  windows_.Project_Set.Bottom_Window.Draw_Window();
  Draw_Command_Row(windows_.Project_Set.Bottom_Window);
}

void MANAGER_RECORD::Draw_Output() {
  windows_.Output_Window.Draw_Window();
  Helpers::Print_Lines(output_lines_, windows_.Output_Window, output_first_);
}

}  // namespace Q::Agence::Manager
