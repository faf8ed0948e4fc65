/*
 * Drives a view of an object tree for two agents, one on the organizer's tree and one on the
 * person tree. On_Character sends a character to the date field, the command line, the attribute
 * entry or the open form, depending on Dates_Shown(), make_kind_ and last_command_. Additions,
 * removals and new attributes are saved to file_ under the same hold of the tree's lock and taken
 * back if the save fails. The person agent adds a money panel on the other half of the terminal,
 * and Tab swaps the halves. view_mutex_ guards the window layout against the clock thread.
 */
#include "agents/organizer/q-organizer-agents.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "agency/q-agence-helpers.hpp"
#include "agency/q-agence.hpp"
#include "agents/organizer/q-organizer-builders.hpp"
#include "agents/organizer/q-person-voice_list.hpp"
#include "lib/q/q-attributes.hpp"
#include "model/q-accountant.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

namespace {

using Q::Class_Enum;
using Q::Classes::Class_Access;
using Q::Object_Trees::OBJECT_TREE_RECORD;
using Q::Windows::Color;

// ASCII control codes as the keyboard sends them: SOH is Ctrl+A, FF is Ctrl+L and DC4 is Ctrl+T.
// Here SOH empties a form, FF redraws the view and DC4 settles the balance.
constexpr wchar_t LF = 10, DEL = 127, SOH = 1, FF = 12, TAB = 9, DC4 = 20;
constexpr const char* Reset = "\x1b[0m";
// Bounds Last in the forms and in the attribute entry. Both write to Text at index Last, so a
// field's Text needs at least this many characters.
constexpr std::size_t Field_Capacity = 45;

// Covers both control ranges, and DEL (127) with the second. Callers test this first and compare
// single codes afterwards.
bool Is_Control(wchar_t c) { return (c >= 0 && c <= 31) || (c >= 127 && c <= 159); }

// BOOK, CDROM and DVD share one form record, the one of BOOK. The other kinds use their own enum
// position.
std::size_t Form_Slot(Class_Enum kind) {
  if (kind == Class_Enum::CDROM || kind == Class_Enum::DVD) kind = Class_Enum::BOOK;
  return static_cast<std::size_t>(platform::Pos(kind));
}

// A typed number: decimal digits, blanks around them; one too large for any count stays
// beyond every count. Nothing for any other text.
std::optional<std::int64_t> Number_Of(const std::wstring& text) {
  return platform::Typed_Number(platform::To_Latin1(text));
}

// Child n of `object` exists (n counted from 1).
bool Has_Child(const Class_Access& object, std::int64_t n) {
  // Takes 64 bits so that a huge typed number is compared as typed, before a caller narrows it.
  return object && n >= 1 && n <= object->Data.Children.Length();
}

// A refused field is emptied with the bell, ready to be typed again: a text left in it would
// take the next characters after it.
void Empty_Field(Q::Agence::Layouts::Input_Field& field) {
  // Text keeps its length and is filled with blanks. Last is both the count of typed characters
  // and the place of the next one.
  std::fill(field.Text.begin(), field.Text.end(), L' ');
  field.Last = 0;
}

// Also true for an empty text, so a command without an argument counts as blank.
bool Blank(const std::wstring& text) { return text.find_first_not_of(L' ') == std::wstring::npos; }

// Gives "# " without a tree or current object, "null# " for an object without a name, and "Home# "
// for one named Home.
std::wstring Prompt_Prefix(const OBJECT_TREE_RECORD& tree) {
  if (!tree.Root || !tree.Current) return L"# ";
  if (!tree.Current->Data.Name) return L"null# ";
  return *tree.Current->Data.Name + L"# ";
}

// The highest PROFILE number in the subtree of `object`.
std::int32_t Highest_Profile(const Class_Access& root) {
  // Walks the subtree with its own stack instead of recursion, so a deep tree does not use up the
  // call stack. Without any PROFILE the result is 0.
  std::int32_t highest = 0;
  std::vector<const Q::Classes::ABSTRACT_CLASS*> pending;
  if (root) pending.push_back(root.get());
  while (!pending.empty()) {
    const auto* object = pending.back();
    pending.pop_back();
    if (object->Kind == Class_Enum::PROFILE) highest = std::max(highest, object->Data.Extra_Number);
    for (const auto& child : object->Data.Children)
      if (child) pending.push_back(child.get());
  }
  return highest;
}

}  // namespace

std::wstring Balance_Line(const Q::Balance::BALANCE_RECORD& balance) {
  return platform::From_Latin1(" Capital : " + balance.Available.Image() + ", Material :" +
                               balance.Receivable.Image() + ", TVA In :" +
                               balance.TVA_Collected.Image() + ", TVA Out :" +
                               balance.TVA_Deductible.Image());
}

// ---------------------------------------------------------------------------------------------

