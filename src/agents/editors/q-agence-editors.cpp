#include "agents/editors/q-agence-editors.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "agency/q-agence-helpers.hpp"
#include "lib/q/q-attributes.hpp"
#include "model/q-engine.hpp"
#include "model/q-tree_format.hpp"
#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/names.hpp"
#include "platform/text.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Editors {

namespace {

using Q::Element_Enum;
using Q::Engine::Element_Access;
using Q::Windows::Color;

constexpr std::size_t W2 = 2, W3 = 3, W4 = 4, W5 = 5, W6 = 6, W7 = 7, W8 = 8, W10 = 10;

constexpr wchar_t LF = 10, DEL = 127, CTRL_A = 1, CTRL_L = 12;

using platform::Is_Control;

std::string Narrow(std::wstring_view text) { return Q::Tree_Format::Narrow(text); }

// A decimal number with blanks around it allowed; one too large for any count stays beyond
// every count. Nothing for any other text.
std::optional<std::int64_t> Number_Argument(std::wstring_view argument) {
  return platform::Typed_Number(Narrow(argument));
}

// Child n of `element` exists (n counted from 1).
bool Has_Child(const Element_Access& element, std::int64_t n) {
  return element && n >= 1 && n <= element->Data.Children.Length();
}

// An attribute's name must read back as it was typed: its line is the name, "=" and the
// value, and a blank or a second "=" would move the split.
bool Attribute_Name_Refused(std::wstring_view name) {
  return name.find_first_of(L" =") != std::wstring_view::npos;
}

// The typed text of a field: its characters 1 .. Last.
std::wstring Field_Text(const Layouts::Input_Field& field) {
  return field.Text.substr(0, static_cast<std::size_t>(std::clamp(field.Last, 0, Layouts::Field_Length)));
}

// A typed character at the field's end; false, the field unchanged, when it is full.
bool Append_To_Field(Layouts::Input_Field& field, wchar_t key) {
  if (field.Last >= Layouts::Field_Length) return false;
  field.Text[static_cast<std::size_t>(field.Last)] = key;
  field.Last += 1;
  return true;
}

// The field's last typed character blanked out again, if it has one.
void Erase_Last(Layouts::Input_Field& field) {
  if (field.Last <= 0) return;
  field.Last -= 1;
  field.Text[static_cast<std::size_t>(field.Last)] = L' ';
}

// Whether Elem is Root or below it.
bool Within(const Element_Access& Root, const Element_Access& Elem) {
  if (!Root || !Elem) return false;
  std::vector<const Q::Engine::ELEMENT_CLASS*> stack{Root.get()};
  while (!stack.empty()) {
    const auto* item = stack.back();
    stack.pop_back();
    if (item == Elem.get()) return true;
    for (const auto& child : item->Data.Children)
      if (child) stack.push_back(child.get());
  }
  return false;
}

int Checked(int value, int first, int last) {
  if (value < first || value > last) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure parts

Element_Cmd_Enum Value_Element_Cmd(std::wstring_view Line) {
  const std::wstring_view word = Line.substr(0, Line.find(L' '));
  const std::string narrow = Narrow(word);
  if (platform::Trim_Blanks(narrow).empty()) return Element_Cmd_Enum::NULL_CMD;
  try {
    return platform::Value<Element_Cmd_Enum>(std::string_view(narrow));
  } catch (const platform::Constraint_Error&) {
    return Element_Cmd_Enum::NULL_CMD;
  }
}

void Engine_Window_Layout(Editor_Windows& Windows, int Offset, int Term_Lines, int Term_Columns) {
  const int n = Offset;
  const int h = Term_Columns / 2;
  const int q = (Term_Columns - 2) / 4;
  const int r = (Term_Columns - 2) / 2;
  struct Row {
    int Line, Column, Lines, Columns;
    Color Frame, Mark;
  };
  const std::array<Row, Editor_Window_Count> rows{{
      {1, n + 1, Term_Lines, h, Color::BLUE, Color::WHITE},
      {2, n + 2, 5, q, Color::WHITE, Color::CYAN},
      {7, n + 2, 17, q, Color::WHITE, Color::CYAN},
      {24, n + 2, 3, q, Color::BLUE, Color::WHITE},
      {2, n + q + 2, 6, q, Color::BLUE, Color::WHITE},
      {27, n + 2, 15, h - 2, Color::WHITE, Color::CYAN},
      {8, n + q + 2, 4, q, Color::BLUE, Color::WHITE},
      {12, n + q + 2, 15, q, Color::BLUE, Color::WHITE},
      {42, n + 2, Term_Lines - 47, r, Color::WHITE, Color::RED},
      {Term_Lines - 5, 2, 5, r, Color::BLUE, Color::WHITE},
      {1, n + h + 1, Term_Lines, h, Color::WHITE, Color::RED},
  }};
  for (std::size_t i = 0; i < Editor_Window_Count; ++i) {
    const Row& row = rows[i];
    Windows[i].Initialize(Checked(row.Line, 1, 82), Checked(row.Column, 1, 320),
                          Checked(row.Lines, 1, 82), Checked(row.Columns, 1, 320), row.Frame,
                          row.Mark);
  }
}

Layouts::Input_Form Element_Form_Layout() {
  Layouts::Input_Form form;
  const std::array<std::pair<int, int>, 3> places{{{1, 1}, {1, 8}, {2, 8}}};
  for (std::size_t i = 0; i < 3; ++i) {
    form.Fields[i].Id = static_cast<std::uint8_t>(i);
    form.Fields[i].Line = places[i].first;
    form.Fields[i].Column = places[i].second;
  }
  form.Current = 1;
  return form;
}

bool Safe_File_Word(std::string_view Word) {
  if (Word.empty() || Word.front() == '.' || Word.front() == '-') return false;
  for (char c : Word) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 32 || (u >= 127 && u <= 159)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The agent

Element_Editor::Element_Editor(Q::Mode_Enum mode, Twin_Enum twin, AGENCE_RECORD& agence,
                               Q::Engine::Element_Navigator& navigator,
                               std::filesystem::path folder)
    : ALL_MODE(mode, agence),
      twin_(twin),
      nav_(navigator),
      folder_(std::move(folder)),
      element_form_(Element_Form_Layout()),
      attribute_form_(Layouts::Name_Field_Layout()) {
  for (auto& window : windows_) window = agence.New_Window();
}

Element_Editor::State_View Element_Editor::View() {
  Home.Call();
  State_View view;
  view.Typed = typed_;
  view.Form_Kind = form_kind_;
  view.Last_Command = last_command_;
  view.File_Name = file_name_;
  view.Showing = showing_;
  view.Output_Count = output_count_;
  view.Document_Count = document_count_;
  return view;
}

// ---- Drawing

void Element_Editor::Bold(std::size_t i) const { windows_[i].Draw_Window_Bold(); }
void Element_Editor::Reset() const { Agence->Put("\x1b[0m"); }
void Element_Editor::Bell() const { Agence->Put("\a"); }

void Element_Editor::Text(std::size_t window, int line, int column, std::wstring_view text) const {
  windows_[window].Draw_Text(line, column, Color::WHITE, text);
}

void Element_Editor::Full_Redraw() const {
  for (const auto& window : windows_) window.Draw_Window_Bold();
  Reset();
  Q::Engine::Print_Child_Totals(nav_.Current, W(W2).Win, Agence->Drawing());
}

// The prompt, then as much of the end of the typed line as W3 has room for.
void Element_Editor::Prompt() const {
  std::wstring prompt = L"# ";
  if (nav_.Current) {
    if (!nav_.Current->Data.Name) prompt = L"null# ";
    else if (!nav_.Current->Data.Name->empty()) prompt = *nav_.Current->Data.Name + L"# ";
  }
  const int room = W(W3).Win.Columns - 2 - static_cast<int>(prompt.size());
  std::wstring_view typed = typed_;
  if (room >= 0 && typed.size() > static_cast<std::size_t>(room))
    typed.remove_prefix(typed.size() - static_cast<std::size_t>(room));
  Text(W3, 1, 1, prompt + std::wstring(typed));
}

void Element_Editor::Draw_Form_Fields(const Layouts::Input_Form& form) const {
  auto draw = [&](std::size_t index) {
    const auto& field = form.Fields[index];
    const std::wstring text = Field_Text(field);
    if (!text.empty()) Text(W6, field.Line, field.Column, text);
  };
  draw(1);
  draw(2);
  draw(std::min<std::size_t>(form.Current, 2));
}

// An element printed as PRINT prints it: a licence into W4 and W5, NONE not at all, any other
// kind into W4 and W6.
void Element_Editor::Show_Element(const Element_Access& element, bool license_with_w6) const {
  if (!element || element->Kind == Element_Enum::NONE) return;
  const auto& drawing = Agence->Drawing();
  Bold(W4);
  Reset();
  if (element->Kind == Element_Enum::LICENSE) {
    if (license_with_w6) {
      Bold(W6);
      Reset();
    }
    Bold(W5);
    Reset();
    element->Print(W(W4).Win, W(W5).Win, drawing);
  } else {
    Bold(W6);
    Reset();
    element->Print(W(W4).Win, W(W6).Win, drawing);
  }
}

void Element_Editor::Show_Document() const {
  if (document_count_ != 0) Helpers::Print_Lines(document_lines_, W(W10), 0);
}

void Element_Editor::Document_Refresh() {
  document_lines_.Set_Free();
  document_count_ = 0;
  if (nav_.Root && !nav_.Root->Data.Children.Is_Empty()) {
    document_count_ = Q::Engine::Collect_Element_Texts(nav_.Root, document_lines_, 0);
    Show_Document();
  }
}

// W8 is cleared before it is filled again, so that a shorter listing leaves no stale line.
void Element_Editor::Show_Output() const {
  Bold(W8);
  Reset();
  Helpers::Print_Lines(output_lines_, W(W8), 0);
}

void Element_Editor::Fill_List() {
  output_lines_.Set_Free();
  Bold(W5);
  Reset();
  output_count_ = 0;
  if (nav_.Current)
    for (const auto& child : nav_.Current->Data.Children)
      output_count_ = output_lines_.Add_Line(Q::Engine::Element_Image(child->Data));
  Show_Output();
}

void Element_Editor::Fill_Tree() {
  Bold(W5);
  Reset();
  output_lines_.Set_Free();
  output_count_ = 0;
  if (nav_.Current) {
    output_count_ = Q::Engine::Print_Element_Tree(nav_.Current, output_lines_, 0);
    Show_Output();
  }
}

// ---- Entries

// Laid out apart first: on a terminal too small for the screen the windows stay as they were,
// the bell rings and nothing is drawn.
bool Element_Editor::Lay_Out(int offset) {
  Editor_Windows laid = windows_;
  try {
    Engine_Window_Layout(laid, offset, Agence->Term_Lines, Agence->Term_Columns);
    const auto& drawing = Agence->Drawing();
    for (const auto& window : laid)
      if (window.Win.Line + window.Win.Lines - 1 > drawing.Term_Lines() ||
          window.Win.Column + window.Win.Columns - 1 > drawing.Term_Columns())
        throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  } catch (const platform::Constraint_Error&) {
    Bell();
    return false;
  }
  windows_ = laid;
  laid_out_ = true;
  return true;
}

void Element_Editor::On_Wake(int offset, bool was_suspended) {
  if (was_suspended) form_kind_ = Element_Enum::NONE;
  if (!Lay_Out(offset)) return;
  offset_ = offset;
  Full_Redraw();
  if (showing_) {
    Element_Access element = shown_;
    if (!element && shown_index_ == 0) element = nav_.Current;
    if (element && element->Kind != Element_Enum::NONE) {
      const bool license = element->Kind == Element_Enum::LICENSE;
      Bold(license ? W5 : W6);
      Reset();
      element->Print(W(W4).Win, W(license ? W5 : W6).Win, Agence->Drawing());
    }
  } else if (twin_ == Twin_Enum::MASTER) {
    Master_Wake_Extras(was_suspended);
  }
  Show_Document();
  Prompt();
}

// MASTER with nothing shown lists the current element's subtree and shows two elements in turn.
void Element_Editor::Master_Wake_Extras(bool was_suspended) {
  if (!nav_.Current) return;
  Bold(W5);
  Reset();
  output_lines_.Set_Free();
  output_count_ = Q::Engine::Print_Element_Tree(nav_.Current, output_lines_, 0);
  Helpers::Print_Lines(output_lines_, W(W8), 0);
  auto child = [&](std::int32_t index) -> Element_Access {
    const auto& children = nav_.Current->Data.Children;
    return index <= children.Length() ? children.Element(index) : nullptr;
  };
  const std::array<Element_Access, 2> turns{was_suspended ? nav_.Current : child(2), child(1)};
  for (const auto& element : turns) {
    shown_ = element;
    if (!element || element->Kind == Element_Enum::NONE) continue;
    showing_ = true;
    Bold(W4);
    Bold(W6);
    if (element->Kind == Element_Enum::LICENSE) {
      Bold(W5);
      element->Print(W(W4).Win, W(W5).Win, Agence->Drawing());
    } else {
      element->Print(W(W4).Win, W(W6).Win, Agence->Drawing());
    }
  }
  Q::Engine::Draw_Element_Attributes(nav_.Current->Data.Table, W(W7).Win, Agence->Drawing());
}

void Element_Editor::On_Character(wchar_t key) {
  redraw_ = Redraw::NOTHING;
  if (form_kind_ == Element_Enum::NONE && last_command_ != Element_Cmd_Enum::ATTRIBUTE) {
    redraw_ = Redraw::AFTER_COMMAND;
    Line_Key(key);
  } else if (last_command_ == Element_Cmd_Enum::ATTRIBUTE) {
    redraw_ = Redraw::AFTER_ATTRIBUTE;
    Attribute_Form_Key(key);
  } else if (form_kind_ == Element_Enum::LICENSE) {
    Document_Refresh();
  } else {
    redraw_ = Redraw::AFTER_FORM;
    Form_Key(key);
  }
}

void Element_Editor::After_Rendezvous() {
  const Redraw redraw = redraw_;
  if (redraw == Redraw::NOTHING) return;
  redraw_ = Redraw::NOTHING;
  if (!laid_out_) return;  // never woken: there is no screen to draw on
  switch (redraw) {
    case Redraw::AFTER_COMMAND:
      Bold(W2);
      Reset();
      Q::Engine::Print_Child_Totals(nav_.Current, W(W2).Win, Agence->Drawing());
      Bold(W3);
      Reset();
      Bold(W10);
      Show_Document();
      if (form_kind_ == Element_Enum::NONE && last_command_ == Element_Cmd_Enum::ATTRIBUTE) {
        Bold(W6);
        Reset();
        Text(W6, 2, 1, L"Image : Line : ");
        Text(W6, 1, 1, L"Name : ");
        Draw_Form_Fields(attribute_form_);
      } else if (form_kind_ != Element_Enum::NONE && form_kind_ != Element_Enum::LICENSE) {
        Bold(W6);
        Reset();
        Text(W6, 2, 1, L"Line : ");
        Text(W6, 1, 1, L"Name : ");
      }
      Prompt();
      break;
    case Redraw::AFTER_ATTRIBUTE:
      // The full redraw blanks W10 too: the document is shown again, as a wake-up shows it.
      Full_Redraw();
      Show_Document();
      Bold(W6);
      Bold(W3);
      Bold(W7);
      Reset();
      if (nav_.Current && nav_.Current->Data.Table.Attribute_Count > 0)
        Q::Engine::Draw_Element_Attributes(nav_.Current->Data.Table, W(W7).Win, Agence->Drawing());
      Prompt();
      if (last_command_ == Element_Cmd_Enum::ATTRIBUTE) {
        Text(W6, 2, 1, L"Image : Line : ");
        Text(W6, 1, 1, L"Name : ");
        Draw_Form_Fields(attribute_form_);
      }
      break;
    case Redraw::AFTER_FORM:
      Document_Refresh();
      if (form_kind_ == Element_Enum::NONE) {
        Full_Redraw();
        Show_Document();
        Bold(W3);
        Reset();
        Prompt();
      }
      break;
    case Redraw::NOTHING:
      break;
  }
}

// ---- The command line

std::size_t Element_Editor::Room() const {
  const int total = std::max(0, Agence->Term_Columns / 2 - 6);
  int name = 0;
  if (nav_.Root && nav_.Current && nav_.Current->Data.Name)
    name = static_cast<int>(nav_.Current->Data.Name->size());
  return static_cast<std::size_t>(std::max(0, total - name));
}

void Element_Editor::Command_View(wchar_t key) {
  if (!Is_Control(key)) {
    if (typed_.size() + 1 > Room()) {
      Bell();
      return;
    }
    typed_.push_back(key);
  } else if (key == DEL) {
    if (typed_.empty()) {
      Bell();
      return;
    }
    typed_.pop_back();
  } else if (key == CTRL_L) {
    output_count_ = 0;
    shown_.reset();
    shown_index_ = 0;
    if (!Lay_Out(offset_)) return;
    for (const auto& window : windows_) window.Draw_Window_Bold();
    Reset();
    Bold(W2);
    Reset();
    Q::Engine::Print_Child_Totals(nav_.Current, W(W2).Win, Agence->Drawing());
    Bold(W3);
    Reset();
    Prompt();
  } else if (key == LF) {
    if (typed_.empty()) return;
    showing_ = false;
    last_command_ = Value_Element_Cmd(typed_);
    // The typed line is consumed whatever the command does, a failure included.
    struct Clear {
      std::wstring& Typed;
      ~Clear() { Typed.clear(); }
    } clear{typed_};
    Run_Command();
  }
}

void Element_Editor::Run_Command() {
  const auto blank = typed_.find(L' ');
  const bool has_argument = blank != std::wstring::npos;
  const std::wstring argument = has_argument ? typed_.substr(blank + 1) : std::wstring();
  // The commands that catch their failures end with the bell and no further effect.
  auto caught = [this](auto&& command) {
    try {
      command();
    } catch (const std::exception&) {
      Bell();
    }
  };
  switch (last_command_) {
    case Element_Cmd_Enum::NULL_CMD:
    case Element_Cmd_Enum::CREATE:
      return;
    case Element_Cmd_Enum::MAKE:
      if (has_argument) caught([&] { Make(argument); });
      return;
    case Element_Cmd_Enum::LIST:
      list_shown_ = true;
      tree_shown_ = false;
      Fill_List();
      return;
    case Element_Cmd_Enum::SWITCH:
      if (!has_argument || !nav_.Current) return;
      // A number past the last child, however large, changes nothing.
      if (auto n = Number_Argument(argument); n && Has_Child(nav_.Current, *n))
        caught([&] { Q::Engine::Select_Child(nav_, static_cast<std::int32_t>(*n)); });
      return;
    case Element_Cmd_Enum::ROOT:
      Q::Engine::Select_Root(nav_);
      return;
    case Element_Cmd_Enum::PARENT:
      Q::Engine::Select_Parent(nav_);
      return;
    case Element_Cmd_Enum::PRINT:
      if (!nav_.Current) return;
      if (has_argument) caught([&] { Print(&argument); });
      else Print(nullptr);
      return;
    case Element_Cmd_Enum::SEARCH:
      if (has_argument && nav_.Current) caught([&] { Search(argument); });
      return;
    case Element_Cmd_Enum::TREE:
      tree_shown_ = true;
      list_shown_ = false;
      Fill_Tree();
      return;
    case Element_Cmd_Enum::ATTRIBUTE:
      attribute_form_ = Layouts::Name_Field_Layout();
      return;
    case Element_Cmd_Enum::REMOVE:
      caught([&] { Remove(argument); });
      return;
    case Element_Cmd_Enum::LOAD:
      if (has_argument) Load(argument);
      return;
  }
}

void Element_Editor::Make(const std::wstring& argument) {
  Element_Enum kind;
  try {
    kind = platform::Value<Element_Enum>(std::string_view(Narrow(argument)));
  } catch (const platform::Constraint_Error&) {
    return;  // no kind: nothing
  }
  form_kind_ = kind;
  if (kind == Element_Enum::NONE) return;
  if (kind == Element_Enum::LICENSE) {
    // Back to the command line whatever the licence file or the save did.
    struct Close {
      Element_Enum& Kind;
      ~Close() { Kind = Element_Enum::NONE; }
    } close{form_kind_};
    const Element_Access parent = nav_.Current;
    const std::int32_t before = parent ? parent->Data.Children.Length() : 0;
    Q::Engine::Add_License_Element(nav_, folder_ / "gpl.txt");
    if (Save_Tree() == Saved::FAILED && parent && parent->Data.Children.Length() > before) {
      parent->Data.Children.Delete(parent->Data.Children.Length());
      parent->Data.Child_Count -= 1;
    }
    return;
  }
  element_form_ = Element_Form_Layout();
}

void Element_Editor::Print(const std::wstring* argument) {
  if (!argument) {
    const Element_Access element = twin_ == Twin_Enum::ENGINE ? nav_.Root : nav_.Current;
    if (!element) return;
    Bold(W7);
    Reset();
    Q::Engine::Draw_Element_Attributes(element->Data.Table, W(W7).Win, Agence->Drawing());
    if (element->Kind != Element_Enum::NONE) {
      showing_ = true;
      Show_Element(element, false);
    }
    shown_index_ = 0;
    shown_.reset();
    return;
  }
  const auto number = Number_Argument(*argument);
  if (number && *number >= 0) shown_index_ = *number;
  Element_Access element;
  if (number && (*number == 0 || Has_Child(nav_.Current, *number)))
    element = Q::Engine::Element_Child(nav_.Current, static_cast<std::int32_t>(*number));
  if (!element) element = Q::Engine::Element_Child_By_Name(nav_.Current, *argument);
  shown_ = element;
  if (!element) return;
  if (element->Kind != Element_Enum::NONE) {
    showing_ = true;
    Show_Element(element, true);
  }
  Bold(W7);
  Reset();
  Q::Engine::Draw_Element_Attributes(element->Data.Table, W(W7).Win, Agence->Drawing());
}

void Element_Editor::Search(const std::wstring& argument) {
  if (!Q::Engine::Search_Element(nav_, argument)) return;
  for (std::size_t w : {W4, W6, W5}) {
    Bold(w);
    Reset();
  }
  const Element_Access& found = nav_.Current;
  if (found->Kind == Element_Enum::LICENSE)
    found->Print(W(W4).Win, W(W5).Win, Agence->Drawing());
  else if (found->Kind != Element_Enum::NONE)
    found->Print(W(W4).Win, W(W6).Win, Agence->Drawing());
  Bold(W7);
  Reset();
  Q::Engine::Draw_Element_Attributes(found->Data.Table, W(W7).Win, Agence->Drawing());
  showing_ = true;
}

void Element_Editor::Remove(const std::wstring& argument) {
  if (argument.find_first_not_of(L' ') != std::wstring::npos) {
    const auto n = Number_Argument(argument);
    if (!n || *n < 1) return;
    if (Has_Child(nav_.Current, *n)) {
      const auto index = static_cast<std::int32_t>(*n);
      // A removed element is no longer shown; its handle stays valid meanwhile.
      if (Within(nav_.Current->Data.Children.Element(index), shown_)) {
        shown_.reset();
        showing_ = false;
      }
      Q::Engine::Remove_Child(nav_, index);
    }
  }
  if (list_shown_) Fill_List();
  else if (tree_shown_) Fill_Tree();
  Show_Output();
}

void Element_Editor::Load(const std::wstring& argument) {
  const std::string word = Narrow(argument);
  if (!Safe_File_Word(word)) {
    Bell();
    return;
  }
  const std::string name = word + ".txt";
  const std::filesystem::path path = folder_ / platform::Latin1_To_UTF8(name);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    file_name_ = name;  // the next save creates it
    return;
  }
  const bool had_tree = nav_.Root != nullptr;
  try {
    Q::Engine::Load_Element_File(nav_, path);
  } catch (const std::exception&) {
    Bell();  // the tree and the file name as they were
    return;
  }
  // Read into a tree it already holds, the editor goes on saving to its own file: the file
  // read from is only a source, never written over by a later save.
  if (!had_tree) file_name_ = name;
  document_lines_.Set_Free();
  document_count_ = 0;
  if (nav_.Root && !nav_.Root->Data.Children.Is_Empty())
    document_count_ = Q::Engine::Collect_Element_Texts(nav_.Root, document_lines_, 0);
}

Element_Editor::Saved Element_Editor::Save_Tree() {
  if (!file_name_ || !nav_.Root) {
    Bell();
    return Saved::NO_FILE;
  }
  try {
    Q::Engine::Save_Element_Tree(nav_.Root, folder_ / platform::Latin1_To_UTF8(*file_name_));
    return Saved::WRITTEN;
  } catch (const std::exception&) {
    Bell();
    return Saved::FAILED;
  }
}

// ---- The new-element form

// What both forms do alike: a printable key goes into the current field and is drawn (the bell
// when the field is full), Enter on an empty field rings. True when the key was one of these.
bool Element_Editor::Common_Form_Key(Layouts::Input_Form& form, wchar_t key) {
  auto& field = form.Fields[std::min<std::size_t>(form.Current, 2)];
  if (!Is_Control(key)) {
    if (Append_To_Field(field, key))
      Draw_Form_Fields(form);
    else
      Bell();
    return true;
  }
  if (key == LF && field.Last == 0) {
    Bell();
    return true;
  }
  return false;
}

void Element_Editor::Form_Key(wchar_t key) {
  auto& form = element_form_;
  if (Common_Form_Key(form, key)) return;
  auto& field = form.Fields[std::min<std::size_t>(form.Current, 2)];
  if (key == LF) {
    switch (form.Current) {
      case 0:
        Draw_Form_Fields(form);
        return;
      case 1:
        form.Current = 2;
        if (const std::wstring text = Field_Text(form.Fields[2]); !text.empty())
          Text(W6, form.Fields[2].Line, form.Fields[2].Column, text);
        return;
      default:
        Complete_Element();
        return;
    }
  } else if (key == DEL) {
    if (field.Last == 0) {
      redraw_ = Redraw::NOTHING;  // nothing to erase: the screen stays as it is
      return;
    }
    Erase_Last(field);
    Bold(W6);
    Reset();
    Text(W6, 1, 1, L"Name : ");
    Draw_Form_Fields(form);
  } else if (key == CTRL_A) {
    element_form_ = Element_Form_Layout();
    Bold(W4);
    Bold(W6);
    Reset();
    form_kind_ = Element_Enum::NONE;
  }
}

// A PROGRAM's text is a file name: it must be a safe one. A PROGRAM that becomes the root names
// the editor's file, which must not exist yet (LOAD opens an existing tree); below a root the
// editor keeps the file it has. An element whose save fails is taken out again, with the bell.
// The form closes whatever happens.
void Element_Editor::Complete_Element() {
  struct Close {
    Element_Editor& Editor;
    ~Close() {
      Editor.element_form_ = Element_Form_Layout();
      Editor.form_kind_ = Element_Enum::NONE;
    }
  } close{*this};
  const std::wstring text = Field_Text(element_form_.Fields[2]);
  Element_Access element =
      Q::Engine::New_Element_From_Form(Field_Text(element_form_.Fields[1]), text, 1, form_kind_);
  const bool becomes_root = !nav_.Root;
  std::optional<std::string> program_file;
  if (form_kind_ == Element_Enum::PROGRAM) {
    if (!platform::Is_Safe_Name(std::wstring_view(text))) {
      Bell();  // no file can be named after that text: nothing added, nothing written
      return;
    }
    if (becomes_root) {
      program_file = Narrow(text) + ".txt";
      std::error_code error;
      const auto status =
          std::filesystem::symlink_status(folder_ / platform::Latin1_To_UTF8(*program_file), error);
      // Not found is the one answer that lets the name be taken (an error says nothing).
      if (status.type() != std::filesystem::file_type::not_found) {
        Bell();  // another file of that name stays as it is
        return;
      }
    }
  }
  const Element_Access parent = nav_.Current;
  const std::optional<std::string> previous_file = file_name_;
  Q::Engine::Add_Element(nav_, element);
  if (program_file) file_name_ = program_file;
  if (Save_Tree() == Saved::FAILED) {
    file_name_ = previous_file;
    if (becomes_root) {
      nav_.Root.reset();
      nav_.Current.reset();
      nav_.Path.Clear();
    } else {
      parent->Data.Children.Delete(parent->Data.Children.Length());
      parent->Data.Child_Count -= 1;
    }
  }
  Bold(W6);
  Reset();
}

// ---- The attribute form

void Element_Editor::Attribute_Form_Key(wchar_t key) {
  auto& form = attribute_form_;
  if (Common_Form_Key(form, key)) return;
  auto& field = form.Fields[std::min<std::size_t>(form.Current, 2)];
  if (key == LF) {
    switch (form.Current) {
      case 0:
        return;
      case 1: {
        std::string name = Narrow(Field_Text(field));
        if (Attribute_Name_Refused(platform::From_Latin1(name))) {
          Bell();  // the name field stays open for another name
          return;
        }
        pending_name_ = std::move(name);
        form.Current = 2;
        return;
      }
      default:
        break;
    }
    const Element_Access owner = nav_.Current;
    bool stored = false;
    Q::Attributes::ATTRIBUT_RECORD previous;
    if (owner) {
      auto& table = owner->Data.Table;
      if (table.Attribute_Count < table.Attribute_Max) {
        previous = table.Slot(table.Attribute_Count + 1);
        table.Slot(table.Attribute_Count + 1) = Q::Attributes::Make(
            pending_name_.value_or(std::string()), Narrow(Field_Text(form.Fields[2])));
        table.Attribute_Count += 1;
        stored = true;
      } else {
        Bell();  // an eleventh attribute is dropped
      }
    }
    attribute_form_ = Layouts::Name_Field_Layout();
    Bold(W5);
    Reset();
    pending_name_.reset();
    attribute_form_.Current = 0;
    last_command_ = Element_Cmd_Enum::NULL_CMD;
    if (file_name_ && nav_.Root && Save_Tree() == Saved::FAILED && stored) {
      auto& table = owner->Data.Table;
      table.Slot(table.Attribute_Count) = previous;
      table.Attribute_Count -= 1;
    }
  } else if (key == DEL) {
    if (field.Last == 0) {
      redraw_ = Redraw::NOTHING;  // nothing to erase: the screen stays as it is
      return;
    }
    Erase_Last(field);
  } else if (key == CTRL_A) {
    attribute_form_ = Layouts::Name_Field_Layout();
    Bold(W4);
    Bold(W5);
    Bold(W7);
    Reset();
    form_kind_ = Element_Enum::NONE;
  }
}

// ---------------------------------------------------------------------------------------------
// The twins

ENGINE_RECORD::ENGINE_RECORD(AGENCE_RECORD& agence, std::filesystem::path folder)
    : Element_Editor(Q::Mode_Enum::ENGINEER, Twin_Enum::ENGINE, agence, agence.Engine_Navigator,
                     std::move(folder)) {
  Start();
}

ENGINE_RECORD::~ENGINE_RECORD() { End_Thread(); }

MASTER_RECORD::MASTER_RECORD(AGENCE_RECORD& agence, std::filesystem::path folder)
    : Element_Editor(Q::Mode_Enum::NAVIGATION, Twin_Enum::MASTER, agence, agence.Master_Navigator,
                     std::move(folder)) {
  Start();
}

MASTER_RECORD::~MASTER_RECORD() { End_Thread(); }

}  // namespace Q::Agence::Editors
