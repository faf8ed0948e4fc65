// Class objects: the typed records of the organizers' trees (a universe at the root, profiles,
// contents with a price, dated entries, plannings, media, cars and houses), their tree-file
// lines, and how they show themselves in console windows.
//
// An object is reached through Class_Access, a shared handle: a tree holds its children by
// handle, and whoever else keeps a handle (a selection, a list) keeps the object alive after
// the tree lets go of it. Nothing here takes a lock: the owner of a tree serialises its use
// (see Q::Object_Trees for the shared organizer tree).
#pragma once

#include "lib/q/q.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/q/q-ansi-windows.hpp"
#include "model/q-attribute_tables.hpp"
#include "model/q-optional_text.hpp"
#include "model/q-tree_format.hpp"
#include "platform/fixed.hpp"
#include "platform/time.hpp"

namespace Q::Classes {

class ABSTRACT_CLASS;

// A handle to an object of any class; "no object" is the null handle.
using Class_Access = std::shared_ptr<ABSTRACT_CLASS>;

// An owned wide text that may be absent, in one pointer (see Q::Optional_Text). Names, which
// nearly every object has, stay inline: a present text costs less there.
using Text = Q::Optional_Text;
using Name_Text = std::optional<std::wstring>;

// A price: hundredths in a signed 64-bit count, -999999999.99 .. 999999999.99.
using Price_Type = platform::Fixed<std::int64_t, 100, 2, -99999999999LL, 99999999999LL>;

using Window_Type = Q::Ansi::Windows::Window_Type;
using Ansi_Windows = Q::Ansi::Windows::Ansi_Windows;

// A growable vector of handles indexed from 1, in insertion order.
class ABSTRACT_VECTORS {
 public:
  std::int32_t Length() const { return static_cast<std::int32_t>(items_.size()); }
  bool Is_Empty() const { return items_.empty(); }
  void Append(Class_Access Item) { items_.push_back(std::move(Item)); }
  // Room for Count handles in all, so that appending up to there does not reallocate.
  void Reserve(std::size_t Count) { items_.reserve(Count); }
  // Element Index, 1 .. Length; platform::Constraint_Error outside.
  const Class_Access& Element(std::int32_t Index) const;
  // Removes element Index (1 .. Length, else Constraint_Error); the later ones move up.
  void Delete(std::int32_t Index);
  // Forgets every handle.
  void Clear() { items_.clear(); }
  // Sorts in place, ascending by Order (bool(const Class_Access&, const Class_Access&)), with
  // a heap sort: elements that compare equal come out in no defined order. What Order raises
  // reaches the caller, the vector then holding the same handles in some order.
  template <class Less>
  void Sort(Less Order) {
    std::make_heap(items_.begin(), items_.end(), Order);
    std::sort_heap(items_.begin(), items_.end(), Order);
  }
  const Class_Access& Last_Element() const { return Element(Length()); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Class_Access> items_;
};

// What a new object takes from outside itself: the default date (1 January 1970 00:00:00 local
// time) and the clock reading stamped on its fresh attribute slots. Worked out once and handed
// to every object of a tree being read, rather than asked again for each.
struct Class_Defaults {
  platform::Time Date;
  platform::Time Made;
  // Default_Date() and the clock, now.
  static Class_Defaults Now();
};

// The fields every object has, which the header printing and the one-line images take as a
// whole, with the part that depends on the kind.
struct Data_Record {
  Data_Record() = default;
  // Every default, with the dates and the table's stamp taken from Defaults.
  explicit Data_Record(const Class_Defaults& Defaults)
      : Date(Defaults.Date), Table(Defaults.Made), Event_Date(Defaults.Date) {}

  Q::Class_Enum Class = Q::Class_Enum::NONE;  // the kind again
  std::int32_t Number = 1;                    // at least 1: the place among its siblings
  Name_Text Name;                             // the title of a medium
  platform::Time Date;                        // creation date
  std::int32_t Child_Count = 0;               // the children announced by the tree file
  // PROFILE, BOOK, CDROM, DVD: written and read, never shown. A profile's is its own number;
  // a medium's is the number of the profile that borrowed it, 0 while it is on the shelf.
  // (Beside Child_Count, so that the two share eight bytes.)
  std::int32_t Extra_Number = 0;
  ABSTRACT_VECTORS Children;
  Q::Attribute_Tables::Attribute_Table Table;

