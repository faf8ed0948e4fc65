#include "agency/q-agence-menu.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "agency/q-agence.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/process.hpp"
#include "platform/terminal_scope.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Menu {

namespace {

constexpr wchar_t Line_Feed = 10;
constexpr int Own_Item = 11;  // this agent's own mode: choosing it does nothing
constexpr int Title_Line = 3;
constexpr int First_Item_Line = 7;

std::wstring Field(std::wstring text) {
  text.resize(Field_Width, L' ');
  return text;
}

// Directory names are 8-bit text of the list file; one written as UTF-8 is shown as such.
std::wstring Shown_Name(const std::string& name) {
  try {
    return platform::From_UTF8(name);
  } catch (const platform::Encoding_Error&) {
    return platform::From_Latin1(name);
  }
}

}  // namespace

Launcher Default_Launcher() {
  Launcher launcher;
  // Typed key by key: an arrow or a function key must not end up among the arguments, and
  // Ctrl-C cancels the launch without reaching `main` as a signal.
  launcher.Read_Line = [] { return platform::Read_Prompt_Line(STDIN_FILENO, STDOUT_FILENO); };
  launcher.Run = [](const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory) {
    // The program owns the terminal: its signal keys reach it, not `main`.
    // Keys typed before it starts are not its own, and those it left unread are no keys of
    // `main`'s agents.
    platform::Cooked_Terminal cooked;
    platform::Discard_Input(STDIN_FILENO);
    struct Discard_After {
      ~Discard_After() { platform::Discard_Input(STDIN_FILENO); }
    } discard_after;
    platform::Run_Options options;
    options.Directory = directory;
    options.Terminal = STDIN_FILENO;
    // A shut-down asked meanwhile does not wait for the program: it is ended first.
    options.Stop = platform::On_Shutdown();
    platform::Run_Program(arguments, options);
  };
  return launcher;
}

std::vector<std::string> Split_Arguments(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", i);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    arguments.push_back(line.substr(start, end - start));
    i = end;
  }
  return arguments;
}

std::string Project_Name(const std::string& directory_name) {
  const std::size_t dash = directory_name.rfind('-');
  return dash == std::string::npos ? directory_name : directory_name.substr(0, dash);
}

MENU_RECORD::MENU_RECORD(AGENCE_RECORD& agence, const Menu_Labels& labels,
                         std::filesystem::path folder, Launcher launcher)
    : ALL_MODE(Q::Mode_Enum::MENU, agence),
      labels_(labels),
      folder_(std::move(folder)),
      launcher_(std::move(launcher)),
      menu_window_(agence.New_Window()) {
  // The left half of the terminal. A geometry it cannot take leaves the window unset: the
  // agent then only rings the bell where it would draw.
  try {
    menu_window_.Initialize(1, 1, agence.Term_Lines, agence.Term_Columns / 2,
                            Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
    window_set_ = true;
  } catch (const platform::Error&) {
  }
  Start();
}

MENU_RECORD::~MENU_RECORD() { End_Thread(); }

int MENU_RECORD::Selection() const { return selection_; }
bool MENU_RECORD::Projects_Mode() const { return projects_mode_; }
std::vector<std::string> MENU_RECORD::Project_Items() const { return project_items_; }

int MENU_RECORD::Item_Count() const {
  return projects_mode_ ? static_cast<int>(project_items_.size()) : Menu_Item_Count;
}

// The main menu needs 49 lines, and each 48-column field must lie inside the window's interior.
bool MENU_RECORD::Fits() const {
  const int column = Agence->Term_Columns / 4 - 8;
  return window_set_ && Agence->Term_Lines >= Lines_Needed && column >= 1 &&
         column + static_cast<int>(Field_Width) - 1 <= Agence->Term_Columns / 2 - 2;
}

void MENU_RECORD::Draw_Menu() const {
  if (!Fits()) {
    Agence->Put("\a");
    return;
  }
  const int column = Agence->Term_Columns / 4 - 8;
  menu_window_.Draw_Window();
  menu_window_.Draw_Text(Title_Line, column, Q::Windows::Color::WHITE,
                         Field(projects_mode_ ? L"Projects menu" : L"Main menu"));
  for (int i = 1; i <= Item_Count(); ++i) {
    const std::wstring label =
        Field(projects_mode_ ? Shown_Name(project_items_[static_cast<std::size_t>(i - 1)])
                             : labels_[static_cast<std::size_t>(i - 1)]);
    const int line = First_Item_Line + 2 * (i - 1);
    if (i == selection_) {
      menu_window_.Draw_Text_Bold(line, column, Q::Windows::Color::WHITE, label);
      Agence->Put("\x1b[0m");
    } else {
      menu_window_.Draw_Text(line, column, Q::Windows::Color::WHITE, label);
    }
  }
}

// Only the items whose line lies inside the window are listed; the blank project is not.
void MENU_RECORD::Rebuild_Projects() {
  const std::size_t room = static_cast<std::size_t>(
      std::max(1, std::min(Agence->Term_Lines - 8, (Agence->Term_Lines - First_Item_Line) / 2)));
  project_items_.assign(1, "Main menu");
  std::lock_guard lock(Agence->Projects.Lock);  // the main server may enter a project
  for (const auto& project : Agence->Projects.Projects) {
    if (project_items_.size() >= room) break;
    if (!project || project->Name.empty()) continue;
    project_items_.push_back(project->Directory_Name());
  }
}

void MENU_RECORD::On_Wake(int, bool) {
  projects_mode_ = false;
  selection_ = 1;
  Rebuild_Projects();
  Draw_Menu();
}

void MENU_RECORD::On_Key(Action_Enum action) {
  if (action == Action_Enum::LINE_UP) {
    if (selection_ > 1) --selection_;
    Draw_Menu();
  } else if (action == Action_Enum::LINE_DOWN) {
    if (selection_ < Item_Count()) ++selection_;
    Draw_Menu();
  }
}

void MENU_RECORD::On_Character(wchar_t character) {
  if (character != Line_Feed) return;
  if (!projects_mode_) {
    if (selection_ == 1) {
      projects_mode_ = true;
      Draw_Menu();
    } else if (selection_ != Own_Item) {
      Agence->console.Hand_Over(*this, platform::Val<Q::Mode_Enum>(selection_ - 1));
    }
    return;
  }
  if (selection_ == 1) {
    projects_mode_ = false;
  } else {
    Run_Project(project_items_[static_cast<std::size_t>(selection_ - 1)]);
  }
  Draw_Menu();
}

// The keyboard and the terminal are the program's while it runs: they are in the mode they had
// before `main` started from the prompt until the program ends, whatever happens.
void MENU_RECORD::Run_Project(const std::string& item) {
  const std::string name = Project_Name(item);
  Agence->Put("\n");
  Agence->Put_Line("Program name : " + item + "/bin/" + name);
  Agence->Put("Arguments :");
  std::string line;
  try {
    line = launcher_.Read_Line();
  } catch (const platform::End_Error&) {
    return;
  } catch (const platform::Interrupted&) {
    // The launch is cancelled; the menu is drawn again on a cleared screen.
    Agence->Put("\x1b[;H\x1b[2J");
    return;
  }
  std::vector<std::string> arguments = Split_Arguments(line);
  const std::filesystem::path directory = folder_ / item;
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    Agence->Put_Line("Directory not found");
    return;
  }
  arguments.insert(arguments.begin(), "bin/" + name);
  try {
    launcher_.Run(arguments, directory);
  } catch (const platform::Spawn_Error&) {
    // Whether it could be started is not used: the menu comes back either way.
  }
}

}  // namespace Q::Agence::Menu
