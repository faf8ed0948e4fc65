// The MANAGER's bodies for the new-project form, the project page and the project console, and
// the version update session.
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "agents/projects/q-agence-manager-upgrade.hpp"
#include "agents/projects/q-agence-manager.hpp"
#include "lib/q/q-logs.hpp"
#include "lib/vorn/vorn-versions-editting.hpp"
#include "lib/vorn/vorn-versions-version_io.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/names.hpp"
#include "platform/process.hpp"
#include "platform/time.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Manager {

namespace {

// The control codes are the letter's place in the alphabet: Ctrl-A is 1, Ctrl-U is 21.
constexpr wchar_t LF = L'\n', DEL = 127;
constexpr wchar_t CTRL_A = 1, CTRL_E = 5, CTRL_R = 18, CTRL_T = 20, CTRL_U = 21;
constexpr int Line_Width = 256;
// Relative to the new tree, where tar is started, so it leads to a .Ada directory beside that
// tree.
const char* const Template = "../.Ada/Torvane-6.4.0.tar.gz";
// Written in the working directory or in a project's tree, depending on where the program runs.
const char* const Spawn_Output = "nimb-spawn.stdout";

using platform::Is_Control;

std::string Field_Text(const PROJECT_FORM_FIELD& field) {
  // Text is padded with blanks to its full width; Length tells how much of it was typed, so blanks
  // typed at the end are kept.
  return platform::To_Latin1(std::wstring_view(field.Text).substr(0, static_cast<std::size_t>(field.Length)));
}

std::wstring Field_Wide(const PROJECT_FORM_FIELD& field) {
  return field.Text.substr(0, static_cast<std::size_t>(field.Length));
}

// A version field holds a version when it reads back as it was typed ("1.0.0" lacks its
// release letter, "x" is none at all).
bool Is_Version_Text(const std::wstring& text) {
  const std::string narrow = platform::To_Latin1(text);
  return Q::Versions::Version_IO::Image(Q::Versions::Version_IO::Value(narrow), '.') == narrow;
}

// Runs a helper program of a project step: no keyboard, its output added to `log` (it goes to
// "nimb-spawn.stdout", never over the screen). Raises when it cannot start or ends non-zero.
void Run_Helper(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                std::string& log) {
  platform::Run_Options options;
  options.Directory = directory;
  options.Capture = true;
  options.Input = std::string();
  const auto result = platform::Run_Program(arguments, options);
  // Added before the status is tested, so the output of a helper that failed is in the log too.
  log += result.Output;
  if (result.Status != 0) throw platform::Error(arguments.front() + " ended with status " + std::to_string(result.Status));
}


// Appends one line to a file of the tree, which the template must have made.
void Append_Line(const std::filesystem::path& file, const std::string& line) {
  std::error_code ec;
  // Tested first because an append could otherwise make a new file and hide that the template
  // lacks it.
  if (!std::filesystem::is_regular_file(file, ec))
    throw platform::Io_Error(file.string() + ": no such file in the tree");
  platform::Append_File(file, line + "\n");
}

// A refused field is emptied with the bell, ready to be typed again: a text left in it would
// take the next characters after it.
void Refuse_Field(PROJECT_FORM_FIELD& field, AGENCE_RECORD& agence) {
  field.Text.assign(Form_Text_Width, L' ');
  field.Length = 0;
  agence.Put("\x07");
}

// Which field of the form refuses its text: the Name must be a directory name, the Version a
// version with its release letter. 0 when both are taken.
int Refused_Field(const PROJECT_FORM& form) {
  // The Name comes first: with both fields wrong the answer is 2, and the Version is reported at
  // the next attempt.
  if (!platform::Is_Safe_Name(Field_Wide(form.Fields[2]))) return 2;
  if (!Is_Version_Text(Field_Wide(form.Fields[3]))) return 3;
  return 0;
}

std::optional<std::size_t> Position(const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& list,
                                    const Q::Projects_Manager::Project_Access& entry) {
  // Compares the handles, not the names: a record replaced by a reload is not found even if an
  // equal one is listed. A null entry has no position either.
  const auto found = std::find(list.Projects.begin(), list.Projects.end(), entry);
  if (!entry || found == list.Projects.end()) return std::nullopt;
  return static_cast<std::size_t>(found - list.Projects.begin());
}

}  // namespace

// ---- The new-project form.

void MANAGER_RECORD::Reset_Form() {
  Agence->New_Project_Form = Project_Form_Layout(windows_.Form_Set);
  // A new record rather than a cleared one, because after a project is created the old draft lives
  // on as an entry of the list.
  Agence->Draft_Project = std::make_shared<Q::Project::PROJECT_RECORD>(Q::Project::Created_Components);
  components_top_ = 0;
}