  // EVENT, JOB, MEETING, RENDEZVOUS.
  platform::Time Event_Date;
  platform::Duration Period{0};
  Text Locality;
  Text Define;
  // BOOK, CDROM, DVD.
  Text Author;
  Text Editor;
};

// The root of the fourteen classes. Objects are not copyable: a tree refers to them by handle.
class ABSTRACT_CLASS {
 public:
  virtual ~ABSTRACT_CLASS() = default;
  ABSTRACT_CLASS(const ABSTRACT_CLASS&) = delete;
  ABSTRACT_CLASS& operator=(const ABSTRACT_CLASS&) = delete;

  // Draws the header lines into Header and the kind's lines into Body, in WHITE at column 2.
  // Draws nothing for NONE, CAR and HOUSE. The windows must already be drawn. A line that does
  // not fit raises METRIC_ERROR, the lines before it staying on the screen.
  virtual void Print(const Window_Type& Header, const Window_Type& Body,
                     const Ansi_Windows& Windows) const = 0;
  // The same through the program's configured windows.
  void Print(const Window_Type& Header, const Window_Type& Body) const;

  // Writes the object's lines, kind line first, without its children (nothing for NONE, CAR
  // and HOUSE). A child-count line counts the children that have lines of their own.
  virtual void Save(Q::Tree_Format::Wide_Output& File) const = 0;

  // Reads the object's lines that follow its kind line, without the children (nothing for
  // NONE, CAR and HOUSE). Fields are stored as they are read: on End_Error the object keeps
  // what was read. A malformed field raises platform::Constraint_Error.
  virtual void Load(Q::Tree_Format::Wide_Input& File) = 0;

  const Q::Class_Enum Kind;
  Data_Record Data;

 protected:
  explicit ABSTRACT_CLASS(Q::Class_Enum Kind);
  ABSTRACT_CLASS(Q::Class_Enum Kind, const Class_Defaults& Defaults);
};

class NONE_CLASS final : public ABSTRACT_CLASS {
 public:
  NONE_CLASS();
  explicit NONE_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type&, const Window_Type&, const Ansi_Windows&) const override {}
  void Save(Q::Tree_Format::Wide_Output&) const override {}
  void Load(Q::Tree_Format::Wide_Input&) override {}
};

class UNIVERSE_CLASS final : public ABSTRACT_CLASS {
 public:
  UNIVERSE_CLASS();
  explicit UNIVERSE_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type& Header, const Window_Type& Body,
             const Ansi_Windows& Windows) const override;
  void Save(Q::Tree_Format::Wide_Output& File) const override;
  void Load(Q::Tree_Format::Wide_Input& File) override;
  // Named "Universe", dated now.
  static std::shared_ptr<UNIVERSE_CLASS> Create();
};

class PROFILE_CLASS final : public ABSTRACT_CLASS {
 public:
  PROFILE_CLASS();
  explicit PROFILE_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type& Header, const Window_Type& Body,
             const Ansi_Windows& Windows) const override;
  void Save(Q::Tree_Format::Wide_Output& File) const override;
  void Load(Q::Tree_Format::Wide_Input& File) override;
  // Dated now.
  static std::shared_ptr<PROFILE_CLASS> Create();

  Text Person_Name;
  platform::Time Born;
  Text Addr;
  Text Phone;
  Text Email;
};

class CONTENT_CLASS final : public ABSTRACT_CLASS {
 public:
  CONTENT_CLASS();
  explicit CONTENT_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type& Header, const Window_Type& Body,
             const Ansi_Windows& Windows) const override;
  void Save(Q::Tree_Format::Wide_Output& File) const override;
  void Load(Q::Tree_Format::Wide_Input& File) override;
  // Dated now.
  static std::shared_ptr<CONTENT_CLASS> Create();

  Text Define;
  Price_Type Price;
};