Organizer_View_Agent::Organizer_View_Agent(Q::Mode_Enum mode, Q::Agence::AGENCE_RECORD& agence,
                                           Q::Object_Trees::Shared_Object_Tree& tree,
                                           std::filesystem::path file, std::string clock_name,
                                           std::function<platform::Time()> now,
                                           platform::Duration tick)
    : ALL_MODE(mode, agence),
      tree_(tree),
      file_(std::move(file)),
      now_(now ? std::move(now) : std::function<platform::Time()>(&platform::Time::Clock)) {
  for (auto& window : windows_) window = agence.New_Window();
  for (auto& form : forms_) form = FORM_RECORD(1);
  attribute_form_ = Q::Agence::Layouts::Name_Field_Layout();
  // With 80 columns this is 34. Command_View takes the length of the current object's name off it,
  // because the name stands before the typed text in the prompt.
  command_max_ = std::max(0, agence.Term_Columns / 2 - 6);
  try {
    Organizer_Window_Layout(windows_, 0, agence.Term_Lines, agence.Term_Columns);
  } catch (const platform::Error&) {
    // A terminal too small for the view: every wake rings instead of drawing.
  }
  // The clock thread calls this function for the title window. It returns a copy taken under
  // view_mutex_, since the agent thread moves the windows when it lays out the view.
  clock_ = std::make_unique<Clock_Task>(
      [this] {
        std::lock_guard lock(view_mutex_);
        return windows_[Title_Window].Win;
      },
      agence, std::move(clock_name), now_, tick);
}

// The agent thread goes first because it calls the clock. The clock goes before the members are
// destroyed because its callback reads windows_ and view_mutex_.
Organizer_View_Agent::~Organizer_View_Agent() {
  End_Thread();
  clock_.reset();
}

const FORM_RECORD& Organizer_View_Agent::Form_Of(Class_Enum kind) const {
  return forms_[Form_Slot(kind)];
}

FORM_RECORD& Organizer_View_Agent::Form(Class_Enum kind) { return forms_[Form_Slot(kind)]; }

// Places the windows for an offset and tells whether the view can be shown. False comes either
// from a layout that throws or from a frame that passes the terminal's edge; in the second case
// the windows have already been moved.
bool Organizer_View_Agent::Lay_Out(int offset) {
  try {
    std::lock_guard lock(view_mutex_);
    Organizer_Window_Layout(windows_, offset, Agence->Term_Lines, Agence->Term_Columns);
  } catch (const platform::Error&) {
    return false;
  }
  // The view must also lie on the terminal.
  const auto& frame = windows_[Border_Window].Win;
  // The last column is Column + Columns - 1: a frame at column 41 that is 40 wide ends at 80 and
  // fits 80 columns.
  return frame.Column + frame.Columns - 1 <= Agence->Drawing().Term_Columns() &&
         frame.Lines <= Agence->Drawing().Term_Lines();
}

// The reset keeps the window's bold and colours from running into what is written next.
void Organizer_View_Agent::Redraw(std::size_t window) const {
  windows_[window].Draw_Window_Bold();
  Agence->Put(Reset);
}

void Organizer_View_Agent::Draw_Text(std::size_t window, int line, int column,
                                     std::wstring_view text) const {
  windows_[window].Draw_Text(line, column, Color::WHITE, text);
}

// ---- Entries.

// A terminal too small for the view: the bell, nothing drawn.
void Organizer_View_Agent::On_Wake(int offset, bool) {
  if (!Lay_Out(offset)) {
    Agence->Put("\a");
    return;
  }
  // On a wake the panel goes to the right half. It is drawn before the view, so the prompt is
  // written after it.
  if (Person()) Draw_Dates_View(Agence->Term_Columns / 2);
  Wake_Body(offset);
}

// Lays out and draws the whole view. It checks the layout itself because the person agent also
// calls it directly, when Tab moves the view to the other half.
bool Organizer_View_Agent::Wake_Body(int offset) {
  if (!Lay_Out(offset)) {
    Agence->Put("\a");
    return false;
  }
  // Full_Redraw lays the windows out again from this value.
  offset_ = offset;
  for (std::size_t w = 0; w < View_Window_Count; ++w) windows_[w].Draw_Window_Bold();
  Agence->Put(Reset);
  // A wake closes an open form. The next MAKE gives its form a fresh layout.
  make_kind_ = Class_Enum::NONE;
  if (offset == 0) clock_->Start.Call();
  Draw_Current_Object();
  // Shows again what was printed before: the object held in selected_, or the current object when
  // none is held and no child was chosen by number.
  if (printed_) {
    Class_Access object = selected_;
    if (!object && selected_number_ == 0) object = tree_.Snapshot().Current;
    if (object) Draw_Printed(object);
  }
  if (line_count_ != 0) Show_Lines();
  Draw_Prompt(false);  // what was typed stays, not shown
  return true;
}

// Stop lets a later wake start the clock again, while On_Halt uses End.
void Organizer_View_Agent::On_Suspend(bool) { clock_->Stop.Call(); }

void Organizer_View_Agent::On_Halt() {
  clock_->End.Call();
  if (Person()) Agence->Put_Line("Person process halted");
}

void Organizer_View_Agent::On_Key(Q::Agence::Action_Enum action) {
  if (action == Q::Agence::Action_Enum::PAGE_DOWN) Page(true);
  if (action == Q::Agence::Action_Enum::PAGE_UP) Page(false);
}