// Takes one character: printable ones fill the current field, control characters edit, confirm,
// leave or create. The page is drawn at the end from page_ as the branch left it, so a branch that
// changes page need not draw. An exception from Create_Project_Tree skips that drawing.
void MANAGER_RECORD::New_Project(wchar_t character) {
  auto& form = Agence->New_Project_Form;
  auto& field = form.Fields[std::min<std::size_t>(form.Current, 5)];
  if (!Is_Control(character)) {
    if (field.Length >= Form_Text_Width) {
      Agence->Put("\x07");
    } else {
      // Overwrites a blank instead of appending, so Text keeps its fixed width and Length alone
      // tells the typed part.
      field.Text[static_cast<std::size_t>(field.Length)] = character;
      field.Length += 1;
    }
  } else if (character == DEL) {
    if (field.Length == 0) {
      Agence->Put("\x07");
    } else {
      field.Length -= 1;
      field.Text[static_cast<std::size_t>(field.Length)] = L' ';
    }
  } else if (character == CTRL_A) {
    Reset_Form();
  } else if (character == CTRL_E) {
    page_ = Page_Enum::COMPONENT_PROMPT;
    prompt_.Flag = true;
  } else if (character == LF) {
    // Fields 2 and 3 are checked as they are confirmed; Create_Project_Tree checks them again,
    // since Ctrl-T can come before a line feed has confirmed them.
    if ((form.Current == 2 && !platform::Is_Safe_Name(Field_Wide(field))) ||
        (form.Current == 3 && !Is_Version_Text(Field_Wide(field)))) {
      Refuse_Field(field, *Agence);
    } else if (form.Current < 5) {
      // Line feed walks on to field 5 and stays there: each text confirmed in it becomes a
      // component of the draft and the field is emptied for the next. An empty one adds nothing.
      form.Current += 1;
    } else if (Agence->Draft_Project && field.Length > 0) {
      Agence->Draft_Project->Add_Component(Field_Text(field));
      field.Text.assign(Form_Text_Width, L' ');
      field.Length = 0;
    }
  } else if (character == CTRL_R) {
    Close_Log_Session();
    page_ = Page_Enum::PROJECTS_PAGE;
    auto& projects = Agence->Projects;
    // The chosen record may have left the list since the form was opened, for instance by a
    // reload; the first project then takes its place, or number 0 when the list is empty.
    if (!Position(projects, Agence->Projects_Cursor)) {
      Agence->Current_Project_Num = 0;
      if (!projects.Projects.empty()) {
        Agence->Projects_Cursor = projects.Projects.front();
        Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
        Agence->Current_Project = Agence->Projects_Cursor;
      }
    }
    const auto& archives = Agence->Archived_Projects;
    if (!Position(archives, archives_cursor_) && !archives.Projects.empty())
      archives_cursor_ = archives.Projects.front();
  } else if (character == CTRL_T) {
    if (Agence->Draft_Project) Create_Project_Tree();
  }
  switch (page_) {
    case Page_Enum::NEW_PROJECT_PAGE:
      Draw_New_Project_Page();
      break;
    case Page_Enum::COMPONENT_PROMPT:
      Draw_New_Project_Page();
      Put_Text(windows_.Form_Set.Bottom_Window, 1, 1, L"Line num : ");
      break;
    default:
      Draw_Page(false);
  }
}