// The four dated kinds keep their fields in the data record (Event_Date, Period, Locality,
// Define) and share one shape of lines.
#define Q_CLASSES_DATED_CLASS(Name)                                                    \
  class Name final : public ABSTRACT_CLASS {                                           \
   public:                                                                             \
    Name();                                                                            \
    explicit Name(const Class_Defaults& Defaults);                                     \
    using ABSTRACT_CLASS::Print;                                                       \
    void Print(const Window_Type& Header, const Window_Type& Body,                     \
               const Ansi_Windows& Windows) const override;                            \
    void Save(Q::Tree_Format::Wide_Output& File) const override;                       \
    void Load(Q::Tree_Format::Wide_Input& File) override;                              \
    /* Dated now. */                                                                   \
    static std::shared_ptr<Name> Create();                                             \
  }
Q_CLASSES_DATED_CLASS(EVENT_CLASS);
Q_CLASSES_DATED_CLASS(JOB_CLASS);
Q_CLASSES_DATED_CLASS(MEETING_CLASS);
Q_CLASSES_DATED_CLASS(RENDEZVOUS_CLASS);
#undef Q_CLASSES_DATED_CLASS

class PLANNING_CLASS final : public ABSTRACT_CLASS {
 public:
  PLANNING_CLASS();
  explicit PLANNING_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type& Header, const Window_Type& Body,
             const Ansi_Windows& Windows) const override;
  void Save(Q::Tree_Format::Wide_Output& File) const override;
  void Load(Q::Tree_Format::Wide_Input& File) override;
  // Dated now.
  static std::shared_ptr<PLANNING_CLASS> Create();

  platform::Time From_Date;
  platform::Time To_Date;
};

// The three media keep Author, Editor and Extra_Number in the data record; the name is the
// title. Their Create leaves the date at its default.
#define Q_CLASSES_MEDIUM_CLASS(Name)                                                   \
  class Name final : public ABSTRACT_CLASS {                                           \
   public:                                                                             \
    Name();                                                                            \
    explicit Name(const Class_Defaults& Defaults);                                     \
    using ABSTRACT_CLASS::Print;                                                       \
    void Print(const Window_Type& Header, const Window_Type& Body,                     \
               const Ansi_Windows& Windows) const override;                            \
    void Save(Q::Tree_Format::Wide_Output& File) const override;                       \
    void Load(Q::Tree_Format::Wide_Input& File) override;                              \
    static std::shared_ptr<Name> Create();                                             \
  }
Q_CLASSES_MEDIUM_CLASS(BOOK_CLASS);
Q_CLASSES_MEDIUM_CLASS(CDROM_CLASS);
Q_CLASSES_MEDIUM_CLASS(DVD_CLASS);
#undef Q_CLASSES_MEDIUM_CLASS

// Cars and houses have no lines in the tree files and show nothing.
class CAR_CLASS final : public ABSTRACT_CLASS {
 public:
  CAR_CLASS();
  explicit CAR_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type&, const Window_Type&, const Ansi_Windows&) const override {}
  void Save(Q::Tree_Format::Wide_Output&) const override {}
  void Load(Q::Tree_Format::Wide_Input&) override {}
  static std::shared_ptr<CAR_CLASS> Create();

  Text Text_1;
  Text Text_2;
  Text Text_3;
};

class HOUSE_CLASS final : public ABSTRACT_CLASS {
 public:
  HOUSE_CLASS();
  explicit HOUSE_CLASS(const Class_Defaults& Defaults);
  using ABSTRACT_CLASS::Print;
  void Print(const Window_Type&, const Window_Type&, const Ansi_Windows&) const override {}
  void Save(Q::Tree_Format::Wide_Output&) const override {}
  void Load(Q::Tree_Format::Wide_Input&) override {}
  static std::shared_ptr<HOUSE_CLASS> Create();