// The order of the tests decides who gets the character. The date field comes first, then the
// command line when neither a form nor the attribute entry is open, then the attribute entry, then
// the form.
void Organizer_View_Agent::On_Character(wchar_t c) {
  if (Dates_Shown()) return Date_Accept(c);
  // ATTRIBUTE stays in last_command_ as the mark of an open attribute entry, until
  // Attribute_Accept replaces it with NULL_CMD.
  if (make_kind_ == Class_Enum::NONE && last_command_ != Object_Cmd_Enum::ATTRIBUTE)
    return Command_View(c);
  if (last_command_ == Object_Cmd_Enum::ATTRIBUTE) return Attribute_Accept(c);
  if (make_kind_ == Class_Enum::CAR || make_kind_ == Class_Enum::HOUSE) {
    // No form serves them: the character closes the labels and goes to the command line.
    make_kind_ = Class_Enum::NONE;
    Full_Redraw();
    return Command_View(c);
  }
  Form_Character(c);
}

// ---- The command line.

void Organizer_View_Agent::Command_View(wchar_t c) {
  // Handles one key of the command line, then redraws the object, the prompt and whatever the
  // command opened. Ctrl+L and an opened dates view return early because they have done their own
  // drawing.
  bool opened_dates = false;
  if (!Is_Control(c)) {
    int limit = command_max_;
    tree_.With_Lock([&](const OBJECT_TREE_RECORD& tree) {
      if (tree.Root && tree.Current && tree.Current->Data.Name)
        limit -= static_cast<int>(tree.Current->Data.Name->size());
    });
    // With a limit of 34 and a current object named by 8 letters, 26 characters can be typed; the
    // next one rings and is dropped.
    if (static_cast<int>(command_line_.size()) + 1 <= limit) {
      command_line_.push_back(c);
    } else {
      Agence->Put("\a");
    }
  } else if (c == FF) {
    // Ctrl+L also forgets the selected child and the listing, so a later wake does not bring the
    // listing back. The typed command stays.
    selected_.reset();
    selected_number_ = 0;
    line_count_ = 0;
    Full_Redraw();
    return;
  } else if (c == DEL) {
    if (command_line_.empty()) Agence->Put("\a");
    else command_line_.pop_back();
  } else if (c == LF) {
    Execute_Line();
    command_line_.clear();
  } else if (c == TAB && Person()) {
    Open_Dates_View();
    opened_dates = true;
  }
  if (opened_dates) return;
  Draw_Current_Object();
  Draw_Prompt();
  // The line just executed may have opened the attribute entry or a form. The next character goes
  // there, so its labels must be on the screen by now.
  if (make_kind_ == Class_Enum::NONE && last_command_ == Object_Cmd_Enum::ATTRIBUTE) {
    Draw_Attribute_Entry();
  } else if (make_kind_ != Class_Enum::NONE) {
    Redraw(Form_Window);
    const auto& labels = Form_Labels(make_kind_);
    for (std::size_t k = 0; k < labels.size(); ++k)
      Draw_Text(Form_Window, static_cast<int>(k) + 1, 1, labels[k]);
  }
  // The number for the next new child, used by End_Form. It is read after the command because
  // SWITCH, ROOT or PARENT may have moved the current object. Three children give 4, no current
  // object gives 1.
  next_number_ = tree_.With_Lock([](const OBJECT_TREE_RECORD& tree) {
    return tree.Current ? tree.Current->Data.Children.Length() + 1 : 1;
  });
}

void Organizer_View_Agent::Execute_Line() {
  if (command_line_.empty()) return;
  // Cleared for every command; PRINT and SEARCH set it again when they draw an object.
  printed_ = false;
  last_command_ = Value_Object_Cmd(command_line_);
  // The argument is everything after the first blank: "switch 3" gives "3", and "list" gives an
  // empty one.
  const std::size_t blank = command_line_.find(L' ');
  const std::wstring argument =
      blank == std::wstring::npos ? std::wstring() : command_line_.substr(blank + 1);
  try {
    Execute(last_command_, argument);
  } catch (const std::exception&) {
    // A command that fails ends silently; what was drawn stays.
  }
}

