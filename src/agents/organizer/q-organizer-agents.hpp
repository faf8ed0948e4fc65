// The ORGANIZER and PERSON agents: twin views of a class-object tree (the organizer tree saved
// to "q-organizer.txt", the person tree saved to "q-person.txt") with a command line, the
// object forms, the attribute entry, a clock, and for PERSON a dates view of the main
// accountant's voices and the main balance.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "agency/q-agence-modes.hpp"
#include "agents/organizer/q-organizer-clock.hpp"
#include "agents/organizer/q-organizer-commands.hpp"
#include "agents/organizer/q-organizer-layouts.hpp"
#include "lib/q/q-strings.hpp"
#include "model/q-balance.hpp"
#include "model/q-object_trees.hpp"
#include "platform/time.hpp"

namespace Q::Organizer {

// What both agents share; each is one thread, driven by the console only.
class Organizer_View_Agent : public Q::Agence::ALL_MODE {
 public:
  // The smallest terminal for its screens. Its forms: a field at column 12 and 45 wide inside a
  // window (Term_Columns / 2 - 2) / 2 wide; its windows: 29 lines, then the listing window of
  // LIST and TREE with three rows inside (TREE's third row is the first child).
  Q::Agence::Screen_Size Minimum_Size() const override { return {34, 232}; }
  ~Organizer_View_Agent() override;

  // State snapshots for tests: read them only between entry calls, from the calling thread.
  Q::Class_Enum Make_Kind() const { return make_kind_; }
  Object_Cmd_Enum Last_Command() const { return last_command_; }
  const std::wstring& Command_Text() const { return command_line_; }
  int Command_Max() const { return command_max_; }
  int First_Line() const { return first_line_; }
  std::size_t Line_Count() const { return line_count_; }
  int Offset() const { return offset_; }
  const FORM_RECORD& Form_Of(Q::Class_Enum kind) const;
  const FORM_RECORD& Attribute_Form() const { return attribute_form_; }
  const View_Windows& Windows() const { return windows_; }
  Clock_Task& Clock() { return *clock_; }

 protected:
  // `tree` and `file` are the agent's own; `clock_name` names the clock thread. Derived
  // constructors end with Start().
  Organizer_View_Agent(Q::Mode_Enum mode, Q::Agence::AGENCE_RECORD& agence,
                       Q::Object_Trees::Shared_Object_Tree& tree, std::filesystem::path file,
                       std::string clock_name, std::function<platform::Time()> now,
                       platform::Duration tick);

  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Q::Agence::Action_Enum action) override;
  void On_Halt() override;

  // PERSON's additions.
  virtual bool Person() const { return false; }
  virtual void Draw_Dates_View(int /*base*/) {}
  virtual bool Dates_Shown() const { return false; }
  virtual void Date_Accept(wchar_t) {}
  virtual void Open_Dates_View() {}

  // Lays the view out from `offset` and draws it as a wake-up does (the clock only for 0).
  // False, with the bell, when the terminal cannot take the view.
  bool Wake_Body(int offset);
  bool Lay_Out(int offset);
  void Redraw(std::size_t window) const;
  void Draw_Text(std::size_t window, int line, int column, std::wstring_view text) const;

  Q::Object_Trees::Shared_Object_Tree& tree_;
  const std::filesystem::path file_;
  const std::function<platform::Time()> now_;
  int offset_ = 0;

 private:
  void Command_View(wchar_t c);
  void Execute_Line();
  void Execute(Object_Cmd_Enum command, const std::wstring& argument);
  void Full_Redraw();
  void Draw_Current_Object();
  void Draw_Prompt(bool with_text = true);
  void Draw_Printed(const Q::Classes::Class_Access& object);
  void Fill_List();
  void Fill_Tree();
  void Show_Lines();
  void Draw_Open_Form();
  void Form_Character(wchar_t c);
  void End_Form();
  void Draw_Form_Fields(const FORM_RECORD& form) const;
  void Attribute_Accept(wchar_t c);
  void Draw_Attribute_Entry();
  void Page(bool down);
  bool Remove_And_Save(Q::Object_Trees::OBJECT_TREE_RECORD& tree, std::int32_t n);
  void Change_And_Save(const std::function<void(Q::Object_Trees::OBJECT_TREE_RECORD&)>& Change,
                       const std::function<void(Q::Object_Trees::OBJECT_TREE_RECORD&)>& Undo);
  FORM_RECORD& Form(Q::Class_Enum kind);

  View_Windows windows_;
  mutable std::mutex view_mutex_;  // the windows' geometry, read by the clock thread
  std::unique_ptr<Clock_Task> clock_;

  int command_max_ = 0;
  std::wstring command_line_;  // the typed text (Command_Line (1 .. Command_Length))
  Object_Cmd_Enum last_command_ = Object_Cmd_Enum::NULL_CMD;
  Q::Class_Enum make_kind_ = Q::Class_Enum::NONE;
  std::array<FORM_RECORD, 14> forms_;  // by class kind; BOOK's serves CDROM and DVD
  FORM_RECORD attribute_form_;
  std::string attribute_name_;
  std::int32_t next_number_ = 1;
  bool printed_ = false;
  Q::Classes::Class_Access selected_;
  std::int32_t selected_number_ = 0;
  Q::Strings::WIDE_STRING_SET lines_{4096};
  std::size_t line_count_ = 0;
  int first_line_ = 0;
  bool tree_shown_ = false;
  bool list_shown_ = false;
  std::int32_t search_count_ = 0;
};

class ORGANIZER_RECORD final : public Organizer_View_Agent {
 public:
  // The organizer tree of `agence`, saved to folder / "q-organizer.txt"; clock "organizer".
  ORGANIZER_RECORD(Q::Agence::AGENCE_RECORD& agence, const std::filesystem::path& folder,
                   std::function<platform::Time()> now = {},
                   platform::Duration tick = std::chrono::seconds(1));
  ~ORGANIZER_RECORD() override;
};

class PERSON_RECORD final : public Organizer_View_Agent {
 public:
  // The person tree of `agence`, saved to folder / "q-person.txt"; clock "entreprise".
  PERSON_RECORD(Q::Agence::AGENCE_RECORD& agence, const std::filesystem::path& folder,
                std::function<platform::Time()> now = {},
                platform::Duration tick = std::chrono::seconds(1));
  ~PERSON_RECORD() override;

  bool Date_Mode() const { return dates_shown_; }
  platform::Time List_Date() const { return list_date_; }
  const std::wstring& Date_Text() const { return date_text_; }

 protected:
  bool Person() const override { return true; }
  void Draw_Dates_View(int base) override;
  bool Dates_Shown() const override { return dates_shown_; }
  void Date_Accept(wchar_t key) override;
  void Open_Dates_View() override;
  bool Own_Entry_Open(int number, bool suspended) const override;

 private:
  bool Lay_Out_Panel(int base);
  void Draw_Panel();
  void Draw_Date_Line();
  void Settle();

  bool dates_shown_ = false;
  platform::Time list_date_;
  std::wstring date_text_;  // the typed characters (Date_Text (1 .. Date_Length))
  std::array<Q::Windows::WINDOW_RECORD, 5> panel_;
};

// The balance line of the main balance: " Capital : " Available ", Material :" Receivable
// ", TVA In :" TVA_Collected ", TVA Out :" TVA_Deductible, amounts with their sign position.
std::wstring Balance_Line(const Q::Balance::BALANCE_RECORD& balance);

}  // namespace Q::Organizer