  Text Text_1;
  Text Text_2;
};

// Gives the data record of Item every default of Kind: number 1, no name, the date 1 January
// 1970 00:00:00 local time, no children, ten fresh attribute slots none in use, and the kind's
// own defaults. Kind must be Item's own kind (platform::Constraint_Error otherwise).
void Init_Class(ABSTRACT_CLASS& Item, Q::Class_Enum Kind);
// Init_Class, then the class's own fields: texts absent, Born (resp. both planning dates) at
// 1 January 1970 00:00:00 local time.
void Init_Profile_Class(PROFILE_CLASS& Item);
void Init_Planning_Class(PLANNING_CLASS& Item);

// 1 January 1970 00:00:00 in the process's local time zone at the moment of the call.
platform::Time Default_Date();

// Item itself for Index 0 (also when Item is null), else child Index of Item.
// platform::Constraint_Error for a negative index, a positive index on no object, or an index
// past the last child (checked against the children, not Child_Count).
Class_Access Class_Child(const Class_Access& Item, std::int32_t Index);

// Releases the texts the object owns (name, string values of the attributes in use, the texts
// of its kind); the children are not visited. platform::Constraint_Error for no object.
void Free_Class(const Class_Access& Item);

// The result of reading one object.
struct Load_Result {
  bool End_Reached = false;
  Class_Access Object;
};

// Reads one object, kind line first. At the end of the file: (true, none). A kind line that
// is blank, starts with a control character or names no kind is skipped once; a second one
// raises platform::Constraint_Error, and a file ending after the first gives (false, none).
// A NONE line must be the last line of the file (true, none), else Constraint_Error. A file
// ending right after a kind line gives (true, the default object); a file ending inside the
// object gives (false, the object as far as read). Malformed fields raise Constraint_Error.
Load_Result Load_Class(Q::Tree_Format::Wide_Input& File);
// The same, a new object taking Defaults: what a reader of many objects calls.
Load_Result Load_Class(Q::Tree_Format::Wide_Input& File, const Class_Defaults& Defaults);

// Writes Item, then the subtree of each child in order. Objects of NONE, CAR and HOUSE have no
// lines: they are left out with their subtrees, so the file always reads back.
void Save_Class_Subtree(const Class_Access& Item, Q::Tree_Format::Wide_Output& File);

// Writes the whole tree below Root into File_Name through a temporary file and a rename: a
// failure part way leaves the previous file whole and reaches the caller (platform::Io_Error).
// No root gives an empty file.
void Save_Class_Tree(const Class_Access& Root, const std::filesystem::path& File_Name);

// The four header lines in WHITE at column 2 of Win: "Class : ", "Index : ", "Name : ",
// "Created : " with the kind, number, name (nothing after the label when absent) and date.
void Print_Header(const Data_Record& Data, const Window_Type& Win,
                  const Ansi_Windows& Windows = Q::Ansi::Windows::Configured());
// The same lines for any kind of tree item (the engineering elements draw theirs with it).
void Print_Header(std::string_view Kind, std::int64_t Number, const Name_Text& Name,
                  platform::Time Date, const Window_Type& Win, const Ansi_Windows& Windows);

// One line per attribute in use: the name in WHITE at column 1, "=" in RED right behind it,
// the image in WHITE after that. METRIC_ERROR when the window is too small.
void Draw_Attributes(const Q::Attribute_Tables::Attribute_Table& Table, const Window_Type& Win,
                     const Ansi_Windows& Windows = Q::Ansi::Windows::Configured());

// Number image, kind, name and UTC date joined by single blanks: " 3 EVENT Dentist
// 2024-05-02 08:30:00". platform::Constraint_Error for an object without a name.
std::wstring Class_Image(const Data_Record& Data);

// Depth blanks, "+", a blank, then Class_Image.
std::wstring Class_Tree_Image(const Data_Record& Data, std::int32_t Depth);

// The period as whole minutes, rounded half away from zero, with its sign position: " 45".
std::string Minutes_Image(platform::Duration Period);

}  // namespace Q::Classes