// The template is only read: tar unpacks it into the new tree, where every program runs. The
// tree and its list line are one change: a failure, or a crash before the list is saved,
// leaves neither.
void MANAGER_RECORD::Create_Project_Tree() {
  // Checks, makes the directory, fills it through tar and make, then lists the project. Until the
  // commit succeeds the form, the draft and the list in memory can all be used again, so after a
  // failure the user may correct a field and retry. The list's lock is held to the end, also while
  // the helpers run.
  auto& form = Agence->New_Project_Form;
  // The refused field becomes the one typed, emptied (the later ones keep their texts).
  if (const int refused = Refused_Field(form)) {
    Refuse_Field(form.Fields[static_cast<std::size_t>(refused)], *Agence);
    form.Current = static_cast<std::uint8_t>(refused);
    return;
  }
  const std::wstring wide_name = Field_Wide(form.Fields[2]);
  const std::wstring wide_version = Field_Wide(form.Fields[3]);
  auto& projects = Agence->Projects;
  std::lock_guard lock(projects.Lock);  // a validation may append meanwhile
  // Tested while nothing has been written yet, so a full list needs no undo.
  if (projects.Project_Count >= projects.Max_Projects) throw platform::Constraint_Error();
  const std::string name = platform::To_Latin1(wide_name);
  const auto version = Q::Versions::Version_IO::Value(platform::To_Latin1(wide_version));
  const std::string d = name + "-" + Q::Versions::Version_IO::Image(version, '.');
  const std::filesystem::path tree = folder_ / d;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as taken. The list is
  // asked as well because a listed project's directory may be gone from the disk.
  if (std::filesystem::exists(std::filesystem::symlink_status(tree, ec)) ||
      Q::Projects_Manager::Names_Directory(projects, d))
    throw platform::Io_Error(d + ": the directory exists already");

  const auto draft = Agence->Draft_Project;
  draft->Name = name;
  draft->Copyright = Field_Text(form.Fields[4]);
  draft->Version = version;
  Q::Projects_Manager::List_Change change;
  change.Made = d;
  // Begun before the directory is made, so that an interruption between the two steps is already
  // on record.
  Q::Projects_Manager::Begin_Change(folder_, change);
  // A false result means that no directory was made here, for instance because another program
  // made it after the check above.
  if (!std::filesystem::create_directory(tree, ec)) {
    Q::Projects_Manager::Abandon_Change(folder_, {});  // not ours to remove
    throw platform::Io_Error(d + ": the directory exists already");
  }
  // Taken before the draft is inserted, so that Restore gives back the list without it.
  const Q::Projects_Manager::List_Snapshot before(projects);
  std::string log;
  try {
    Q::Projects_Manager::Record_Made(folder_, change);  // an undo removes this tree, no other
    // The order matters: the archive and the first make supply the files, the appends need them to
    // exist, and the last make has to see the appended lines.
    Run_Helper({"tar", "-x", "-z", "-f", Template}, tree, log);
    Run_Helper({"make", "pre", "tail", "head"}, tree, log);
    Append_Line(tree / "Abstract.txt", Field_Text(form.Fields[1]));
    Append_Line(tree / "Project.lst", name);
    Append_Line(tree / "Project.lst", name);
    for (const auto& component : draft->Components) Append_Line(tree / "Project.lst", component.Name);
    Append_Line(tree / "Versions.lst", Q::Versions::Version_IO::Image(draft->Version, '.'));
    Append_Line(tree / "Copyright", draft->Copyright);
    Run_Helper({"make", "prepare", "project", "all"}, tree, log);
    // The blank project stays last. Inserted before List_Text is called, so that the committed
    // text contains the new project.
    projects.Insert_Before_Last(draft);
    change.Projects_Text = Q::Projects_Manager::List_Text(projects);
    Q::Projects_Manager::Commit_Change(folder_, change);
  } catch (const std::exception& error) {
    // Both halves are taken back: the list in memory here, the tree and the change record in the
    // next call.
    before.Restore(projects);
    Q::Projects_Manager::Abandon_Change(folder_, change);
    try {
      // Saving the log may fail too; that error is swallowed so that the rethrow below still
      // carries the original one.
      platform::Save_File(folder_ / Spawn_Output, log + error.what() + "\n");
    } catch (const std::exception&) {
    }
    throw;
  }
  try {
    platform::Save_File(folder_ / Spawn_Output, log);
  } catch (const std::exception&) {
    // The helpers' output is a log only: the project is made and listed.
  }
  // From here the inserted record belongs to the list, and the form goes on with a fresh draft.
  Reset_Form();
  // The first project is the chosen one, drawn so and opened by the next Enter or Tab.
  Agence->Projects_Cursor = projects.Projects.front();
  Agence->Current_Project = Agence->Projects_Cursor;
  Agence->Current_Project_Num = Agence->Current_Project->Project_Num;
  Agence->Projects_Top = 0;
  Agence->Projects_Row = 0;
  Close_Log_Session();
  page_ = Page_Enum::PROJECTS_PAGE;
}

// ---- The command line of the project page and console.

bool MANAGER_RECORD::Append_To_Line(wchar_t character) {
  // Keeps command_length_ within 0 to 256, so the index below stays inside the text: the 257th
  // character rings the bell and is dropped.
  if (command_length_ >= Line_Width) {
    Agence->Put("\x07");
    return false;
  }
  command_text_[static_cast<std::size_t>(command_length_)] = character;
  command_length_ += 1;
  return true;
}

void MANAGER_RECORD::Clear_Line() {
  // Back to 256 blanks, the width Append_To_Line writes into by index.
  command_text_.assign(Line_Width, L' ');
  command_length_ = 0;
}