void Organizer_View_Agent::Execute(Object_Cmd_Enum command, const std::wstring& argument) {
  using C = Object_Cmd_Enum;
  switch (command) {
    case C::NULL_CMD:
      return;
    case C::MAKE: {
      if (argument.empty()) return;
      const auto kind = platform::Value<Class_Enum>(platform::To_Latin1(argument));
      if (kind == Class_Enum::NONE) return;
      // From here on characters go to the form of this kind. For CAR and HOUSE the next character
      // closes it again.
      make_kind_ = kind;
      Form(kind) = Form_Layout(kind);
      return;
    }
    case C::LIST:
      Fill_List();
      // At most one of the two flags is set. REMOVE reads them to know which listing to build
      // again.
      list_shown_ = true;
      tree_shown_ = false;
      first_line_ = 0;
      Show_Lines();
      return;
    case C::SWITCH: {
      const auto n = Number_Of(argument);
      if (!n || *n <= 0) return;
      tree_.With_Lock([&](OBJECT_TREE_RECORD& tree) {
        // The range is checked before the cast: 4294967297 would become 1 in 32 bits and pick the
        // first child.
        if (Has_Child(tree.Current, *n))
          Q::Object_Trees::Select_Object_Child(tree, static_cast<std::int32_t>(*n));
      });
      return;
    }
    case C::ROOT:
      tree_.With_Lock([](OBJECT_TREE_RECORD& tree) {
        // The path restarts with the root alone, so that it matches the new current object.
        // Without a root both end up empty.
        tree.Current = tree.Root;
        tree.Path.Clear();
        if (tree.Root) tree.Path.Append(tree.Root);
      });
      return;
    case C::PARENT:
      tree_.With_Lock([](OBJECT_TREE_RECORD& tree) { Q::Object_Trees::Parent_Object(tree); });
      return;
    case C::PRINT: {
      const Class_Access current = tree_.Snapshot().Current;
      if (!current) return;
      if (Blank(argument)) {
        printed_ = true;
        Draw_Printed(current);
        selected_number_ = 0;
        selected_.reset();
        return;
      }
      // A number from 0 to the count of children is taken as a position, any other text as a name.
      // With 3 children, "7" is looked up as an object named 7. If nothing is found, Draw_Printed
      // gets null and just blanks its windows.
      const auto n = Number_Of(argument);
      const Class_Access child = tree_.With_Lock([&](const OBJECT_TREE_RECORD&) {
        if (n && *n >= 0 && *n <= current->Data.Children.Length()) {
          selected_number_ = static_cast<std::int32_t>(*n);
          return Q::Classes::Class_Child(current, static_cast<std::int32_t>(*n));
        }
        return Q::Object_Trees::Find_Named_Object(current, argument);
      });
      selected_ = child;
      printed_ = true;
      Draw_Printed(child);
      return;
    }
    case C::SEARCH: {
      if (argument.empty()) return;
      // The count from the last hit goes into the next search, so a repeated search carries on
      // from it. A miss sets it back to 0.
      const auto result = tree_.With_Lock([&](OBJECT_TREE_RECORD& tree) {
        return Q::Object_Trees::Search_Objects(tree, argument, search_count_);
      });
      search_count_ = result.Found ? result.Count : 0;
      if (!result.Found) return;
      printed_ = true;
      Draw_Printed(tree_.Snapshot().Current);
      return;
    }
    case C::TREE:
      tree_shown_ = true;
      list_shown_ = false;
      first_line_ = 0;
      Fill_Tree();
      Show_Lines();
      return;
    case C::ATTRIBUTE:
      // Only empties the entry. What opens it is last_command_, which Execute_Line set to
      // ATTRIBUTE before this call.
      attribute_form_ = Q::Agence::Layouts::Name_Field_Layout();
      attribute_name_.clear();
      return;
    case C::REMOVE: {
      // Without an argument nothing is removed, and the listing is just refreshed.
      if (!Blank(argument)) {
        const auto n = Number_Of(argument);
        if (!n || *n <= 0) return;
        // An object without children: nothing at all. A number past the last child, however
        // large, removes and saves nothing, but the listing is still refreshed.
        const bool has_children = tree_.With_Lock([&](OBJECT_TREE_RECORD& tree) {
          if (!tree.Current || tree.Current->Data.Children.Length() == 0) return false;
          if (Has_Child(tree.Current, *n)) Remove_And_Save(tree, static_cast<std::int32_t>(*n));
          return true;
        });
        if (!has_children) return;
      }
      // The stored lines were made before the removal, so the listing on show is built again. If
      // neither is shown, the old lines are drawn as they are.
      if (list_shown_) Fill_List();
      else if (tree_shown_) Fill_Tree();
      Show_Lines();
      return;
    }
  }
}

void Organizer_View_Agent::Fill_List() {
  lines_.Set_Free();
  // Stays 0 when there is no current object or it has no children, and Show_Lines then leaves the
  // window empty.
  line_count_ = 0;
  tree_.With_Lock([&](const OBJECT_TREE_RECORD& tree) {
    if (!tree.Current) return;
    for (const auto& child : tree.Current->Data.Children)
      line_count_ = lines_.Add_Line(Q::Classes::Class_Image(child->Data));
  });
}

void Organizer_View_Agent::Fill_Tree() {
  lines_.Set_Free();
  line_count_ = 0;
  tree_.With_Lock([&](const OBJECT_TREE_RECORD& tree) {
    if (tree.Current) line_count_ = Q::Object_Trees::Object_Tree_Lines(tree.Current, lines_, 0);
  });
}

void Organizer_View_Agent::Show_Lines() {
  // Drawn before the count is tested, so an empty listing still wipes the previous one.
  Redraw(List_Window);
  if (line_count_ == 0) return;
  Q::Agence::Helpers::Print_Lines(lines_, windows_[List_Window], first_line_);
}

void Organizer_View_Agent::Draw_Printed(const Class_Access& object) {
  Redraw(Print_Window);
  Redraw(Form_Window);
  Redraw(Attribute_Window);
  // The three windows are blank by now, so a null object clears what was printed before.
  if (!object) return;
  tree_.With_Lock([&](const OBJECT_TREE_RECORD&) {
    object->Print(windows_[Print_Window].Win, windows_[Form_Window].Win, Agence->Drawing());
    Q::Classes::Draw_Attributes(object->Data.Table, windows_[Attribute_Window].Win,
                                Agence->Drawing());
  });
}

void Organizer_View_Agent::Draw_Current_Object() {
  Redraw(Object_Window);
  tree_.With_Lock([&](const OBJECT_TREE_RECORD& tree) {
    Print_Child_Totals(tree.Current, windows_[Object_Window].Win, Agence->Drawing());
  });
}

