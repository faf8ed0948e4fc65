// The ENGINE and MASTER agents: two twin editors of element trees, each on its own navigator
// of the agency record, driven by a typed command line (MAKE, LIST, SWITCH, ROOT, PARENT,
// PRINT, SEARCH, TREE, ATTRIBUTE, REMOVE, CREATE, LOAD) and two small forms (a new element, an
// attribute). Their element files and the licence file "gpl.txt" are in the data folder.
//
// Each agent's state and its navigator are touched by its own thread only: the console calls
// its entries, the accept bodies run the keys, and the redraw that follows a key runs once the
// console has been released. A failure while serving a key or redrawing rings the bell; the
// agent keeps serving.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agency/q-agence-layouts.hpp"
#include "agency/q-agence-modes.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/q-strings.hpp"
#include "lib/q/q-windows.hpp"
#include "model/q-engine-navigator.hpp"
#include "platform/enums.hpp"

namespace Q::Agence::Editors {

// The commands of the editors' line, in their order.
PLATFORM_ENUM(Element_Cmd_Enum, NULL_CMD, MAKE, LIST, SWITCH, ROOT, PARENT, PRINT, SEARCH, TREE,
              ATTRIBUTE, REMOVE, CREATE, LOAD)

// The command a typed line names: its first word (the whole line without a blank, nothing when
// it starts with one), narrowed, case and surrounding blanks ignored. NULL_CMD for an empty
// word or one that names no command; never fails.
Element_Cmd_Enum Value_Element_Cmd(std::wstring_view Line);

// W0 .. W10 of an editor's screen.
inline constexpr std::size_t Editor_Window_Count = 11;
using Editor_Windows = std::array<Q::Windows::WINDOW_RECORD, Editor_Window_Count>;

// Sets the eleven windows for a terminal of Term_Lines x Term_Columns, the left half from
// terminal column Offset + 1 (W9 always at column 2), the right half W10 beside it. Each value
// is checked (columns and widths 1 .. 320, heights 1 .. 82) just before its window is set, then
// WINDOW_RECORD::Initialize checks its own: platform::Constraint_Error on the first broken one,
// the windows before it set. A terminal under 49 lines cannot hold W8.
void Engine_Window_Layout(Editor_Windows& Windows, int Offset, int Term_Lines, int Term_Columns);

// The blank new-element form: field 1 at line 1 column 8 (behind "Name : "), field 2 at line 2
// column 8 (behind "Line : "), texts blank, counts 0, Current 1.
Layouts::Input_Form Element_Form_Layout();

// Whether a word may name an element file of the data folder: not empty, no "/", no control
// character, not starting with "." or "-".
bool Safe_File_Word(std::string_view Word);

// What tells the twins apart.
PLATFORM_ENUM(Twin_Enum, ENGINE, MASTER)

// One element editor: the state of its screen, line and forms over one navigator.
class Element_Editor : public ALL_MODE {
 public:
  // The smallest terminal for its screens with a tree shown: the element summaries of the
  // object window need 190 columns, MASTER's listing on waking one more line.
  Q::Agence::Screen_Size Minimum_Size() const override {
    return {twin_ == Twin_Enum::MASTER ? 50 : 49, 190};
  }
  ~Element_Editor() override = default;

  // A copy of the editor's state. Empty optional fields mean absent.
  struct State_View {
    std::wstring Typed;
    Q::Element_Enum Form_Kind = Q::Element_Enum::NONE;
    Element_Cmd_Enum Last_Command = Element_Cmd_Enum::NULL_CMD;
    std::optional<std::string> File_Name;
    bool Showing = false;
    std::size_t Output_Count = 0;
    std::size_t Document_Count = 0;
  };
  // Called from any thread but the agent's, while the agent is Running and nothing else calls
  // it: first calls
  // Home (which changes nothing), so that the agent has finished the redraw of its last key,
  // then copies the state the agent will not touch before its next entry call.
  State_View View();

 protected:
  // `folder` is the data folder: element files and "gpl.txt" are there.
  Element_Editor(Q::Mode_Enum mode, Twin_Enum twin, AGENCE_RECORD& agence,
                 Q::Engine::Element_Navigator& navigator, std::filesystem::path folder);