std::string MANAGER_RECORD::Narrow_Line() const {
  return platform::To_Latin1(std::wstring_view(command_text_).substr(0, static_cast<std::size_t>(command_length_)));
}

// Time is added once: a key that keeps the session open starts it again from now.
void MANAGER_RECORD::Add_Session_Time() {
  // Nothing is counted without a current project or an open session, which makes a second call
  // after closing harmless.
  if (!Agence->Current_Project || !Agence->Project_Session_Open) return;
  const platform::Time now = platform::Time::Clock();
  Agence->Current_Project->Add_Work_Time(now);
  // Moves the start forward: a session begun at 9:00 and counted at 10:00 and 10:30 adds an hour
  // and then half an hour, not an hour and a half.
  Agence->Current_Project->Set_Session_Start(now);
}

void MANAGER_RECORD::Leave_Project() {
  // The time goes first, because once the flag is false Add_Session_Time does nothing.
  Add_Session_Time();
  Agence->Project_Session_Open = false;
  Close_Log_Session();
  page_ = Page_Enum::PROJECTS_PAGE;
}

void MANAGER_RECORD::Project_Page_Accept(wchar_t character) {
  if (!Is_Control(character)) {
    Append_To_Line(character);
  } else if (character == DEL) {
    if (command_length_ == 0) {
      Agence->Put("\x07");
    } else {
      command_length_ -= 1;
      command_text_[static_cast<std::size_t>(command_length_)] = L' ';
    }
  } else if (character == LF) {
    Run_Line(false);
  } else if (character == CTRL_R) {
    Leave_Project();
  } else if (character == CTRL_U) {
    // The result is not needed: unlike the typed word, the key has no command line to keep or
    // clear.
    Version_Session(Session_Start::PAGE_CTRL_U, std::nullopt);
  } else if (character == CTRL_E) {
    page_ = Page_Enum::COMPONENT_PROMPT;
    prompt_.Flag = true;
  }
}

void MANAGER_RECORD::Project_Console_Accept(wchar_t character) {
  if (!Is_Control(character)) {
    Append_To_Line(character);
  } else if (character == DEL) {
    // On an empty line DEL leaves the project, where the project page just rings the bell.
    if (command_length_ == 0) {
      Leave_Project();
    } else {
      command_length_ -= 1;
      command_text_[static_cast<std::size_t>(command_length_)] = L' ';
    }
  } else if (character == LF) {
    // An empty line opens the editor on the selected component; a typed one is run as a command.
    if (command_length_ == 0) {
      Editor_Run();
    } else {
      Run_Line(true);
    }
  } else if (character == CTRL_R) {
    page_ = Page_Enum::PROJECT_PAGE;
    // Filled again from the record, since commands in the console may have changed its components.
    // The session is counted but stays open, as the project is not left.
    if (Agence->Current_Project) Fill_Project_Form(Agence->Open_Project_Form, *Agence->Current_Project);
    Add_Session_Time();
  } else if (character == CTRL_U) {
    Version_Session(Session_Start::CONSOLE_CTRL_U, std::nullopt);
  }
}

// Reads the command word and carries it out. A branch that returns keeps the typed line, so it can
// be corrected and sent again; one that breaks has cleared it. A word that cannot be read keeps
// the line as well.
void MANAGER_RECORD::Run_Line(bool console) {
  const std::string line = Narrow_Line();
  try {
    command_word_ = Value_Of_Project_Word(line);
  } catch (const std::exception&) {
    return;
  }
  switch (command_word_) {
    case Project_Cmd_Enum::ADD:
      try {
        // The word and its blank take 4 characters, so "add " has no name: the bell rings and the
        // line is cleared. For "add Foo" the name is what follows index 4, "Foo".
        if (command_length_ <= 4) {
          Agence->Put("\x07");
        } else {
          if (!Agence->Current_Project) throw platform::Constraint_Error("no open project");
          Agence->Current_Project->Add_Component(line.substr(4));
          Write_Project_List(*Agence->Current_Project, folder_);
        }
      } catch (const std::exception&) {
        return;  // the line stays as typed
      }
      Clear_Line();
      break;
    case Project_Cmd_Enum::REMOVE:
      try {
        if (!Agence->Current_Project) throw platform::Constraint_Error("no open project");
        // The word and its blank take 7 characters: "remove 3" leaves "3". With nothing after them
        // stol raises on the empty text, and the handler goes on to clear the line.
        const std::string number = line.size() > 7 ? line.substr(7) : std::string();
        std::size_t used = 0;
        const long value = std::stol(number, &used);
        // Blanks may follow the number, so "3 " is taken while "3 x" and "-1" are refused.
        if (number.find_first_not_of(' ', used) != std::string::npos || value < 0)
          throw platform::Constraint_Error("no component number");
        component_number_ = static_cast<std::int32_t>(value);
        // 0 removes no component, but the list is still written.
        if (component_number_ != 0) Remove_Component(*Agence->Current_Project, component_number_);
        Write_Project_List(*Agence->Current_Project, folder_);
      } catch (const std::exception&) {
        // the line is cleared all the same
      }
      Clear_Line();
      break;
    case Project_Cmd_Enum::MAKE:
      // From 6 characters on, "make x" in the console, an error is shown as a line of text and the
      // command cleared. In the other cases an error shows nothing and keeps the line.
      if (console && command_length_ >= 6) {
        try {
          Make_Run(console);
        } catch (const platform::Io_Error&) {
          Shown_Line("name error");
        } catch (const platform::Constraint_Error&) {
          Shown_Line("constraint error");
        } catch (const std::exception&) {
          Shown_Line("others error");
        }
      } else {
        try {
          Make_Run(console);
        } catch (const std::exception&) {
          return;
        }
      }
      Clear_Line();
      break;
    case Project_Cmd_Enum::UPGRADE:
      // The session reports failure by false and not by an exception, so a failed upgrade leaves
      // the word to be sent again.
      if (!Version_Session(console ? Session_Start::CONSOLE_UPGRADE : Session_Start::PAGE_UPGRADE,
                           std::nullopt))
        return;
      Clear_Line();
      break;
    default:
      Clear_Line();
  }
}