// The line is cut to the command window's interior, its end kept in view.
void Organizer_View_Agent::Draw_Prompt(bool with_text) {
  Redraw(Command_Window);
  std::wstring text =
      tree_.With_Lock([](const OBJECT_TREE_RECORD& tree) { return Prompt_Prefix(tree); }) +
      (with_text ? command_line_ : std::wstring());
  const std::size_t room = static_cast<std::size_t>(std::max(1, windows_[Command_Window].Win.Columns - 2));
  // Drops characters from the front. A window of 40 columns has 38 inside, so a text of 45 loses
  // its first 7 and the end being typed stays visible.
  if (text.size() > room) text = text.substr(text.size() - room);
  Draw_Text(Command_Window, 1, 1, text);
}

void Organizer_View_Agent::Full_Redraw() {
  {
    // Held for the layout alone. The clock thread takes this mutex to read the title window, and
    // the drawing below does not move the windows.
    std::lock_guard lock(view_mutex_);
    Organizer_Window_Layout(windows_, offset_, Agence->Term_Lines, Agence->Term_Columns);
  }
  for (std::size_t w = 0; w < View_Window_Count; ++w) windows_[w].Draw_Window_Bold();
  Agence->Put(Reset);
  Draw_Current_Object();
  Draw_Prompt();
}

void Organizer_View_Agent::Page(bool down) {
  // The lines inside the border: a window of 20 lines pages by 18.
  const int page = windows_[List_Window].Win.Lines - 2;
  if (down) {
    if (first_line_ + page > static_cast<int>(line_count_)) return Agence->Put("\a");
    first_line_ += page;
  } else {
    if (first_line_ <= 0) return Agence->Put("\a");
    first_line_ = std::max(0, first_line_ - page);
  }
  Show_Lines();
}

// The file is written first, from the tree as it will be without child N; only once it is on
// disk is the child taken out. A failed save puts the children back as they were and rings, so
// that nothing is shown that the file does not hold. Runs under the tree's lock.
bool Organizer_View_Agent::Remove_And_Save(OBJECT_TREE_RECORD& tree, std::int32_t n) {
  // The caller has checked that there is a current object and that n is one of its children.
  // Neither is tested here.
  auto& data = tree.Current->Data;
  const Q::Classes::ABSTRACT_VECTORS before = data.Children;
  // The vectors `before` and `after` hold the same objects, so renumbering through one shows in
  // the other. The old numbers must therefore be kept apart to be put back.
  std::vector<std::int32_t> numbers;
  Q::Classes::ABSTRACT_VECTORS after;
  for (std::int32_t i = 1; i <= before.Length(); ++i) {
    numbers.push_back(before.Element(i)->Data.Number);
    if (i != n) after.Append(before.Element(i));
  }
  auto restore = [&] {
    data.Children = before;
    data.Child_Count += 1;
    for (std::int32_t i = 1; i <= before.Length(); ++i)
      before.Element(i)->Data.Number = numbers[static_cast<std::size_t>(i - 1)];
  };
  data.Children = after;
  data.Child_Count -= 1;
  // Children behind the removed one move up. With four children and n = 2, those numbered 3 and 4
  // become 2 and 3, and the first keeps its number.
  for (std::int32_t i = n; i <= after.Length(); ++i) {
    auto& number = after.Element(i)->Data.Number;
    if (number > 1) number -= 1;  // as Remove_Object renumbers them
  }
  try {
    Q::Classes::Save_Class_Tree(tree.Root, file_);
  } catch (const std::exception&) {
    restore();
    Agence->Put("\a");
    return false;
  }
  // The trial state was needed only for the file. Remove_Object does the real removal from the
  // original state, so without this step a second child would be taken out.
  restore();
  Q::Object_Trees::Remove_Object(tree, n);
  return true;
}

// Runs Change on the tree and saves it, under one hold of the lock; when the save fails, Undo
// puts the tree back as the file still has it, and the bell says so.
void Organizer_View_Agent::Change_And_Save(const std::function<void(OBJECT_TREE_RECORD&)>& Change,
                                           const std::function<void(OBJECT_TREE_RECORD&)>& Undo) {
  tree_.With_Lock([&](OBJECT_TREE_RECORD& tree) {
    // Stands outside the try: Undo answers a failed save, not an exception from Change itself.
    // Undo must take back exactly what Change did, including the case where Change did nothing.
    Change(tree);
    try {
      Q::Classes::Save_Class_Tree(tree.Root, file_);
    } catch (const std::exception&) {
      Undo(tree);
      Agence->Put("\a");
    }
  });
}

// ---- The forms.

void Organizer_View_Agent::Draw_Form_Fields(const FORM_RECORD& form) const {
  for (std::size_t k = 1; k < form.Fields.size(); ++k)
    Draw_Text(Form_Window, form.Fields[k].Line, form.Fields[k].Column, Field_Text(form, k));
  // The current field is drawn a second time so that it is the last one written, after the fields
  // that follow it.
  const auto& current = form.Fields[form.Current];
  Draw_Text(Form_Window, current.Line, current.Column, Field_Text(form, form.Current));
}

void Organizer_View_Agent::Draw_Open_Form() {
  Redraw(Form_Window);
  const auto& labels = Form_Labels(make_kind_);
  for (std::size_t k = 0; k < labels.size(); ++k)
    Draw_Text(Form_Window, static_cast<int>(k) + 1, 1, labels[k]);
  Draw_Form_Fields(Form(make_kind_));
}

