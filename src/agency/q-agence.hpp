// The agency record: the one object every agent shares, and the console thread it owns.
//
// The main program makes exactly one (App) and keeps it while the agency runs; every agent
// record refers to it. It has no lock: the console writes the switching fields (Mode,
// Current_Agent, Previous_Agent, Escape, the sessions) inside its entries, the MENU, PLANNING
// and DIALOG agents write the first three together when they hand the screen over (while the
// console waits on their entry), and every other field is written by the owner named beside
// it. Nothing copies the record.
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
#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-logs.hpp"
#include "lib/q/q-strings.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-accounts_manager.hpp"
#include "model/q-classes.hpp"
#include "model/q-object_trees.hpp"

namespace Q::Engine {
class ELEMENT_CLASS;
}

namespace Q::Agence {

// A class-object tree with the walk through it (Root, Path, Current), changed, walked and saved
// under its own lock: server sessions add to the organizer tree from their threads.
using Class_Navigator = Q::Object_Trees::Shared_Object_Tree;

// An element tree with the walk through it. The navigator only refers to elements; their tree
// owns them.
template <class Item>
struct Navigator {
  Item* Root = nullptr;
  std::vector<Item*> Path;  // the elements passed from Root down to Current
  Item* Current = nullptr;
};
using Element_Navigator = Navigator<Q::Engine::ELEMENT_CLASS>;

// Held with the least their owners need until the subsystems that define them are built:
// a project list (its bound and count), the dialog's output lexicon and a dialog frame.
struct Project_List {
  std::int32_t Bound = 4096;
  std::int32_t Project_Count = 0;
};
struct Lexicon_List {
  std::int32_t Count = 0;
};
struct Dialog_Frame {
  int Frame_Color = 4;  // BLUE
  int Text_Color = 7;   // WHITE
  int Line = 1;
  int Column = 1;
  int Lines = 67;
  int Columns = 240;
};

// The parent part: the knowledge of the engineering unit.
struct ENGINEERING_RECORD {
  Project_List Projects;
  Project_List Archived_Projects;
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

  std::wstring Answer_1;
  Q::Strings::WIDE_STRING_SET Answer_1_Lines{1};
  std::wstring Answer_2;
  Q::Strings::WIDE_STRING_SET Answer_2_Lines{1};
  std::string Samples_File = "samples_set.txt";
  Lexicon_List Lexicon;
  std::array<std::pair<Dialog_Frame, Q::Windows::WINDOW_RECORD>, 8> Dialog_Panes{};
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
  bool Products_Server_Started = false;
  std::vector<long double> Input_Vector;
  std::vector<long double> Output_Vector;
  std::vector<long double> Second_Output_Vector;
  std::vector<Sample_Row> Samples;           // 144 rows
  std::vector<Sample_Row> Exchange_Samples;  // 2 rows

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

  // Last, so that it ends first: the key dispatcher.
  Console_Task console;
};

}  // namespace Q::Agence
