// The agency record: the one object every agent shares, and the console thread it owns.
//
// The main program makes exactly one (App) and keeps it while the agency runs; every agent
// record refers to it. It has no lock: the console writes the switching fields (Mode,
// Current_Agent, Previous_Agent, Escape, the sessions) inside its entries, the MENU, PLANNING
// and DIALOG agents write the first three together when they hand the screen over (through
// console.Hand_Over, while the console waits on their entry), and every other field is
// written by the owner named beside it. Nothing copies the record.
#pragma once

#include "lib/q/q.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agency/q-agence-console.hpp"
#include "agency/q-agence-modes.hpp"
#include "agency/q-agence-project_form.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-logs.hpp"
#include "lib/q/q-strings.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accounts_manager.hpp"
#include "model/q-classes.hpp"
#include "model/q-engine-navigator.hpp"
#include "model/q-object_trees.hpp"
#include "model/q-projects_manager.hpp"

namespace Ix::Lexics {
struct LEXICON_RECORD;
}

namespace Q::Agence {

// A class-object tree with the walk through it (Root, Path, Current), changed, walked and saved
// under its own lock: server sessions add to the organizer tree from their threads.
using Class_Navigator = Q::Object_Trees::Shared_Object_Tree;

// An element tree with the walk through it, owning its tree through Root; used by its one
// editor thread only.
using Element_Navigator = Q::Engine::Element_Navigator;

// The eight windows of the dialog screen, laid out by the dialog agent at its start-up.
struct Dialog_Windows {
  Q::Windows::WINDOW_RECORD Title_Window;
  Q::Windows::WINDOW_RECORD Body_Window;
  Q::Windows::WINDOW_RECORD Input_Window;
  Q::Windows::WINDOW_RECORD Response_Window;
  Q::Windows::WINDOW_RECORD Internal_Window;
  Q::Windows::WINDOW_RECORD Dialog_Window;
  Q::Windows::WINDOW_RECORD Counters_Window;
  Q::Windows::WINDOW_RECORD Lexicon_Window;
};

// The parent part: the knowledge of the engineering unit.
struct ENGINEERING_RECORD {
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD Projects;           // ends with the blank project
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD Archived_Projects;
  Class_Navigator Organizer_Navigator;
  Element_Navigator Engine_Navigator;
  Element_Navigator Master_Navigator;
};

// One training sample of the dialog's network: an input part and an output part.
struct Sample_Row {
  std::vector<long double> Input;
  std::vector<long double> Output;
};

// Length of the dialog's network vectors: 80 times the binary digits of 1023.
int Net_Dimension();

class AGENCE_RECORD : public ENGINEERING_RECORD {
 public:
  // The record with every field at its initial value, then the console thread, named `name`
  // and ".console" ("app.console" for App); the thread waits for its entries at once.
  explicit AGENCE_RECORD(std::string name = "app");
  ~AGENCE_RECORD() = default;
  AGENCE_RECORD(const AGENCE_RECORD&) = delete;
  AGENCE_RECORD& operator=(const AGENCE_RECORD&) = delete;

  Q::Logs::log_array Log_Table{};
  Q::Logs::session_array Sessions{};
  std::int32_t Term_Lines = 67;     // 1 .. 82
  std::int32_t Term_Columns = 240;  // 1 .. 320
  Q::Term_Enum Term = Q::Term_Enum::LINUX;
  Q::Mode_Enum Mode = Q::Mode_Enum::AUTH;
  ALL_MODE* Current_Agent = nullptr;
  ALL_MODE* Previous_Agent = nullptr;
  bool Escape = false;

  // The dialog's fields: written by the dialog agent's thread only, Training_Set by its network
  // daemon while the agent waits in its call.
  std::wstring Samples_File = L"samples_set.txt";
  std::shared_ptr<Ix::Lexics::LEXICON_RECORD> Lexicon;  // made by the dialog agent
  std::wstring Answer_Text;
  std::wstring Inner_Answer_Text;
  Q::Strings::WIDE_STRING_SET Response_Lines{1};
  Q::Strings::WIDE_STRING_SET Internal_Lines{1};
  Dialog_Windows Dialog;
  std::array<Q::Windows::WINDOW_RECORD, 8> Moneybox_Windows{};
  std::array<Q::Windows::WINDOW_RECORD, 5> Stocks_Windows{};
  std::array<Q::Windows::WINDOW_RECORD, 7> Activity_Windows{};
  bool Initialized = false;
  Class_Navigator Person_Navigator;
  std::array<Q::Windows::WINDOW_RECORD, 7> Person_Windows{};
  bool Main_Initialized = false;
  std::shared_ptr<Q::Classes::ABSTRACT_CLASS> Selected_Medium;
  std::shared_ptr<Q::Classes::ABSTRACT_CLASS> Selected_Profile;
  std::vector<std::shared_ptr<Q::Classes::ABSTRACT_CLASS>> Rented_Media;
  Q::Accounts_Manager::Operation_Vectors Bank_Lines;
  float Bank_Total = 0.0f;  // the sum of the bank lines read at start-up
  bool Products_Server_Started = false;

  // The MANAGER's state, kept here because PLANNING resets it when it reloads the projects
  // list. Written by the current agent only.
  Q::Projects_Manager::Project_Access Current_Project;  // the open or selected project
  std::int32_t Current_Project_Num = 0;  // number of the entry under the cursor, 0: blank
  // The entry the projects page's cursor rests on: none when null or no longer in the list.
  Q::Projects_Manager::Project_Access Projects_Cursor;
  std::int32_t Projects_Top = 0;  // entries skipped at the top of the projects page
  std::int32_t Projects_Row = 0;  // the cursor's row on the page
  PROJECT_FORM New_Project_Form;
  PROJECT_FORM Open_Project_Form;
  Q::Projects_Manager::Project_Access Draft_Project;  // the project being described
  // A work session runs on Current_Project from its opening to the key that ends it; its time
  // is added once, when it ends.
  bool Project_Session_Open = false;
  std::vector<long double> Input_Vector;  // the dialog's network vectors, Net_Dimension() each
  std::vector<long double> Answer_Vector;
  std::vector<long double> Inner_Vector;
  std::vector<Sample_Row> Training_Set;  // 2 rows
  std::vector<Sample_Row> Sample_Table;  // 144 rows

  // Where the agency's plain lines and sequences go: standard output (under the output lock)
  // unless a test binds its own. Set before the agents start.
  std::function<void(std::string_view)> Output;
  // The windows agents draw through: the program's configured windows when null. Set before
  // the agents start; must outlive them.
  const Q::Ansi::Windows::Ansi_Windows* Windows = nullptr;

  // Writes `bytes` as they are to Output; Put_Line adds a line end.
  void Put(std::string_view bytes) const;
  void Put_Line(std::string_view text) const;
  // The windows to draw through (Windows, or the configured ones).
  const Q::Ansi::Windows::Ansi_Windows& Drawing() const;
  // A window record bound to Drawing().
  Q::Windows::WINDOW_RECORD New_Window() const;
  // The same, initialized at that place and size with those colours.
  Q::Windows::WINDOW_RECORD New_Window(int line, int column, int lines, int columns,
                                       Q::Windows::Color frame, Q::Windows::Color mark) const;

  // Last, so that it ends first: the key dispatcher.
  Console_Task console;
};

}  // namespace Q::Agence