// Edits the open form. Text is added or deleted in the current field, Enter moves on or ends the
// form, and Ctrl+A abandons it without touching the tree.
void Organizer_View_Agent::Form_Character(wchar_t c) {
  const Class_Enum kind = make_kind_;
  FORM_RECORD& form = Form(kind);
  // Fields are counted from 1 and entry 0 is not a typed field, so this is the number of the last
  // one.
  const std::size_t n = form.Fields.size() - 1;
  auto& field = form.Fields[form.Current];
  // For these kinds the whole form is drawn again after each key, at the end of the method. The
  // others draw just what changed, in the branches.
  const bool self_drawn = kind == Class_Enum::UNIVERSE || kind == Class_Enum::PROFILE ||
                          kind == Class_Enum::BOOK || kind == Class_Enum::CDROM ||
                          kind == Class_Enum::DVD;
  if (!Is_Control(c)) {
    // Last may reach 45, so the highest index written is 44. A further character rings and is
    // lost.
    if (static_cast<std::size_t>(field.Last) < Field_Capacity) {
      field.Text[static_cast<std::size_t>(field.Last)] = c;
      ++field.Last;
      if (kind != Class_Enum::PROFILE) Draw_Form_Fields(form);
    } else {
      Agence->Put("\a");
    }
  } else if (c == LF) {
    // No field may be left empty: Enter rings and stays where it is.
    if (field.Last == 0) {
      Agence->Put("\a");
    } else if (Field_Refused(kind, form, form.Current)) {
      Empty_Field(field);
      Agence->Put("\a");
      if (!self_drawn) Draw_Open_Form();  // the refused text off the screen
    } else if (form.Current < n) {
      ++form.Current;
      const auto& next = form.Fields[form.Current];
      if (kind != Class_Enum::BOOK && kind != Class_Enum::CDROM && kind != Class_Enum::DVD)
        Draw_Text(Form_Window, next.Line, next.Column, Field_Text(form, form.Current));
    } else {
      // End_Form replaces the form and sets make_kind_ to NONE. `field` must not be used after
      // this, and the test at the end redraws the whole view.
      End_Form();
    }
  } else if (c == DEL) {
    if (field.Last > 0) {
      --field.Last;
      field.Text[static_cast<std::size_t>(field.Last)] = L' ';
    }
    Draw_Open_Form();
  } else if (c == SOH) {
    form = Form_Layout(kind);
    Redraw(Print_Window);
    Redraw(Form_Window);
    if (self_drawn && kind != Class_Enum::PROFILE) Redraw(Attribute_Window);
    make_kind_ = Class_Enum::NONE;
  }
  // True after both ways of ending, the last Enter and Ctrl+A. The typed command text and the
  // object totals come back with the redraw.
  if (make_kind_ == Class_Enum::NONE) {
    Full_Redraw();
  } else if (self_drawn) {
    Draw_Open_Form();
  }
}

// The object is built, added and saved; a save that fails leaves the previous file whole,
// takes the object out again and rings.
void Organizer_View_Agent::End_Form() {
  const Class_Enum kind = make_kind_;
  FORM_RECORD& form = Form(kind);
  Class_Access object = Build_Object(kind, form, next_number_);
  // Just the organizer's contacts get a number of their own here. The same flag guards
  // Profile_Count in the undo, so the count goes down only if it went up.
  const bool numbered = !Person() && kind == Class_Enum::PROFILE;
  Change_And_Save(
      [&](OBJECT_TREE_RECORD& tree) {
        // One above the highest in use, not the count plus one: contacts 1, 2 and 5 give 6, so no
        // two share a number. It is worked out before the object joins the tree, and under the
        // lock, so that no other addition comes between.
        if (numbered) object->Data.Extra_Number = Highest_Profile(tree.Root) + 1;
        Q::Object_Trees::Add_Object(tree, object);
        if (numbered) ++tree.Profile_Count;
      },
      [&](OBJECT_TREE_RECORD& tree) {
        if (numbered) --tree.Profile_Count;
        // The object is the root when the tree was empty before, and taking it out leaves the tree
        // empty again.
        if (tree.Root == object) {
          tree.Root.reset();
          tree.Current.reset();
          tree.Path.Clear();
          return;
        }
        // Takes out the last child, which relies on Add_Object appending the object to the current
        // one and leaving the current one in place.
        auto& data = tree.Current->Data;
        data.Children.Delete(data.Children.Length());
        data.Child_Count -= 1;
      });
  // Done whether or not the save worked, so after a failed save the object must be typed again.
  form = Form_Layout(kind);
  make_kind_ = Class_Enum::NONE;
  Redraw(Form_Window);
}

// ---- The attribute entry.