void MANAGER_RECORD::Read_Output(const std::filesystem::path& file) {
  Helpers::Read_Wide_Text_File(output_lines_, file);
  // The view goes back to the top, since the old position belonged to the previous output.
  output_first_ = 0;
}

void MANAGER_RECORD::Run_Make_In_Tree(const std::string& rest) {
  if (!Agence->Current_Project) throw platform::Constraint_Error("no open project");
  // Checked before the arguments are split, so make_arguments_ keeps its old value when there is
  // no make to run.
  if (make_program_.empty()) throw platform::Spawn_Error("make: not found", 2);
  const std::filesystem::path tree = folder_ / Agence->Current_Project->Directory_Name();
  make_arguments_ = Split_Arguments(rest, true);
  std::vector<std::string> arguments{make_program_};
  arguments.insert(arguments.end(), make_arguments_.begin(), make_arguments_.end());
  platform::Run_Options options;
  options.Directory = tree;
  options.Output_File = tree / Spawn_Output;
  // A status other than 0 is noted but raises nothing: the output is read either way, so the
  // messages of a failed make can be seen.
  spawn_success_ = platform::Run_Program(arguments, options).Status == 0;
  Read_Output(tree / Spawn_Output);
}

// The word alone runs make in the working directory; a rest runs it in the project's tree.
void MANAGER_RECORD::Make_Run(bool console) {
  const std::string line = Narrow_Line();
  // Exactly "make". The console sends the output to a file and reads it back for display; the
  // project page keeps just the exit status.
  if (command_length_ == 4) {
    if (make_program_.empty()) throw platform::Spawn_Error("make: not found", 2);
    platform::Run_Options options;
    options.Directory = folder_;
    if (console) {
      make_arguments_.clear();
      options.Output_File = folder_ / Spawn_Output;
      spawn_success_ = platform::Run_Program({make_program_}, options).Status == 0;
      Read_Output(folder_ / Spawn_Output);
    } else {
      spawn_status_ = platform::Run_Program({make_program_}, options).Status;
    }
    return;
  }
  // "make" with one blank does nothing in the console, and Run_Line then clears it. On the project
  // page the same line runs make without arguments in the project's tree.
  if (command_length_ == 5 && console) return;
  Run_Make_In_Tree(line.size() > 5 ? line.substr(5) : std::string());
}

void MANAGER_RECORD::Editor_Run() {
  if (selected_component_ <= 0 || !Agence->Current_Project) return;
  const auto& project = *Agence->Current_Project;
  // Component numbers count from 1, so number 2 is element 1 of Components below; 0 or a number
  // past the end opens nothing.
  if (selected_component_ > project.Component_Count()) return;
  // The path is relative to the working directory, where the editor is started, and has the form
  // directory/name/component/.
  const std::string path = project.Directory_Name() + "/" + project.Name + "/" +
                           project.Components[static_cast<std::size_t>(selected_component_ - 1)].Name + "/";
  make_arguments_ = Split_Arguments(path, false);
  std::vector<std::string> arguments{"emacs"};
  arguments.insert(arguments.end(), make_arguments_.begin(), make_arguments_.end());
  // The PROJECT log session spans the editor's run: opened just before it starts and closed as
  // soon as it ends.
  Q::Logs::Open(Agence->Sessions[Q::Logs::log_enum::PROJECT]);
  platform::Run_Options options;
  options.Directory = folder_;
  options.Output_File = folder_ / Spawn_Output;
  const auto result = platform::Run_Program(arguments, options);
  spawn_success_ = result.Status == 0;
  spawn_status_ = result.Status;
  Close_Log_Session();
  Agence->Put("\x1b[;H\x1b[2J");
  // The sequence above homes the cursor and clears the whole screen, so the agent in the other
  // half has to draw itself again.
  Wake_Previous_Agent();
  Read_Output(folder_ / Spawn_Output);
}

