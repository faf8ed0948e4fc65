/*
 * Creates, frees, reads, writes and draws the elements of a tree held together by shared pointers.
 * New_Element turns a kind into an object of the matching class, and Load_Element uses it to pick
 * the class before that class reads the rest of its block. Saving emits a parent before its
 * children, each block carrying its number of children, which is what lets a reader rebuild the
 * nesting. Whole-tree operations use an explicit stack in place of recursion, so depth costs heap
 * memory and not call stack. Listings and summaries go by the announced child count, limited to
 * the children held.
 */
#include "model/q-engine.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "lib/q/q-attributes.hpp"
#include "lib/q/q-errors.hpp"
#include "model/q-classes.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Engine {

using Q::Element_Enum;
using Q::Ansi::Windows::Color;
namespace TF = Q::Tree_Format;

// ---------------------------------------------------------------------------------------------
// Vectors

const Element_Access& ELEMENT_VECTORS::Element(std::int32_t Index) const {
  // Positions run from 1 to Length, so position 1 is items_[0] and an empty vector refuses every
  // index.
  if (Index < 1 || Index > Length()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return items_[static_cast<std::size_t>(Index - 1)];
}

void ELEMENT_VECTORS::Delete(std::int32_t Index) {
  // Entries behind Index move down one place, so positions and references taken to them before the
  // call no longer hold.
  if (Index < 1 || Index > Length()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  items_.erase(items_.begin() + (Index - 1));
}

// ---------------------------------------------------------------------------------------------
// Elements

platform::Time Default_Date() { return platform::Time::Of_Local(1970, 1, 1); }

// Serves the constructor and can reset an existing element to the same state. The kind cannot be
// changed this way: a differing argument is refused before any field is touched.
void Init_Element(ELEMENT_CLASS& Item, Element_Enum Kind) {
  if (Kind != Item.Kind) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Element_Data& d = Item.Data;
  d.Kind = Kind;
  d.Number = 1;
  d.Name.reset();
  d.Date = Default_Date();
  d.Child_Count = 0;
  d.Children.Clear();
  d.Table = Q::Attribute_Tables::Attribute_Table{};  // fresh clock readings, slot by slot
  d.Text.reset();
  d.License.reset();
}

ELEMENT_CLASS::ELEMENT_CLASS(Element_Enum Kind) : Kind(Kind) { Init_Element(*this, Kind); }

// A child that only this element holds is emptied before it goes, so that no destructor ever
// runs inside another: a tree thousands of levels deep is dropped in a loop.
ELEMENT_CLASS::~ELEMENT_CLASS() {
  // Take_All leaves this element's vector empty, so the member destruction that follows this body
  // finds no children to destroy.
  std::vector<Element_Access> pending = Data.Children.Take_All();
  while (!pending.empty()) {
    Element_Access item = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means the local pointer is the last holder. Its children move to pending first,
    // so when item goes out of scope its own destructor has nothing to loop over. An element also
    // held elsewhere, for instance as a navigator's Current, keeps its children.
    if (item && item.use_count() == 1) {
      for (auto& child : item->Data.Children.Take_All()) pending.push_back(std::move(child));
    }
  }
}

Element_Access New_Element(Element_Enum Kind) {
  // There is no default case, so compilers can warn about a kind that is not listed. A value
  // outside the enumeration leaves the switch and raises the error below. NONE gives null, which
  // callers must expect.
  switch (Kind) {
    case Element_Enum::NONE: return nullptr;
    case Element_Enum::PROGRAM: return std::make_shared<PROGRAM_CLASS>();
    case Element_Enum::DESCRIPTION: return std::make_shared<DESCRIPTION_CLASS>();
    case Element_Enum::LICENSE: return std::make_shared<LICENSE_CLASS>();
    case Element_Enum::MAIN: return std::make_shared<MAIN_CLASS>();
    case Element_Enum::LIBRARY: return std::make_shared<LIBRARY_CLASS>();
    case Element_Enum::AXIOMATIC: return std::make_shared<AXIOMATIC_CLASS>();
    case Element_Enum::PRECONDITION: return std::make_shared<PRECONDITION_CLASS>();
    case Element_Enum::AXIOM: return std::make_shared<AXIOM_CLASS>();
    case Element_Enum::PREDICATE: return std::make_shared<PREDICATE_CLASS>();
    case Element_Enum::CONDITION: return std::make_shared<CONDITION_CLASS>();
    case Element_Enum::COMPONENT: return std::make_shared<COMPONENT_CLASS>();
    case Element_Enum::ACTION: return std::make_shared<ACTION_CLASS>();
    case Element_Enum::CLASS: return std::make_shared<CLASS_CLASS>();
    case Element_Enum::MACHINE: return std::make_shared<MACHINE_CLASS>();
    case Element_Enum::SYSTEM: return std::make_shared<SYSTEM_CLASS>();
  }
  throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
}

// A licence has nowhere to keep the form's line: it is refused rather than dropped.
Element_Access New_Element_From_Form(std::wstring_view Name, std::wstring_view Line,
                                     std::int32_t Number, Element_Enum Kind) {
  // Both limits and the kind are checked before anything is created. Refusing NONE here also
  // guarantees that New_Element below returns an object, so item is used without a null test.
  if (Name.size() > Form_Field_Max || Line.size() > Form_Field_Max ||
      Kind == Element_Enum::NONE || Kind == Element_Enum::LICENSE)
    PLATFORM_RAISE(Q::Errors::SPEC_ERROR);
  if (Number < 1) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Element_Access item = New_Element(Kind);
  item->Data.Number = Number;
  item->Data.Date = platform::Time::Clock();
  item->Data.Name = std::wstring(Name);
  item->Data.Text = std::wstring(Line);
  return item;
}

// Index 0 means the item itself and is answered even when that is null. From 1 on it is a child
// position, and Element refuses one past the end.
Element_Access Element_Child(const Element_Access& Item, std::int32_t Index) {
  if (Index == 0) return Item;
  if (Index < 0 || !Item) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return Item->Data.Children.Element(Index);
}

namespace {

// Drops the name, text, licence and string attribute values of one element. Its kind, number, date
// and the names of its attribute slots stay, and slots past Attribute_Count are not visited.
void Release_Own(ELEMENT_CLASS& Item) {
  Element_Data& d = Item.Data;
  d.Name.reset();
  for (std::int32_t i = 1; i <= d.Table.Attribute_Count; ++i) {
    auto& slot = d.Table.Slot(i);
    if (slot.Kind == Q::Attributes::Kind_Enum::STR) slot.String_Value.reset();
  }
  d.Text.reset();
  d.License.reset();
}

}  // namespace

// Empties a whole subtree in place. The objects themselves live on as long as some pointer holds
// them, so another holder of an element in the subtree then sees it without name, text or
// children.
void Free_Element(const Element_Access& Item) {
  if (!Item) return;
  // Post-order without recursion: an element is released once all its children are.
  struct Frame {
    Element_Access Item;
    std::int32_t Next = 1;
  };
  std::vector<Frame> stack{{Item}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    const auto& children = top.Item->Data.Children;
    if (top.Next <= children.Length()) {
      // Next moves on before the push, because push_back may relocate the frames and leave top
      // dangling.
      Element_Access child = children.Element(top.Next++);
      if (child) stack.push_back({std::move(child)});
      continue;
    }
    // The pointer leaves the frame before the pop destroys that frame, which keeps the element
    // alive for the three steps that follow.
    Element_Access done = std::move(top.Item);
    stack.pop_back();
    Release_Own(*done);
    // The children were emptied in earlier rounds, so any of them destroyed by this Clear has no
    // subtree left to take down.
    done->Data.Children.Clear();
    done->Data.Child_Count = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Element-file lines

namespace {

// Gives the text or raises Constraint_Error, so a missing name or text is never written as a blank
// line that would shift the meaning of the block.
const std::wstring& Required(const std::optional<std::wstring>& Text) {
  if (!Text) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return *Text;
}

// Lines 1 to 5: kind, number, date, name, child count (the children held).
void Save_Head(const ELEMENT_CLASS& Item, TF::Wide_Output& File) {
  // The last line of the head takes its count from the vector and not from Child_Count, so it
  // agrees with the number of child blocks Save_Element_Subtree writes even where the field
  // differs.
  File.Put_Line(platform::From_Latin1(platform::Image(Item.Kind)));
  TF::Put_Integer_Line(File, Item.Data.Number);
  TF::Put_Date_Line(File, Item.Data.Date);
  File.Put_Line(Required(Item.Data.Name));
  TF::Put_Integer_Line(File, Item.Data.Children.Length());
}

void Load_Head(ELEMENT_CLASS& Item, TF::Wide_Input& File) {
  Item.Data.Number = TF::Get_Integer_Line(File, 1);
  Item.Data.Date = TF::Get_Date_Line(File);
  Item.Data.Name = TF::Get_Text_Line(File);
  Item.Data.Child_Count = TF::Get_Integer_Line(File, 0);
}

// Every slot in use must have a name and an image before anything is written.
void Check_Attributes(const Q::Attribute_Tables::Attribute_Table& Table) {
  // The range is checked first because the loop, and the writers that run later, use the count as
  // a slot index.
  if (Table.Attribute_Count < 0 || Table.Attribute_Count > Table.Attribute_Max)
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  for (std::int32_t i = 1; i <= Table.Attribute_Count; ++i)
    if (!Table.Slot(i).Name || !Table.Slot(i).Image)
      throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
}

// Writes one name=image line per slot and no count, which the licence's Save has put earlier in
// the block. Check_Attributes must have run before, since name and image are dereferenced
// untested.
void Put_Attribute_Slots(TF::Wide_Output& File, const Q::Attribute_Tables::Attribute_Table& Table) {
  for (std::int32_t i = 1; i <= Table.Attribute_Count; ++i)
    File.Put_Line(platform::From_Latin1(*Table.Slot(i).Name + "=" + *Table.Slot(i).Image));
}

// The attribute lines of a licence, whose count line stands before its licence lines. As the
// shared reader: the count grows with each slot stored, an eleventh line fails once split.
void Get_Attribute_Slots(TF::Wide_Input& File, Q::Attribute_Tables::Attribute_Table& Table,
                         std::int32_t Count) {
  Table.Attribute_Count = 0;
  for (std::int32_t i = 1; i <= Count; ++i) {
    Q::Attributes::Text name, value;
    Q::Attributes::Parse(TF::Narrow(File.Get_Line()), name, value);
    if (!name || !value) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    if (i > Table.Attribute_Max) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    Table.Slot(i) = Q::Attributes::Make(*name, *value);
    Table.Attribute_Count = i;
  }
}

}  // namespace

// After the five head lines comes the text, then the attributes. Load reads in this same order, so
// a change to one needs the same change in the other.
template <Element_Enum K>
void Text_Class<K>::Save(TF::Wide_Output& File) const {
  Check_Attributes(Data.Table);
  Save_Head(*this, File);
  File.Put_Line(Required(Data.Text));
  TF::Put_Attribute_Lines(File, Data.Table);
}

// The fields are filled one after another, so when the end of the file interrupts the call,
// Load_Element can keep the element with the part already read.
template <Element_Enum K>
void Text_Class<K>::Load(TF::Wide_Input& File) {
  Load_Head(*this, File);
  Data.Text = TF::Get_Text_Line(File);
  TF::Get_Attribute_Lines(File, Data.Table);
}

void LICENSE_CLASS::Save(TF::Wide_Output& File) const {
  Check_Attributes(Data.Table);
  if (!Data.License) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Save_Head(*this, File);
  TF::Put_Integer_Line(File, Data.Table.Attribute_Count);
  const auto& lines = *Data.License;
  TF::Put_Integer_Line(File, static_cast<std::int64_t>(lines.Count));
  for (std::size_t i = 1; i <= lines.Count; ++i) File.Put_Line(lines.Line(i));
  Put_Attribute_Slots(File, Data.Table);
}

void LICENSE_CLASS::Load(TF::Wide_Input& File) {
  Load_Head(*this, File);
  const std::int32_t attributes = TF::Get_Integer_Line(File, 0);
  const std::int32_t count = TF::Get_Integer_Line(File, 0);
  // The limit is applied before the set is created, so an excessive count in a file cannot size
  // the allocation.
  if (count > License_Lines_Max) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // The set is sized by the count, and filled as lines come: a file that ends early leaves
  // the lines read.
  auto lines = std::make_shared<Q::Strings::WIDE_STRING_SET>(static_cast<std::size_t>(count));
  // The element shares the set before the loop fills it; if the set were attached afterwards, an
  // early end of the file would lose the lines already added.
  Data.License = lines;
  for (std::int32_t i = 1; i <= count; ++i) lines->Add_Line(File.Get_Line());
  Get_Attribute_Slots(File, Data.Table, attributes);
}

// ---------------------------------------------------------------------------------------------
// Reading one element, writing a tree

std::optional<Element_Enum> Element_Kind_Line(std::wstring_view Line) {
  return TF::Kind_Line<Element_Enum>(TF::Narrow(Line));
}

// Reads one element block without its children; the caller reads those from the announced count. A
// null result means that the file has ended, which Read_Subtrees relies on to stop.
Element_Access Load_Element(TF::Wide_Input& File) {
  if (File.End_Of_File()) return nullptr;
  auto kind = Element_Kind_Line(File.Get_Line());
  // One line that names no kind is tolerated and the line after it is tried. A second such line in
  // a row is an error.
  if (!kind) {
    if (File.End_Of_File()) return nullptr;
    kind = Element_Kind_Line(File.Get_Line());
    if (!kind) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  }
  Element_Access item = New_Element(*kind);
  // A kind line that ends the file gives an element with its initial values, or null when the kind
  // is NONE.
  if (File.End_Of_File()) return item;
  // NONE with more lines to come is refused here, since a null result would be taken for the end
  // of the file.
  if (!item) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  try {
    // Only the end of the file is forgiven; errors of other types, such as Constraint_Error from a
    // bad attribute line, pass on to the caller.
    item->Load(File);
  } catch (const platform::End_Error&) {
    // The file ends inside the block: keep what was read.
  }
  return item;
}

void Save_Element_Subtree(const Element_Access& Item, TF::Wide_Output& File) {
  if (!Item) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // Plain pointers are enough here, since the caller's Item keeps the tree alive for the whole
  // walk.
  std::vector<const ELEMENT_CLASS*> stack{Item.get()};
  while (!stack.empty()) {
    const ELEMENT_CLASS* item = stack.back();
    stack.pop_back();
    item->Save(File);
    const auto& children = item->Data.Children;
    // Pushing from last to first makes the first child the next one popped. For A with children B
    // and D, where B holds C, the blocks come out as A, B, C, D, the order in which Read_Subtrees
    // expects them.
    for (std::int32_t i = children.Length(); i >= 1; --i) {
      const Element_Access& child = children.Element(i);
      if (!child) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
      stack.push_back(child.get());
    }
  }
}

void Save_Element_Tree(const Element_Access& Root, const std::filesystem::path& File_Name) {
  TF::Wide_Output file;
  // The whole tree is built up in memory first. An element that cannot be saved raises its error
  // before Save_File is called, so the target is not touched.
  Save_Element_Subtree(Root, file);
  platform::Save_File(File_Name, file.Content());
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {

std::wstring Widen(std::string_view text) { return platform::From_Latin1(text); }

std::wstring Date_Image(platform::Time Date) { return Widen(platform::UTC_Image(Date)); }

}  // namespace

namespace {

// What of Text the interior of Win holds from Column on.
std::wstring_view Fitting(const Window_Type& Win, int Column, std::wstring_view Text) {
  // The interior is two columns narrower than the window: with 20 columns, text starting at column
  // 3 has 18 - 2 = 16 characters of room. The lower bound of 0 matters because a negative value
  // cast to size_t would become huge and cut nothing.
  const int room = std::max(0, Win.Columns - 2 - (Column - 1));
  return Text.substr(0, std::min(Text.size(), static_cast<std::size_t>(room)));
}

void Draw_Cut(const Ansi_Windows& Windows, const Window_Type& Win, int Line, int Column,
              Color Colour, std::wstring_view Text) {
  const std::wstring_view shown = Fitting(Win, Column, Text);
  // Text cut down to nothing is not drawn, but text that was empty from the start still reaches
  // Draw_Text.
  if (!shown.empty() || Text.empty()) Windows.Draw_Text(Win, Line, Column, Colour, shown);
}

}  // namespace

void Print_Element_Header(const Element_Data& Data, const Window_Type& Win,
                          const Ansi_Windows& Windows) {
  const std::wstring lines[] = {
      L"Class : " + Widen(platform::Image(Data.Kind)),
      L"Index : " + Widen(platform::Image(std::int64_t{Data.Number})),
      L"Name : " + Data.Name.value_or(L""),
      L"Created : " + Date_Image(Data.Date),
  };
  for (int i = 0; i < 4; ++i) Draw_Cut(Windows, Win, i + 1, 2, Color::WHITE, lines[i]);
}

void Draw_Element_Attributes(const Q::Attribute_Tables::Attribute_Table& Table,
                             const Window_Type& Win, const Ansi_Windows& Windows) {
  for (std::int32_t i = 1; i <= Table.Attribute_Count; ++i) {
    const auto& slot = Table.Slot(i);
    if (!slot.Name || !slot.Image) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    const std::wstring name = Widen(*slot.Name);
    // The sign follows the name directly: a name of 4 characters puts it at column 5 and the value
    // at column 6.
    const int column = static_cast<int>(name.size()) + 1;
    Draw_Cut(Windows, Win, i, 1, Color::WHITE, name);
    // Where the sign has no room the value, one column further right, has none either, so the slot
    // is finished.
    if (Fitting(Win, column, L"=").empty()) continue;
    Windows.Draw_Text(Win, i, column, Color::RED, L"=");
    Draw_Cut(Windows, Win, i, column + 1, Color::WHITE, Widen(*slot.Image));
  }
}

// The label's length also sets the column where a description's text starts, so its trailing blank
// counts. NONE and LICENSE have no label; a licence prints its own lines instead.
std::wstring_view Text_Label(Element_Enum Kind) {
  switch (Kind) {
    case Element_Enum::PROGRAM: return L"Project : ";
    case Element_Enum::DESCRIPTION: return L"Description : ";
    case Element_Enum::MAIN: return L"Name : ";
    case Element_Enum::LIBRARY: return L"Unit : ";
    case Element_Enum::AXIOMATIC: return L"Title : ";
    case Element_Enum::PRECONDITION: return L"Precondition : ";
    case Element_Enum::AXIOM: return L"Axiom : ";
    case Element_Enum::PREDICATE: return L"Predicate : ";
    case Element_Enum::CONDITION: return L"Condition : ";
    case Element_Enum::COMPONENT: return L"Component : ";
    case Element_Enum::ACTION: return L"Action : ";
    case Element_Enum::CLASS: return L"Class : ";
    case Element_Enum::MACHINE: return L"Machine : ";
    case Element_Enum::SYSTEM: return L"System : ";
    case Element_Enum::NONE:
    case Element_Enum::LICENSE: return L"";
  }
  return L"";
}

// A description draws its label alone in YELLOW even without a text; the others draw label
// and text in WHITE, and nothing without a text.
template <Element_Enum K>
void Text_Class<K>::Print(const Window_Type& Header, const Window_Type& Body,
                          const Ansi_Windows& Windows) const {
  Print_Element_Header(Data, Header, Windows);
  const std::wstring_view label = Text_Label(K);
  if constexpr (K == Element_Enum::DESCRIPTION) {
    Draw_Cut(Windows, Body, 1, 1, Color::YELLOW, label);
    // The description label has 14 characters, so the text starts at column 15. Label and text
    // need separate calls because each has its own colour.
    const int column = static_cast<int>(label.size()) + 1;
    // The extra test also leaves out an empty text, which Draw_Cut would otherwise pass on to
    // Draw_Text.
    if (Data.Text && !Fitting(Body, column, *Data.Text).empty())
      Draw_Cut(Windows, Body, 1, column, Color::WHITE, *Data.Text);
  } else {
    if (Data.Text) Draw_Cut(Windows, Body, 1, 1, Color::WHITE, std::wstring(label) + *Data.Text);
  }
}

void LICENSE_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                          const Ansi_Windows& Windows) const {
  Print_Element_Header(Data, Header, Windows);
  if (!Data.License) return;
  for (std::size_t i = 1; i <= Data.License->Count; ++i)
    Draw_Cut(Windows, Body, static_cast<int>(i), 1, Color::YELLOW, Data.License->Line(i));
}

// Joins number, kind, name and date with single blanks. A missing name is an error here, whereas
// Print_Element_Header shows it as empty.
std::wstring Element_Image(const Element_Data& Data) {
  if (!Data.Name) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return Widen(platform::Image(std::int64_t{Data.Number})) + L" " +
         Widen(platform::Image(Data.Kind)) + L" " + *Data.Name + L" " + Date_Image(Data.Date);
}

std::wstring Element_Tree_Image(const Element_Data& Data, std::int32_t Depth) {
  if (Depth < 0) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return std::wstring(static_cast<std::size_t>(Depth), L' ') + L"+ " + Element_Image(Data);
}

namespace {

// The children a walk visits: as many as announced, never past those held.
std::int32_t Walked_Children(const Element_Data& Data) {
  // An announced 5 with 3 held gives 3, an announced 1 with 3 held gives 1, and a negative count
  // gives 0. The walks can therefore pass each position up to this value to Element without a
  // range error.
  return std::clamp(Data.Child_Count, 0, Data.Children.Length());
}

}  // namespace

// Lists the tree in pre-order, one line per element plus a bar line ahead of each group of
// children. The result is what the last Add_Line returned, or the Count passed in when there is no
// root.
std::size_t Print_Element_Tree(const Element_Access& Root, Q::Strings::WIDE_STRING_SET& Lines,
                               std::size_t Count) {
  if (!Root) return Count;
  // One frame per element whose children are being listed, with the depth its bar line had.
  struct Frame {
    const ELEMENT_CLASS* Item;
    std::int32_t Depth;
    std::int32_t Next = 1;
  };
  Count = Lines.Add_Line(Element_Tree_Image(Root->Data, 1));
  std::vector<Frame> stack;
  // Adds the bar line and pushes a frame, but does neither for an element without children. As it
  // may grow the stack, references to frames are stale after the call.
  auto open = [&](const ELEMENT_CLASS* item, std::int32_t depth) {
    if (item->Data.Children.Is_Empty()) return;
    Count = Lines.Add_Line(std::wstring(static_cast<std::size_t>(depth + 1), L' ') + L"| ");
    stack.push_back({item, depth});
  };
  open(Root.get(), 0);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Next > Walked_Children(top.Item->Data)) {
      stack.pop_back();
      continue;
    }
    const Element_Access& child = top.Item->Data.Children.Element(top.Next++);
    if (!child) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    const std::int32_t depth = top.Depth;
    // Each level shifts by three columns. The root's plus sign follows 1 blank and its bar 1
    // blank; its children follow 2 blanks, their bars 4, and the grandchildren 5.
    Count = Lines.Add_Line(Element_Tree_Image(child->Data, depth + 2));
    if (child->Data.Child_Count != 0) open(child.get(), depth + 3);
  }
  return Count;
}

// ---------------------------------------------------------------------------------------------
// Summaries

std::size_t Collect_Element_Texts(const Element_Access& Elem, Q::Strings::WIDE_STRING_SET& Lines,
                                  std::size_t Count) {
  if (!Elem) return Count;
  struct Frame {
    const ELEMENT_CLASS* Item;
    std::int32_t Next = 1;
  };
  std::vector<Frame> stack{{Elem.get()}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Next > Walked_Children(top.Item->Data)) {
      stack.pop_back();
      continue;
    }
    const Element_Access& child = top.Item->Data.Children.Element(top.Next++);
    if (!child) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    // The jump comes before the push at the end of the loop, so the subtree of such a child is
    // passed over as well.
    if (child->Kind == Element_Enum::NONE) continue;
    if (child->Kind == Element_Enum::LICENSE) {
      if (child->Data.License)
        for (std::size_t i = 1; i <= child->Data.License->Count; ++i)
          Count = Lines.Add_Line(child->Data.License->Line(i));
    } else if (child->Data.Text) {
      Count = Lines.Add_Line(*child->Data.Text);
    }
    if (child->Data.Child_Count != 0 && !child->Data.Children.Is_Empty())
      stack.push_back({child.get()});
  }
  return Count;
}

// Counts the direct children of Elem by kind, without looking deeper, and draws one line per kind.
void Print_Child_Totals(const Element_Access& Elem, const Window_Type& Win,
                        const Ansi_Windows& Windows) {
  if (!Elem) {
    Windows.Draw_Text(Win, 1, 3, Color::WHITE, L"el = null");
    return;
  }
  // The array is indexed by the position of the kind without a range check, so this number has to
  // grow with the enumeration.
  constexpr std::size_t kinds = 16;
  std::array<std::int64_t, kinds> totals{};
  for (std::int32_t i = 1; i <= Walked_Children(Elem->Data); ++i) {
    const Element_Access& child = Elem->Data.Children.Element(i);
    if (child && child->Kind != Element_Enum::NONE)
      totals[static_cast<std::size_t>(platform::Pos(child->Kind))] += 1;
  }
  // Starts at 1, so position 0 gets no line. Each other kind is drawn on the line equal to its
  // position even when its total is 0, which keeps the layout fixed.
  for (std::size_t k = 1; k < kinds; ++k) {
    const std::wstring image = Widen(platform::Image(platform::Val<Element_Enum>(
        static_cast<long long>(k))));
    std::wstring line = image;
    // Pads the kind to 16 characters so the totals line up: 5 characters get 11 blanks. The min
    // keeps the unsigned subtraction from wrapping when a name is longer.
    line.append(16 - std::min<std::size_t>(16, image.size()), L' ');
    line += L" : Total  = " + Widen(platform::Image(totals[k])) + L" " + image;
    Windows.Draw_Text(Win, static_cast<int>(k), 3, Color::WHITE, line);
  }
}

// The fourteen text classes.
template class Text_Class<Element_Enum::PROGRAM>;
// The members of the template are defined in this source file, so these instantiations provide
// them to other translation units. A new text kind needs a line here besides its cases in
// New_Element and Text_Label.
template class Text_Class<Element_Enum::DESCRIPTION>;
template class Text_Class<Element_Enum::MAIN>;
template class Text_Class<Element_Enum::LIBRARY>;
template class Text_Class<Element_Enum::AXIOMATIC>;
template class Text_Class<Element_Enum::PRECONDITION>;
template class Text_Class<Element_Enum::AXIOM>;
template class Text_Class<Element_Enum::PREDICATE>;
template class Text_Class<Element_Enum::CONDITION>;
template class Text_Class<Element_Enum::COMPONENT>;
template class Text_Class<Element_Enum::ACTION>;
template class Text_Class<Element_Enum::CLASS>;
template class Text_Class<Element_Enum::MACHINE>;
template class Text_Class<Element_Enum::SYSTEM>;

}  // namespace Q::Engine