void Organizer_View_Agent::Attribute_Accept(wchar_t c) {
  FORM_RECORD& form = attribute_form_;
  // Field 1 is the name and field 2 the value. Current can also be 0, as after a finished entry,
  // and then counts as the name.
  const std::size_t current = std::clamp<std::size_t>(form.Current, 1, 2);
  auto& field = form.Fields[current];
  bool ended = false;
  if (!Is_Control(c)) {
    if (static_cast<std::size_t>(field.Last) >= Field_Capacity) {
      Agence->Put("\a");
    } else {
      field.Text[static_cast<std::size_t>(field.Last)] = c;
      ++field.Last;
    }
  } else if (c == LF) {
    if (field.Last == 0) {
      Agence->Put("\a");
    } else if (current == 1) {
      // The attribute's line is the name, "=" and the value: a blank or a second "=" in the
      // name would read back as another attribute.
      const std::string name = platform::To_Latin1(Field_Text(form, 1));
      if (name.find_first_of(" =") != std::string::npos) {
        Empty_Field(field);
        Agence->Put("\a");
      } else {
        attribute_name_ = name;
        form.Current = 2;
      }
    } else {
      const std::string value = platform::To_Latin1(Field_Text(form, 2));
      // Tells the undo whether the change took place. Without it, a failed save after a refused
      // change would remove an older attribute.
      bool stored = false;
      Q::Attributes::ATTRIBUT_RECORD previous;
      Change_And_Save(
          [&](OBJECT_TREE_RECORD& tree) {
            if (!tree.Current) return;
            auto& table = tree.Current->Data.Table;
            // Ten attributes are the limit. With ten present the new one is dropped without a
            // bell, and the entry still ends.
            if (table.Attribute_Count >= 10) return;
            // Slots are counted from 1: with three attributes the new one goes to slot 4 and the
            // count becomes 4. The undo finds it at the count, puts the old content back and
            // lowers the count to 3.
            previous = table.Slot(table.Attribute_Count + 1);
            table.Slot(table.Attribute_Count + 1) = Q::Attributes::Make(attribute_name_, value);
            ++table.Attribute_Count;
            stored = true;
          },
          [&](OBJECT_TREE_RECORD& tree) {
            if (!stored) return;
            auto& table = tree.Current->Data.Table;
            table.Slot(table.Attribute_Count) = previous;
            --table.Attribute_Count;
          });
      form = Q::Agence::Layouts::Name_Field_Layout();
      form.Current = 0;
      attribute_name_.clear();
      // Closes the entry: On_Character now sends characters to the command line again.
      last_command_ = Object_Cmd_Enum::NULL_CMD;
      ended = true;
    }
  } else if (c == DEL) {
    if (field.Last > 0) {
      --field.Last;
      field.Text[static_cast<std::size_t>(field.Last)] = L' ';
    }
  } else if (c == SOH) {
    // Empties both fields and goes back to the name, but the entry stays open because
    // last_command_ is unchanged. In a form the same key closes it.
    form = Q::Agence::Layouts::Name_Field_Layout();
    attribute_name_.clear();
  }
  if (ended) {
    Full_Redraw();
    return;
  }
  // While the entry is open each key redraws the whole view, and this wipes the other windows,
  // printed objects included.
  for (std::size_t w = 0; w < View_Window_Count; ++w) windows_[w].Draw_Window_Bold();
  Agence->Put(Reset);
  Draw_Current_Object();
  Draw_Prompt();
  Draw_Attribute_Entry();
}

void Organizer_View_Agent::Draw_Attribute_Entry() {
  Redraw(Form_Window);
  Draw_Text(Form_Window, 1, 1, L"Name : ");
  Draw_Text(Form_Window, 2, 1, L"Image : ");
  const FORM_RECORD& form = attribute_form_;
  for (std::size_t k = 1; k <= 2; ++k)
    Draw_Text(Form_Window, form.Fields[k].Line, form.Fields[k].Column, Field_Text(form, k));
  const std::size_t current = std::clamp<std::size_t>(form.Current, 1, 2);
  Draw_Text(Form_Window, form.Fields[current].Line, form.Fields[current].Column,
            Field_Text(form, current));
  Redraw(Attribute_Window);
  tree_.With_Lock([&](const OBJECT_TREE_RECORD& tree) {
    if (tree.Current)
      Q::Classes::Draw_Attributes(tree.Current->Data.Table, windows_[Attribute_Window].Win,
                                  Agence->Drawing());
  });
}

// ---------------------------------------------------------------------------------------------

ORGANIZER_RECORD::ORGANIZER_RECORD(Q::Agence::AGENCE_RECORD& agence,
                                   const std::filesystem::path& folder,
                                   std::function<platform::Time()> now, platform::Duration tick)
    : Organizer_View_Agent(Q::Mode_Enum::ORGANIZER, agence, agence.Organizer_Navigator,
                           folder / "q-organizer.txt", "organizer", std::move(now), tick) {
  // Called here and not in the base constructor: the thread calls virtual methods, which reach
  // this class only once the base is built.
  Start();
}

// Needed although the base destructor calls End_Thread too, because by then the overrides of this
// class are gone.
ORGANIZER_RECORD::~ORGANIZER_RECORD() { End_Thread(); }

PERSON_RECORD::PERSON_RECORD(Q::Agence::AGENCE_RECORD& agence,
                             const std::filesystem::path& folder,
                             std::function<platform::Time()> now, platform::Duration tick)
    : Organizer_View_Agent(Q::Mode_Enum::ENTREPRISE, agence, agence.Person_Navigator,
                           folder / "q-person.txt", "entreprise", std::move(now), tick) {
  list_date_ = now_();
  for (auto& window : panel_) window = agence.New_Window();
  for (auto& window : agence.Person_Windows) window = agence.New_Window();
  Start();
}

// The thread draws panel_, so it must end before that member is destroyed.
PERSON_RECORD::~PERSON_RECORD() { End_Thread(); }

// Entries 4 and 15 of the long layout are never called.
bool PERSON_RECORD::Own_Entry_Open(int number, bool suspended) const {
  // While the agent is suspended none of its entries is open.
  return !suspended && number != 4 && number != 15;
}