void MANAGER_RECORD::Wake_Previous_Agent() {
  ALL_MODE* previous = Agence->Previous_Agent;
  // Nothing to wake when there is no other agent or the previous one is this one.
  if (previous == nullptr || previous == this) return;
  using Q::Mode_Enum;
  switch (previous->Mode) {
    case Mode_Enum::ORGANIZER: case Mode_Enum::PLANNING: case Mode_Enum::MONEYBOX:
    case Mode_Enum::ACTIVITY: case Mode_Enum::STOCKS: case Mode_Enum::BANK:
    case Mode_Enum::LOG: case Mode_Enum::CONTACTS: case Mode_Enum::LIBRARY:
      // The modes listed are woken at half the columns, so on 80 columns at offset 40, the right
      // half. Others are left alone.
      previous->Wake.Call(Agence->Term_Columns / 2);
      break;
    default:
      break;
  }
}

// ---- The version update session.

void MANAGER_RECORD::Shown_Line(const std::string& line) { Agence->Put_Line(line); }

void MANAGER_RECORD::Step(bool shown) {
  if (shown) Shown_Line("Current version is : " + Q::Versions::Version_IO::Image(version_copy_->Version, '.'));
  // The version moves on whether or not it is shown; shown decides about the two messages alone.
  version_copy_->Version = Next_Version(version_copy_->Version);
  if (shown) Shown_Line("version is updated :" + Q::Versions::Version_IO::Image(version_copy_->Version, '.'));
}