  void On_Wake(int offset, bool was_suspended) override;
  void On_Character(wchar_t key) override;
  void After_Rendezvous() override;

  // The accept body of the character entry while no form is open: the twin's own command view.
  virtual void Line_Key(wchar_t key) = 0;
  // What both command views do with a key of the command line.
  void Command_View(wchar_t key);

 private:
  enum class Redraw { NOTHING, AFTER_COMMAND, AFTER_ATTRIBUTE, AFTER_FORM };

  // Sets the windows for the column offset when they fit the terminal; else rings, false.
  bool Lay_Out(int offset);

  // Drawing.
  const Q::Windows::WINDOW_RECORD& W(std::size_t i) const { return windows_[i]; }
  void Bold(std::size_t i) const;
  void Reset() const;
  void Bell() const;
  void Text(std::size_t window, int line, int column, std::wstring_view text) const;
  void Full_Redraw() const;
  void Prompt() const;
  void Draw_Form_Fields(const Layouts::Input_Form& form) const;
  void Show_Element(const Q::Engine::Element_Access& element, bool license_with_w6) const;
  void Show_Document() const;
  void Document_Refresh();
  void Fill_List();
  void Fill_Tree();
  void Show_Output() const;

  // Keys and commands.
  std::size_t Room() const;
  void Run_Command();
  void Make(const std::wstring& argument);
  void Print(const std::wstring* argument);
  void Search(const std::wstring& argument);
  void Remove(const std::wstring& argument);
  void Load(const std::wstring& argument);
  bool Common_Form_Key(Layouts::Input_Form& form, wchar_t key);
  void Form_Key(wchar_t key);
  void Complete_Element();
  void Attribute_Form_Key(wchar_t key);
  // Writes the tree to File_Name. Without a name or a tree the bell rings and nothing is
  // written (NO_FILE); a failed write rings and leaves the previous file whole (FAILED): the
  // caller then takes its change out of the tree.
  enum class Saved { WRITTEN, NO_FILE, FAILED };
  Saved Save_Tree();
  void Master_Wake_Extras(bool was_suspended);

  const Twin_Enum twin_;
  Q::Engine::Element_Navigator& nav_;
  const std::filesystem::path folder_;

  Editor_Windows windows_;
  int offset_ = 0;
  std::wstring typed_;
  Q::Element_Enum form_kind_ = Q::Element_Enum::NONE;
  Element_Cmd_Enum last_command_ = Element_Cmd_Enum::NULL_CMD;
  Layouts::Input_Form element_form_;
  Layouts::Input_Form attribute_form_;
  std::optional<std::string> pending_name_;
  std::optional<std::string> file_name_;
  Q::Strings::WIDE_STRING_SET output_lines_{4096};
  std::size_t output_count_ = 0;
  Q::Strings::WIDE_STRING_SET document_lines_{1024};
  std::size_t document_count_ = 0;
  Q::Engine::Element_Access shown_;
  std::int64_t shown_index_ = 0;
  bool showing_ = false;
  bool list_shown_ = false;
  bool tree_shown_ = false;
  bool laid_out_ = false;
  Redraw redraw_ = Redraw::NOTHING;
};

// Mode ENGINEER, on the Engine_Navigator; PRINT without argument prints the root.
class ENGINE_RECORD final : public Element_Editor {
 public:
  ENGINE_RECORD(AGENCE_RECORD& agence, std::filesystem::path folder);
  ~ENGINE_RECORD() override;

 private:
  void Line_Key(wchar_t key) override { Engine_Command_View(key); }
  // Runs in the agent's thread only, inside its character entry.
  void Engine_Command_View(wchar_t key) { Command_View(key); }
};

// Mode NAVIGATION, on the Master_Navigator; PRINT without argument prints the current element,
// and a wake-up with nothing shown lists and shows the current element's subtree.
class MASTER_RECORD final : public Element_Editor {
 public:
  MASTER_RECORD(AGENCE_RECORD& agence, std::filesystem::path folder);
  ~MASTER_RECORD() override;

 private:
  void Line_Key(wchar_t key) override { Master_Command_View(key); }
  // Runs in the agent's thread only, inside its character entry.
  void Master_Command_View(wchar_t key) { Command_View(key); }
};

}  // namespace Q::Agence::Editors