namespace {
enum Panel : std::size_t { Start_Totals, End_Totals, Voice_Table, Balance, Date_Field };
}

bool PERSON_RECORD::Lay_Out_Panel(int base) {
  const int L = Agence->Term_Lines, C = Agence->Term_Columns;
  try {
    panel_[Start_Totals].Initialize(3, base + 1, 10, C / 4, Color::BLUE, Color::WHITE);
    panel_[End_Totals].Initialize(3, base + C / 4 + 1, 10, C / 4, Color::BLUE, Color::WHITE);
    panel_[Voice_Table].Initialize(13, base + 1, L - 20, C / 2, Color::CYAN, Color::WHITE);
    panel_[Balance].Initialize(L - 5, base + 1, 3, C / 2, Color::YELLOW, Color::WHITE);
    panel_[Date_Field].Initialize(L - 2, base + 1, 3, C / 2, Color::WHITE, Color::WHITE);
    Q::Agence::Layouts::Voice_Columns_Layout(Agence->Person_Windows, L - 23, C / 2, base);
  } catch (const platform::Error&) {
    return false;
  }
  return true;
}

void PERSON_RECORD::Draw_Date_Line() {
  panel_[Date_Field].Draw_Window();
  panel_[Date_Field].Draw_Text(1, 1, Color::WHITE, L"Date : " + date_text_);
}

void PERSON_RECORD::Draw_Panel() {
  Person_Voice_List(list_date_ - std::chrono::hours(24), Agence->Term_Lines - 27,
                             panel_[Start_Totals], panel_[End_Totals], panel_[Voice_Table],
                             Agence->Person_Windows);
  Q::Balance::BALANCE_RECORD balance;
  {
    // The balance is read and copied under the guard, which the block then releases, so the money
    // lock is not held while the panel is drawn.
    Q::Balance::Money_Guard guard;
    try {
      Q::Balance::Read_Main_Balance();
    } catch (const platform::Error&) {
      // A damaged file: the last values read are shown.
    }
    balance = Q::Balance::Main_Balance;
  }
  panel_[Balance].Draw_Window();
  panel_[Balance].Draw_Text(1, 1, Color::WHITE, Balance_Line(balance));
  Draw_Date_Line();
}

void PERSON_RECORD::Draw_Dates_View(int base) {
  if (!Lay_Out_Panel(base)) {
    Agence->Put("\a");
    return;
  }
  Draw_Panel();
}

void PERSON_RECORD::Open_Dates_View() {
  // If the view cannot be laid out, the bell has rung and the keys stay with the command line.
  if (!Wake_Body(Agence->Term_Columns / 2)) return;  // not 0: the clock is not started
  // From now on On_Character sends keys to Date_Accept, until Tab is pressed there.
  dates_shown_ = true;
  offset_ = 0;
  Draw_Dates_View(0);
}

// A settle out of range or a file that cannot be written rings, balance and file unchanged.
void PERSON_RECORD::Settle() {
  // Held from the read to the write, so that no other holder changes the balance in between. It is
  // released on return, before Date_Accept draws the panel and takes it again.
  Q::Balance::Money_Guard guard;
  const Q::Balance::BALANCE_RECORD before = Q::Balance::Main_Balance;
  try {
    // Starts from what the file holds, not from the value in memory, which may be older.
    Q::Balance::Read_Main_Balance();
    // The settling works on a copy, so Main_Balance takes the result only once the whole
    // calculation has succeeded.
    Q::Balance::BALANCE_RECORD settled = Q::Balance::Main_Balance;
    Q::Accountant::Settle_Balance(settled, Q::Accountant::Main_Accountant());
    Q::Balance::Main_Balance = settled;
    Q::Balance::Write_Main_Balance();
  } catch (const std::exception&) {
    Q::Balance::Main_Balance = before;
    Agence->Put("\a");
  }
}

void PERSON_RECORD::Date_Accept(wchar_t key) {
  const int C = Agence->Term_Columns;
  if (!Is_Control(key)) {
    // The 9 is the two border columns plus the seven characters of "Date : ". With 200 columns the
    // field is 100 wide and takes 91 characters.
    if (static_cast<int>(date_text_.size()) >= C / 2 - 9) {
      Agence->Put("\a");
      return;
    }
    date_text_.push_back(key);
    Draw_Date_Line();
    return;
  }
  if (key == TAB) {
    // Tab swaps the halves back: the panel to the right, the view to the left. Wake_Body(0) also
    // starts the clock again.
    dates_shown_ = false;
    Draw_Dates_View(C / 2);
    Wake_Body(0);
    return;
  }
  if (key == DC4) {
    Settle();
  } else if (key == LF) {
    try {
      // A date that does not parse throws before the next line, so the text is cleared only after
      // list_date_ has its new value.
      list_date_ = platform::UTC_Time_Value(platform::To_Latin1(date_text_), true);
      date_text_.clear();
    } catch (const platform::Error&) {
      // Not a date: the text stays for correction.
    }
  } else if (key == DEL) {
    if (!date_text_.empty()) date_text_.pop_back();
  }
  // Reached by the control keys other than Tab. The full redraw shows a new balance or list date
  // as well as the edited text.
  Draw_Panel();
}

}  // namespace Q::Organizer