// Makes a new version of the open project in a tree of its own. It finds what is new, refuses a
// version whose directory is taken, rewrites dates and versions in the sources, then commits the
// tree and its list line together and reloads the list from disk. How selects the messages and the
// rule used when nothing is new. An error in these steps ends in the handler, which repairs the
// list and the cursor and returns false.
bool MANAGER_RECORD::Version_Session(Session_Start How, const std::optional<std::string>& Prefix) {
  const bool console = How == Session_Start::CONSOLE_UPGRADE || How == Session_Start::CONSOLE_CTRL_U;
  auto& projects = Agence->Projects;
  std::lock_guard lock(projects.Lock);  // a validation's line waits for the save and reload
  bool listed = false, refused = false;
  Q::Projects_Manager::Project_Access cursor_before;
  int failed_helpers = 0;
  try {
    if (!Agence->Current_Project) throw platform::Constraint_Error("no open project");
    // The steps change a copy, so the open project keeps its own version.
    version_copy_ = std::make_shared<Q::Project::PROJECT_RECORD>(*Agence->Current_Project);
    Vorn::Versions::Store versions(folder_);
    Shown_Line("Update version...");
    Shown_Line("-- check for New Specifications...");
    const bool d = Vorn::Versions::Environment::Check_New_Specifications(versions, new_files_, projects_context_);
    if (How == Session_Start::PAGE_UPGRADE) Shown_Line(std::string("New Description : ") + (d ? "TRUE" : "FALSE"));
    Shown_Line("-- check for New Implementation...");
    const bool a = Vorn::Versions::Environment::Check_New_Implementations(versions, new_files_, projects_context_);
    if (How == Session_Start::PAGE_UPGRADE) Shown_Line(std::string("New Implementation : ") + (a ? "TRUE" : "FALSE"));
    Q::Versions::New_Description = d;
    Q::Versions::New_Action = a;
    Shown_Line("-- Version Update...");
    if (!projects_context_.Current_Project) throw platform::Constraint_Error("no project description");
    const std::string n = projects_context_.Current_Project->Main_Name;
    if (n.empty()) throw platform::Constraint_Error("a project description without a name");
    std::string p, u;
    if (Prefix) {
      p = *Prefix;
      Shown_Line("Project prefix : " + p);
      Shown_Line("Project name : " + n);
      // Cut by length alone: prefix "Ab." and name "Ab.Cd" leave "Cd". A name no longer than the
      // prefix leaves an empty rest.
      u = n.size() > p.size() ? n.substr(p.size()) : std::string();
    } else {
      Shown_Line("Project name : " + n);
    }
    // The version this session makes is known before anything is rewritten: one whose tree
    // or list entry exists already is refused, so that no list names a directory twice.
    const bool date_rule = !Prefix && (How == Session_Start::CONSOLE_CTRL_U || How == Session_Start::PAGE_UPGRADE);
    {
      auto target = version_copy_->Version;
      // Must count the same calls of Step as the code below makes. With both kinds new it is 2, or
      // 3 with a prefix; with nothing new it is 1, or 0 under the date rule. If the two drift
      // apart, the directory checked here is not the one made later.
      const int steps = int(d) + int(a) + ((d || a) ? (Prefix ? 1 : 0) : (date_rule ? 0 : 1));
      for (int i = 0; i < steps; ++i) target = Next_Version(target);
      // Mirrors the extra revision added before the copy is listed: outside the console 1021
      // becomes 1022, and 1022 stays.
      if (!console && target.Revision <= 1021) target.Revision = target.Revision + 1;
      const std::string directory = version_copy_->Name + "-" + Q::Versions::Version_IO::Image(target, '.');
      std::error_code ec;
      if (std::filesystem::exists(std::filesystem::symlink_status(folder_ / directory, ec)) ||
          Q::Projects_Manager::Names_Directory(projects, directory)) {
        refused = true;
        throw platform::Io_Error(directory + ": the directory exists already");
      }
    }
    const bool shown_steps = How != Session_Start::CONSOLE_UPGRADE;
    // Reads the copy's version at the moment of the call, so Step has to come first. With both
    // kinds new, the specifications get the version after the first step and the implementations
    // the one after the second, which is also what the project's own body ends with.
    auto rewrite = [&](const Vorn::Results::Wide_Lines_Access& files) {
      const std::string version = Q::Versions::Version_IO::Image(version_copy_->Version, '.');
      Vorn::Versions::Editting::Change_Body_Value(n, p, "Date", platform::UTC_Image(platform::Time::Clock()), u);
      Vorn::Versions::Editting::Change_Body_Value(n, p, "Version", version, u);
      // Without a file list just the project's own values are rewritten.
      if (!files) return;
      for (const auto& file : *files) {
        const std::string f = Vorn::Projects::Trimmed(platform::To_Latin1(file));
        Vorn::Versions::Editting::Change_Value(f, "Date", platform::UTC_Image(platform::Time::Clock()));
        Vorn::Versions::Editting::Change_Value(f, "Version", version);
      }
    };
    if (d) {
      Step(shown_steps);
      if (Prefix) Shown_Line("-- Editting minor version...");
      rewrite(new_files_.New_Specifications);
    }
    if (a) {
      Step(shown_steps);
      if (Prefix) Shown_Line("-- Editting revision version...");
      rewrite(new_files_.New_Implementations);
    }
    if (d || a) {
      // A prefix adds one more step, and it must come before the three calls so that it is taken
      // ahead of them.
      if (Prefix) {
        Step(shown_steps);
        Shown_Line("-- Editting major version...");
        Vorn::Versions::Version_IO::Set_Current_Major(versions, n, p);
        Vorn::Versions::Version_IO::Set_Current_Minor(versions, n, p);
        Vorn::Versions::Version_IO::Set_Current_Revision(versions, n, p);
      } else {
        Shown_Line("-- Editting revision version...");
        Vorn::Versions::Version_IO::Set_Current_Revision(versions, n, p);
        Shown_Line("-- Editting minor version...");
        Vorn::Versions::Version_IO::Set_Current_Minor(versions, n, p);
        Shown_Line("-- Editting major version...");
        Vorn::Versions::Version_IO::Set_Current_Major(versions, n, p);
      }
    } else {
      if (date_rule) {
        // Any result but 0 counts as a failure and ends the session before the list is touched.
        if (Vorn::Versions::Environment::Update_Version(versions) != 0)
          throw platform::Error("internal error: the shared version is at its limit");
      } else {
        Step(How == Session_Start::PAGE_CTRL_U);
      }
      Shown_Line("-- Editting release version...");
      Vorn::Versions::Version_IO::Set_Current_Release(versions, n, p);
    }
    Q::Versions::New_Description = false;
    Q::Versions::New_Action = false;

    // The open session's time goes to the open project now, so that the save below keeps it.
    Add_Session_Time();
    Agence->Project_Session_Open = false;
    // Tested ahead of the snapshot and the changes that follow, so a full list is left as it was.
    if (projects.Project_Count >= projects.Max_Projects) throw platform::Constraint_Error();
    // Has to be taken before the count rises and the blank project is dropped, as Restore brings
    // back this state.
    const Q::Projects_Manager::List_Snapshot before(projects);
    projects.Project_Count += 1;
    version_copy_->Project_Num = projects.Project_Count;
    if (!projects.Projects.empty()) projects.Projects.pop_back();  // the blank project
    // Kept for the handler, which chooses this record again if it is still in the list after a
    // failure.
    cursor_before = Agence->Projects_Cursor;
    Agence->Projects_Cursor = nullptr;
    if (!console && version_copy_->Version.Revision <= 1021)
      version_copy_->Version.Revision = version_copy_->Version.Revision + 1;
    projects.Projects.push_back(version_copy_);

    // The new tree and its list line are one change: listed once the tree is whole, undone
    // (tree removed, list as before) when the tree cannot be made.
    Q::Projects_Manager::List_Change change;
    change.Made = version_copy_->Directory_Name();
    Upgrade_Hooks hooks;
    hooks.Tree_Ready = [&] {
      Q::Projects_Manager::Commit_Change(folder_, change);
      // Set after the commit has returned, so an error inside the commit still counts as not
      // listed and is undone.
      listed = true;
    };
    try {
      change.Projects_Text = Q::Projects_Manager::List_Text(projects);
      Q::Projects_Manager::Begin_Change(folder_, change);
      // The open project is the source, looked up by its number, and the copy's version names the
      // target.
      Upgrade_Project(Project_Info_By_Number(projects, Agence->Current_Project->Project_Num),
                      version_copy_->Version, Agence->Sessions, Agence->Log_Table, folder_,
                      [this](std::string_view line) { Shown_Line(std::string(line)); }, &hooks);
    } catch (const std::exception&) {
      // Once the tree is listed it stays, whatever fails afterwards; before that, list and tree
      // are both taken back. The error goes on to the outer handler in either case.
      if (!listed) {
        before.Restore(projects);
        Q::Projects_Manager::Abandon_Change(folder_, change);
      }
      throw;
    }
    failed_helpers = hooks.Failed_Helpers;
    // Read afresh from the committed file, so memory and disk agree. The records are new ones,
    // which is why cursor and current project are chosen again at the end.
    projects.Projects.clear();
    Q::Projects_Manager::Load_Projects(projects, "Projects.lst", folder_);
    if (projects.Project_Count >= projects.Max_Projects) throw platform::Constraint_Error();
    projects.Project_Count += 1;
    projects.Projects.push_back(Q::Project::New_Blank_Project());
    if (How == Session_Start::CONSOLE_CTRL_U) Q::Projects_Manager::Save_Projects(projects, folder_ / "Projects.lst");
  } catch (const std::exception& error) {
    // The time of a session that fails is counted all the same (the session stays open).
    Add_Session_Time();
    auto& entries = projects.Projects;
    // The test for an empty list comes first, as back() needs an element.
    if (entries.empty() || !entries.back()->Name.empty())
      entries.push_back(Q::Project::New_Blank_Project());  // the list always ends with it
    // The projects page keeps its chosen line when the list is as it was.
    if (!Agence->Projects_Cursor && Position(projects, cursor_before))
      Agence->Projects_Cursor = cursor_before;
    // Quietly for the word, as designed; but a refused version, a failed write and Ctrl-U,
    // whose failure ends its key, say so.
    const bool ctrl_u = How == Session_Start::CONSOLE_CTRL_U || How == Session_Start::PAGE_CTRL_U;
    if (refused || ctrl_u || dynamic_cast<const platform::Io_Error*>(&error) != nullptr)
      Agence->Put("\x07");
    return false;
  }
  // Helpers that failed do not undo the new version; the session succeeds and the bell tells of
  // them.
  if (failed_helpers > 0) Agence->Put("\x07");
  Agence->Projects_Top = 0;
  Agence->Projects_Row = 0;
  if (!projects.Projects.empty()) {
    Agence->Projects_Cursor = projects.Projects.front();
    Agence->Current_Project_Num = Agence->Projects_Cursor->Project_Num;
    Agence->Current_Project = Helpers::Find_Project(projects, Agence->Current_Project_Num);
  }
  Close_Log_Session();
  page_ = Page_Enum::PROJECTS_PAGE;
  Agence->Put("\x1b[;H\x1b[2J");
  // The clear above wiped both halves of the screen, so the other agent is woken to draw its own.
  Wake_Previous_Agent();
  return true;
}

}  // namespace Q::Agence::Manager
