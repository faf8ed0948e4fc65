// Engine elements: the typed knowledge trees of the ENGINE and MASTER editors (programs,
// descriptions, licences, axioms, machines, ...), their element-file lines, how they show
// themselves in console windows, and the summaries the editors draw from a tree.
//
// An element is reached through Element_Access, a shared handle: a tree holds its children by
// handle, and whoever else keeps one (an element still shown after its removal) keeps it alive.
// Every walk of a tree here is iterative, and dropping a tree never recurses, so a deep tree
// read from a file costs heap, not stack. Nothing takes a lock: each tree belongs to the one
// editor thread that changes, prints and saves it.
#pragma once

#include "lib/q/q.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q-strings.hpp"
#include "model/q-attribute_tables.hpp"
#include "model/q-tree_format.hpp"
#include "platform/time.hpp"

namespace Q::Engine {

class ELEMENT_CLASS;

// A handle to an element of any class; "no element" is the null handle.
using Element_Access = std::shared_ptr<ELEMENT_CLASS>;

using Window_Type = Q::Ansi::Windows::Window_Type;
using Ansi_Windows = Q::Ansi::Windows::Ansi_Windows;

// The longest text a form field gives an element.
inline constexpr std::size_t Form_Field_Max = 45;

// The most licence lines one element may announce.
inline constexpr std::int32_t License_Lines_Max = 132072;

// A growable vector of handles indexed from 1, in insertion order.
class ELEMENT_VECTORS {
 public:
  std::int32_t Length() const { return static_cast<std::int32_t>(items_.size()); }
  bool Is_Empty() const { return items_.empty(); }
  void Append(Element_Access Item) { items_.push_back(std::move(Item)); }
  // Element Index, 1 .. Length; platform::Constraint_Error outside.
  const Element_Access& Element(std::int32_t Index) const;
  // Removes element Index (1 .. Length, else Constraint_Error); the later ones move up.
  void Delete(std::int32_t Index);
  const Element_Access& Last_Element() const { return Element(Length()); }
  void Clear() { items_.clear(); }
  // Hands every handle over, leaving the vector empty.
  std::vector<Element_Access> Take_All() { return std::exchange(items_, {}); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Element_Access> items_;
};

// The fields every element has, which the header printing and the one-line images take whole.
struct Element_Data {
  Q::Element_Enum Kind = Q::Element_Enum::NONE;  // the kind again
  std::int32_t Number = 1;                       // at least 1: the place among its siblings
  std::optional<std::wstring> Name;
  platform::Time Date;
  // The children the element announces; kept equal to the children held by every operation
  // here (a file that announces more than it holds is mended as it is read).
  std::int32_t Child_Count = 0;
  ELEMENT_VECTORS Children;
  Q::Attribute_Tables::Attribute_Table Table;
  // Every kind but NONE and LICENSE: the element's one line of content.
  std::optional<std::wstring> Text;
  // LICENSE: the licence lines.
  std::shared_ptr<Q::Strings::WIDE_STRING_SET> License;
};

// The root of the sixteen classes. Elements are not copyable: a tree refers to them by handle.
class ELEMENT_CLASS {
 public:
  // Drops the subtree without recursion (children no one else holds are taken apart in a loop).
  virtual ~ELEMENT_CLASS();
  ELEMENT_CLASS(const ELEMENT_CLASS&) = delete;
  ELEMENT_CLASS& operator=(const ELEMENT_CLASS&) = delete;

  // Draws the four header lines into Header and the kind's lines into Body (nothing at all for
  // NONE). The windows must already be drawn. A line that does not fit raises METRIC_ERROR, the
  // lines before it staying on the screen.
  virtual void Print(const Window_Type& Header, const Window_Type& Body,
                     const Ansi_Windows& Windows) const = 0;

  // Writes the element's block, kind line first, without its children (nothing for NONE). The
  // child-count line counts the children held. platform::Constraint_Error for an element
  // without a name or its text (licence set), or an attribute without a name or image.
  virtual void Save(Q::Tree_Format::Wide_Output& File) const = 0;

  // Reads the element's lines after its kind line, without the children (nothing for NONE).
  // Fields are stored as read: on platform::End_Error the element keeps what was read. A
  // malformed field raises platform::Constraint_Error.
  virtual void Load(Q::Tree_Format::Wide_Input& File) = 0;

  const Q::Element_Enum Kind;
  Element_Data Data;

