// The MENU agent: one list of every agent, and of the current projects. Enter on an agent hands
// the screen to it (through the console's hand-over); Enter on a project asks for arguments
// and runs the project's program "bin/<Name>" inside the project's directory.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "agency/q-agence-modes.hpp"
#include "lib/q/q-windows.hpp"

namespace Q::Agence::Menu {

inline constexpr int Menu_Item_Count = 21;
// Item 1 opens the projects menu; item n (2 .. 21) names mode n - 1.
using Menu_Labels = std::array<std::wstring, Menu_Item_Count>;

// Widest label, title or directory name drawn; a longer one is drawn cut.
inline constexpr std::size_t Field_Width = 48;
// Fewest terminal lines the main menu needs (its last item is on interior line 47).
inline constexpr int Lines_Needed = 49;

// How a project's program is run. Tests replace both; by default the line comes from the
// keyboard and the program is spawned, its directory as its working directory.
struct Launcher {
  // One line typed at "Arguments :", without its line end. End_Error when the keyboard ends;
  // platform::Interrupted when the interrupt key cancels the launch.
  std::function<std::string()> Read_Line;
  // Runs arguments[0] with the arguments, working in `directory`, and waits for it; the
  // default gives it the terminal (its foreground, in the mode of before `main`) meanwhile,
  // and ends it (platform::On_Shutdown) once a signal asks `main` to shut down.
  // platform::Spawn_Error when it cannot be started.
  std::function<void(const std::vector<std::string>& arguments,
                     const std::filesystem::path& directory)>
      Run;
};
Launcher Default_Launcher();

// The arguments of a typed line: split at runs of blanks (spaces and TABs), no empty argument,
// no quoting, no command interpreter.
std::vector<std::string> Split_Arguments(const std::string& line);

// The project's name in its directory name: the part before the last "-" (all of it when
// there is none).
std::string Project_Name(const std::string& directory_name);

class MENU_RECORD final : public ALL_MODE {
 public:
  // The smallest terminal for its screens. 49 lines (Lines_Needed); a 48-column field from column Term_Columns / 4 - 8 inside the
  // left half.
  Q::Agence::Screen_Size Minimum_Size() const override { return {49, 164}; }
  // `labels` are copied. Projects are taken from agence.Projects at each Wake; their
  // directories are looked for in `folder` (the agency's data directory). Starts the thread;
  // nothing is drawn before the first Wake. `agence` must outlive the record.
  MENU_RECORD(AGENCE_RECORD& agence, const Menu_Labels& labels, std::filesystem::path folder,
              Launcher launcher = Default_Launcher());
  ~MENU_RECORD() override;

  // The agent's state, for tests: read it only between entry calls, from the thread that
  // made them (the agent's thread changes it while it serves an entry).
  int Selection() const;
  bool Projects_Mode() const;
  std::vector<std::string> Project_Items() const;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;

 private:
  int Item_Count() const;
  bool Fits() const;
  void Draw_Menu() const;
  void Rebuild_Projects();
  void Run_Project(const std::string& item);

  const Menu_Labels labels_;
  const std::filesystem::path folder_;
  const Launcher launcher_;
  Q::Windows::WINDOW_RECORD menu_window_;
  bool window_set_ = false;

  int selection_ = 1;
  bool projects_mode_ = false;
  std::vector<std::string> project_items_{"Main menu"};
};

}  // namespace Q::Agence::Menu