 protected:
  explicit ELEMENT_CLASS(Q::Element_Enum Kind);
};

class NONE_CLASS final : public ELEMENT_CLASS {
 public:
  NONE_CLASS() : ELEMENT_CLASS(Q::Element_Enum::NONE) {}
  void Print(const Window_Type&, const Window_Type&, const Ansi_Windows&) const override {}
  void Save(Q::Tree_Format::Wide_Output&) const override {}
  void Load(Q::Tree_Format::Wide_Input&) override {}
};

// The fourteen kinds with one line of text share one block of lines and differ by the label
// their Print puts before the text.
template <Q::Element_Enum K>
class Text_Class final : public ELEMENT_CLASS {
 public:
  Text_Class() : ELEMENT_CLASS(K) {}
  void Print(const Window_Type& Header, const Window_Type& Body,
             const Ansi_Windows& Windows) const override;
  void Save(Q::Tree_Format::Wide_Output& File) const override;
  void Load(Q::Tree_Format::Wide_Input& File) override;
};

using PROGRAM_CLASS = Text_Class<Q::Element_Enum::PROGRAM>;
using DESCRIPTION_CLASS = Text_Class<Q::Element_Enum::DESCRIPTION>;
using MAIN_CLASS = Text_Class<Q::Element_Enum::MAIN>;
using LIBRARY_CLASS = Text_Class<Q::Element_Enum::LIBRARY>;
using AXIOMATIC_CLASS = Text_Class<Q::Element_Enum::AXIOMATIC>;
using PRECONDITION_CLASS = Text_Class<Q::Element_Enum::PRECONDITION>;
using AXIOM_CLASS = Text_Class<Q::Element_Enum::AXIOM>;
using PREDICATE_CLASS = Text_Class<Q::Element_Enum::PREDICATE>;
using CONDITION_CLASS = Text_Class<Q::Element_Enum::CONDITION>;
using COMPONENT_CLASS = Text_Class<Q::Element_Enum::COMPONENT>;
using ACTION_CLASS = Text_Class<Q::Element_Enum::ACTION>;
using CLASS_CLASS = Text_Class<Q::Element_Enum::CLASS>;
using MACHINE_CLASS = Text_Class<Q::Element_Enum::MACHINE>;
using SYSTEM_CLASS = Text_Class<Q::Element_Enum::SYSTEM>;
extern template class Text_Class<Q::Element_Enum::PROGRAM>;
extern template class Text_Class<Q::Element_Enum::DESCRIPTION>;
extern template class Text_Class<Q::Element_Enum::MAIN>;
extern template class Text_Class<Q::Element_Enum::LIBRARY>;
extern template class Text_Class<Q::Element_Enum::AXIOMATIC>;
extern template class Text_Class<Q::Element_Enum::PRECONDITION>;
extern template class Text_Class<Q::Element_Enum::AXIOM>;
extern template class Text_Class<Q::Element_Enum::PREDICATE>;
extern template class Text_Class<Q::Element_Enum::CONDITION>;
extern template class Text_Class<Q::Element_Enum::COMPONENT>;
extern template class Text_Class<Q::Element_Enum::ACTION>;
extern template class Text_Class<Q::Element_Enum::CLASS>;
extern template class Text_Class<Q::Element_Enum::MACHINE>;
extern template class Text_Class<Q::Element_Enum::SYSTEM>;

// A licence: its lines stand between the attribute count and the attribute lines.
class LICENSE_CLASS final : public ELEMENT_CLASS {
 public:
  LICENSE_CLASS() : ELEMENT_CLASS(Q::Element_Enum::LICENSE) {}
  void Print(const Window_Type& Header, const Window_Type& Body,
             const Ansi_Windows& Windows) const override;
  void Save(Q::Tree_Format::Wide_Output& File) const override;
  void Load(Q::Tree_Format::Wide_Input& File) override;
};

// 1 January 1970 00:00:00 local time, the date of an element not yet dated.
platform::Time Default_Date();

// Every field of Item at its default for Kind: number 1, no name, the default date, no children,
// ten fresh attribute slots none in use, no text and no licence. Kind must be Item's own
// (platform::Constraint_Error otherwise).
void Init_Element(ELEMENT_CLASS& Item, Q::Element_Enum Kind);

// A new element of Kind's class with every default; null for NONE.
Element_Access New_Element(Q::Element_Enum Kind);

// An element of Kind numbered Number, dated now, named Name and holding Line as its text (each
// the characters typed into its form field). Q::Errors::SPEC_ERROR for a field of more than 45
// characters, and for LICENSE (no text to hold) or NONE (no element).
Element_Access New_Element_From_Form(std::wstring_view Name, std::wstring_view Line,
                                     std::int32_t Number, Q::Element_Enum Kind);

// Item itself for Index 0 (also when null), else child Index of Item. platform::Constraint_Error
// for a negative index, a positive index on no element, or one past the children held.
Element_Access Element_Child(const Element_Access& Item, std::int32_t Index);

// Releases what the subtree owns (names, texts, licence lines, string attribute values, and
// the children themselves), leaves before their parents. Nothing for null. Handles kept
// elsewhere stay valid: such an element is emptied, never dangling.
void Free_Element(const Element_Access& Item);

// ---------------------------------------------------------------------------------------------
// Element files

// The kind a kind line names, or nothing when the line is to be skipped: blank, starting with a
// control character, or no kind image once narrowed (case and blanks around ignored).
std::optional<Q::Element_Enum> Element_Kind_Line(std::wstring_view Line);

// Reads one element block. Null at the end of the file, after an unusable kind line that ends
// the file, and for a NONE line that ends it. A second unusable kind line in a row, a NONE line
// with lines after it, or a malformed field raise platform::Constraint_Error. A file ending
// inside the block gives the element as far as read; one ending right after the kind line gives
// the element with its defaults.
Element_Access Load_Element(Q::Tree_Format::Wide_Input& File);

// Writes Item and its descendants in pre-order. Raises what Save raises.
void Save_Element_Subtree(const Element_Access& Item, Q::Tree_Format::Wide_Output& File);

// Writes the whole tree under Root into File_Name through a temporary file and a rename. The
// content is built first: no root (platform::Constraint_Error), an element that cannot be
// written, or a failed write (platform::Io_Error) leave the previous file whole.
void Save_Element_Tree(const Element_Access& Root, const std::filesystem::path& File_Name);

// ---------------------------------------------------------------------------------------------
// Printing

// The four header lines in WHITE at column 2 of Win: "Class : " and the kind, "Index : " and
// the number, "Name : " and the name (the label alone without one), "Created : " and the date.
// Every line the elements print (header, body, licence lines) is cut to what the window's
// interior holds from its column: a text read from a file or typed at full length never stops
// the printing.
void Print_Element_Header(const Element_Data& Data, const Window_Type& Win,
                          const Ansi_Windows& Windows);

// One line per attribute in use, as the class objects draw theirs (name in WHITE at column 1,
// "=" in RED behind it, the image in WHITE behind that), each line cut to Win's interior.
// METRIC_ERROR when Win has fewer interior lines than attributes.
void Draw_Element_Attributes(const Q::Attribute_Tables::Attribute_Table& Table,
                             const Window_Type& Win, const Ansi_Windows& Windows);

// The label a text kind's body line starts with ("Project : " for PROGRAM, ...); empty for
// NONE and LICENSE.
std::wstring_view Text_Label(Q::Element_Enum Kind);

// Number image, kind, name and UTC date joined by single blanks: " 1 SYSTEM Plant 2024-05-02
// 08:30:00". platform::Constraint_Error for an element without a name.
std::wstring Element_Image(const Element_Data& Data);

// Depth blanks, "+", a blank, then Element_Image.
std::wstring Element_Tree_Image(const Element_Data& Data, std::int32_t Depth);

// Adds the indented listing of the tree under Root to Lines (the root's line, then under every
// element with children a bar line and each child's line and subtree) and returns the set's
// count afterwards; Count when Root is null. An element without a name raises
// platform::Constraint_Error, the lines added before it staying in the set.
std::size_t Print_Element_Tree(const Element_Access& Root, Q::Strings::WIDE_STRING_SET& Lines,
                               std::size_t Count);

// ---------------------------------------------------------------------------------------------
// Summaries

// Adds the texts of Elem's descendants in pre-order (a licence adds its lines, a NONE element
// is skipped with its subtree; Elem's own text is not added) and returns the set's count
// afterwards, Count when nothing was added.
std::size_t Collect_Element_Texts(const Element_Access& Elem, Q::Strings::WIDE_STRING_SET& Lines,
                                  std::size_t Count);

// Fifteen lines at column 3 of Win, one per kind PROGRAM .. SYSTEM, counting Elem's children of
// that kind ("PROGRAM          : Total  =  2 PROGRAM"); "el = null" alone for no element.
// METRIC_ERROR when Win is too small.
void Print_Child_Totals(const Element_Access& Elem, const Window_Type& Win,
                        const Ansi_Windows& Windows);

}  // namespace Q::Engine
