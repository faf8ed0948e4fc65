/*
 * Builds, reads, writes and prints the objects of a tree, with one class for each kind. Load_Class
 * reads a kind line, makes an object with defaults and lets its own Load fill it; it returns that
 * one object with its child count, and does not attach children. Save_Class_Tree walks the tree
 * from the root, collects the lines of each Save in memory and then writes the file in one call.
 * Fields are found by position, so the Save and Load of a kind must keep the same order. Printing
 * puts the common head in one window and the kind's own fields in another.
 */
#include "model/q-classes.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Classes {

using Q::Class_Enum;
using Q::Ansi::Windows::Color;
namespace TF = Q::Tree_Format;

// ---------------------------------------------------------------------------------------------
// Vectors

const Class_Access& ABSTRACT_VECTORS::Element(std::int32_t Index) const {
  // Indexes count from 1: with three elements, 1 to 3 are accepted and 3 reads items_[2]. An empty
  // vector refuses every index.
  if (Index < 1 || Index > Length()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return items_[static_cast<std::size_t>(Index - 1)];
}

// The elements behind the deleted one move down by one: after deleting 2 of 3, the former third
// answers to index 2. A loop that deletes while counting upward has to stay on the same index.
void ABSTRACT_VECTORS::Delete(std::int32_t Index) {
  if (Index < 1 || Index > Length()) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  items_.erase(items_.begin() + (Index - 1));
}

// ---------------------------------------------------------------------------------------------
// Initialisation

platform::Time Default_Date() {
  // Asked twice for every object made or read: worked out again only when TZ changes.
  thread_local std::optional<std::string> zone;
  // Kept for each thread, so the cache needs no lock; each thread works out its own first value.
  thread_local std::optional<platform::Time> date;
  const char* tz = std::getenv("TZ");
  // An unset TZ is kept apart from one set to an empty string, so going from one to the other
  // counts as a change.
  std::optional<std::string> now = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
  // The date is tested too, because on a first call with TZ unset both now and zone are empty and
  // compare equal; the zone test alone would leave no date to return.
  if (!date || now != zone) {
    // The day is taken in local time, so the instant depends on the zone; that is why the cached
    // value is tied to TZ.
    date = platform::Time::Of_Local(1970, 1, 1);
    zone = std::move(now);
  }
  return *date;
}

namespace {

// Kinds that the tree files have lines for.
bool Has_Lines(Class_Enum Kind) {
  // Both Written_Children and Save_Class_Subtree go by this test. If they differed, the child
  // count in a file would not match the objects that follow it.
  return Kind != Class_Enum::NONE && Kind != Class_Enum::CAR && Kind != Class_Enum::HOUSE;
}

}  // namespace

// Resets the shared fields of an existing object. Kind must be the one the object was built with:
// it is checked, not changed. Clearing Children drops this object's hold on them, and they live on
// while something else shares them.
void Init_Class(ABSTRACT_CLASS& Item, Class_Enum Kind) {
  if (Kind != Item.Kind) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Data_Record& d = Item.Data;
  d.Class = Kind;
  d.Number = 1;
  d.Name.reset();
  d.Date = Default_Date();
  d.Child_Count = 0;
  d.Children.Clear();
  d.Table = Q::Attribute_Tables::Attribute_Table{};  // a fresh clock reading
  d.Extra_Number = 0;
  d.Event_Date = Default_Date();
  d.Period = platform::Duration::zero();
  d.Locality.reset();
  d.Define.reset();
  d.Author.reset();
  d.Editor.reset();
}

// Init_Class sees only the base part of the object, so the profile's own fields are reset here,
// after it has checked the kind.
void Init_Profile_Class(PROFILE_CLASS& Item) {
  Init_Class(Item, Class_Enum::PROFILE);
  Item.Person_Name.reset();
  Item.Born = Default_Date();
  Item.Addr.reset();
  Item.Phone.reset();
  Item.Email.reset();
}

// Both ends of the span get the default date, as in the constructor.
void Init_Planning_Class(PLANNING_CLASS& Item) {
  Init_Class(Item, Class_Enum::PLANNING);
  Item.From_Date = Default_Date();
  Item.To_Date = Default_Date();
}

// Takes the default date and a clock reading once, so that a caller making many objects can pass
// the same pair to each constructor instead of asking again every time.
Class_Defaults Class_Defaults::Now() { return {Default_Date(), platform::Time::Clock()}; }

ABSTRACT_CLASS::ABSTRACT_CLASS(Class_Enum Kind) : ABSTRACT_CLASS(Kind, Class_Defaults::Now()) {}

// The same defaults as Init_Class gives, built in place.
ABSTRACT_CLASS::ABSTRACT_CLASS(Class_Enum Kind, const Class_Defaults& Defaults)
    : Kind(Kind), Data(Defaults) {
  // Data is built without knowing the kind, so it is set here. Kind and Data.Class have to agree:
  // Save_Head writes the first, while Print_Header and Class_Image show the second.
  Data.Class = Kind;
}

// Supplies the configured windows and passes on to the three-argument Print that each kind defines
// for itself.
void ABSTRACT_CLASS::Print(const Window_Type& Header, const Window_Type& Body) const {
  Print(Header, Body, Q::Ansi::Windows::Configured());
}

// The constructors below come in pairs: the one without arguments takes fresh defaults and
// delegates to the other, which names the kind. Both are needed, since Dated_Now and the plain
// Create methods use the first, and New_Object uses the second.
NONE_CLASS::NONE_CLASS() : NONE_CLASS(Class_Defaults::Now()) {}
NONE_CLASS::NONE_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::NONE, Defaults) {}
UNIVERSE_CLASS::UNIVERSE_CLASS() : UNIVERSE_CLASS(Class_Defaults::Now()) {}
UNIVERSE_CLASS::UNIVERSE_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::UNIVERSE, Defaults) {}
PROFILE_CLASS::PROFILE_CLASS() : PROFILE_CLASS(Class_Defaults::Now()) {}
// Born starts at the default date, the same start that Init_Profile_Class gives it.
PROFILE_CLASS::PROFILE_CLASS(const Class_Defaults& Defaults)
    : ABSTRACT_CLASS(Class_Enum::PROFILE, Defaults), Born(Defaults.Date) {}
CONTENT_CLASS::CONTENT_CLASS() : CONTENT_CLASS(Class_Defaults::Now()) {}
CONTENT_CLASS::CONTENT_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::CONTENT, Defaults) {}
EVENT_CLASS::EVENT_CLASS() : EVENT_CLASS(Class_Defaults::Now()) {}
EVENT_CLASS::EVENT_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::EVENT, Defaults) {}
JOB_CLASS::JOB_CLASS() : JOB_CLASS(Class_Defaults::Now()) {}
JOB_CLASS::JOB_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::JOB, Defaults) {}
MEETING_CLASS::MEETING_CLASS() : MEETING_CLASS(Class_Defaults::Now()) {}
MEETING_CLASS::MEETING_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::MEETING, Defaults) {}
RENDEZVOUS_CLASS::RENDEZVOUS_CLASS() : RENDEZVOUS_CLASS(Class_Defaults::Now()) {}
RENDEZVOUS_CLASS::RENDEZVOUS_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::RENDEZVOUS, Defaults) {}
PLANNING_CLASS::PLANNING_CLASS() : PLANNING_CLASS(Class_Defaults::Now()) {}
PLANNING_CLASS::PLANNING_CLASS(const Class_Defaults& Defaults)
    : ABSTRACT_CLASS(Class_Enum::PLANNING, Defaults), From_Date(Defaults.Date), To_Date(Defaults.Date) {}
BOOK_CLASS::BOOK_CLASS() : BOOK_CLASS(Class_Defaults::Now()) {}
BOOK_CLASS::BOOK_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::BOOK, Defaults) {}
CDROM_CLASS::CDROM_CLASS() : CDROM_CLASS(Class_Defaults::Now()) {}
CDROM_CLASS::CDROM_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::CDROM, Defaults) {}
DVD_CLASS::DVD_CLASS() : DVD_CLASS(Class_Defaults::Now()) {}
DVD_CLASS::DVD_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::DVD, Defaults) {}
CAR_CLASS::CAR_CLASS() : CAR_CLASS(Class_Defaults::Now()) {}
CAR_CLASS::CAR_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::CAR, Defaults) {}
HOUSE_CLASS::HOUSE_CLASS() : HOUSE_CLASS(Class_Defaults::Now()) {}
HOUSE_CLASS::HOUSE_CLASS(const Class_Defaults& Defaults) : ABSTRACT_CLASS(Class_Enum::HOUSE, Defaults) {}

namespace {

// A default object dated now: what every Create but the media's and CAR/HOUSE's gives.
template <class C>
std::shared_ptr<C> Dated_Now() {
  // Only Data.Date becomes the current time. The other dates, such as Event_Date, Born or
  // From_Date, stay at the default until the caller sets them.
  auto item = std::make_shared<C>();
  item->Data.Date = platform::Time::Clock();
  return item;
}

}  // namespace

std::shared_ptr<UNIVERSE_CLASS> UNIVERSE_CLASS::Create() {
  auto item = Dated_Now<UNIVERSE_CLASS>();
  // The one Create that gives a name. Class_Image raises for an object without one, so objects of
  // the other kinds need a name before they can be listed with it.
  item->Data.Name = L"Universe";
  return item;
}
std::shared_ptr<PROFILE_CLASS> PROFILE_CLASS::Create() { return Dated_Now<PROFILE_CLASS>(); }
std::shared_ptr<CONTENT_CLASS> CONTENT_CLASS::Create() { return Dated_Now<CONTENT_CLASS>(); }
std::shared_ptr<EVENT_CLASS> EVENT_CLASS::Create() { return Dated_Now<EVENT_CLASS>(); }
std::shared_ptr<JOB_CLASS> JOB_CLASS::Create() { return Dated_Now<JOB_CLASS>(); }
std::shared_ptr<MEETING_CLASS> MEETING_CLASS::Create() { return Dated_Now<MEETING_CLASS>(); }
std::shared_ptr<RENDEZVOUS_CLASS> RENDEZVOUS_CLASS::Create() {
  return Dated_Now<RENDEZVOUS_CLASS>();
}
std::shared_ptr<PLANNING_CLASS> PLANNING_CLASS::Create() { return Dated_Now<PLANNING_CLASS>(); }
// From here on the objects keep the 1970 default as their creation date until the caller sets
// another.
std::shared_ptr<BOOK_CLASS> BOOK_CLASS::Create() { return std::make_shared<BOOK_CLASS>(); }
std::shared_ptr<CDROM_CLASS> CDROM_CLASS::Create() { return std::make_shared<CDROM_CLASS>(); }
std::shared_ptr<DVD_CLASS> DVD_CLASS::Create() { return std::make_shared<DVD_CLASS>(); }
std::shared_ptr<CAR_CLASS> CAR_CLASS::Create() { return std::make_shared<CAR_CLASS>(); }
std::shared_ptr<HOUSE_CLASS> HOUSE_CLASS::Create() { return std::make_shared<HOUSE_CLASS>(); }

// ---------------------------------------------------------------------------------------------
// Children and release

Class_Access Class_Child(const Class_Access& Item, std::int32_t Index) {
  // Index 0 means the item itself. This comes before the null test, so a null Item with index 0
  // comes back as null, while any other index on it raises. An index past the last child is
  // refused by Element.
  if (Index == 0) return Item;
  if (Index < 0 || !Item) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return Item->Data.Children.Element(Index);
}

// Empties the texts of an object but does not destroy it: whoever shares it still has a valid
// object with its numbers, dates and children. The children are not visited, so releasing a whole
// tree needs a call for each object.
void Free_Class(const Class_Access& Item) {
  if (!Item) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Data_Record& d = Item->Data;
  d.Name.reset();
  for (std::int32_t i = 1; i <= d.Table.Attribute_Count; ++i) {
    auto& slot = d.Table.Slot(i);
    // Only string values are dropped; the slot keeps its name, its image and its place in the
    // count.
    if (slot.Kind == Q::Attributes::Kind_Enum::STR) slot.String_Value.reset();
  }
  d.Locality.reset();
  d.Define.reset();
  d.Author.reset();
  d.Editor.reset();
  // The kinds with texts of their own are told apart by their real type, which gives access to the
  // members the base lacks. A new kind with texts of its own needs a branch here.
  if (auto* p = dynamic_cast<PROFILE_CLASS*>(Item.get())) {
    p->Person_Name.reset();
    p->Addr.reset();
    p->Phone.reset();
    p->Email.reset();
  } else if (auto* c = dynamic_cast<CONTENT_CLASS*>(Item.get())) {
    // The content's own Define, a separate field from the Data.Define reset above.
    c->Define.reset();
  } else if (auto* car = dynamic_cast<CAR_CLASS*>(Item.get())) {
    car->Text_1.reset();
    car->Text_2.reset();
    car->Text_3.reset();
  } else if (auto* h = dynamic_cast<HOUSE_CLASS*>(Item.get())) {
    h->Text_1.reset();
    h->Text_2.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Tree-file lines

namespace {

// Counts the children that will really be written, not the stored Child_Count: children EVENT,
// CAR, null and BOOK give 2. A reader relying on the number then finds just as many objects.
std::int32_t Written_Children(const Data_Record& d) {
  std::int32_t n = 0;
  for (const auto& child : d.Children)
    if (child && Has_Lines(child->Kind)) ++n;
  return n;
}

// Lines 1 to 5: kind, number, date, name, child count.
void Save_Head(const ABSTRACT_CLASS& Item, TF::Wide_Output& File) {
  // The kind line is written here but read by Load_Class, which needs it to choose the class;
  // Load_Head therefore begins at the number.
  File.Put_Line(platform::From_Latin1(platform::Image(Item.Kind)));
  TF::Put_Integer_Line(File, Item.Data.Number);
  TF::Put_Date_Line(File, Item.Data.Date);
  TF::Put_Text_Line(File, Item.Data.Name);
  TF::Put_Integer_Line(File, Written_Children(Item.Data));
}

// Each field is stored as soon as it is read, so when the file ends part way the fields already
// read are kept and the others stay at their defaults.
void Load_Head(ABSTRACT_CLASS& Item, TF::Wide_Input& File) {
  Item.Data.Number = TF::Get_Integer_Line(File, 1);
  Item.Data.Date = TF::Get_Date_Line(File);
  Item.Data.Name = TF::Get_Text_Line(File);
  // Just the announced count: Children stays as it was, and the child objects come later in the
  // file as objects of their own.
  Item.Data.Child_Count = TF::Get_Integer_Line(File, 0);
}

// The layout shared by EVENT, JOB, MEETING and RENDEZVOUS: after the five head lines come the
// event date, the period in seconds, the locality, the definition and the attributes. Load_Dated
// must follow any change made here.
void Save_Dated(const ABSTRACT_CLASS& Item, TF::Wide_Output& File) {
  Save_Head(Item, File);
  TF::Put_Date_Line(File, Item.Data.Event_Date);
  File.Put_Line(platform::From_Latin1(platform::Image_Duration(Item.Data.Period)));
  TF::Put_Text_Line(File, Item.Data.Locality);
  TF::Put_Text_Line(File, Item.Data.Define);
  TF::Put_Attribute_Lines(File, Item.Data.Table);
}

// Seconds with up to nine decimals; more are truncated toward zero.
using Seconds_Type = platform::Fixed<std::int64_t, 1000000000, 9, INT64_MIN, INT64_MAX>;

void Load_Dated(ABSTRACT_CLASS& Item, TF::Wide_Input& File) {
  Load_Head(Item, File);
  Item.Data.Event_Date = TF::Get_Date_Line(File);
  const std::string_view period = File.Get_Narrow_Line();
  try {
    // Count gives billionths of a second, the unit that Duration holds, so no scaling is needed:
    // "90.5" becomes 90500000000.
    Item.Data.Period = platform::Duration(Seconds_Type::Value(period).Count());
  } catch (const platform::Constraint_Error&) {
    // Replaces the text of the parser's error but keeps its type. The line is read outside the
    // try, so an early end of the file passes through unchanged to Load_Class.
    throw platform::Constraint_Error("not a duration in seconds");
  }
  Item.Data.Locality = TF::Get_Text_Line(File);
  Item.Data.Define = TF::Get_Text_Line(File);
  TF::Get_Attribute_Lines(File, Item.Data.Table);
}

// The layout shared by BOOK, CDROM and DVD. Event_Date, Period, Locality and Define have no line
// here, so values set in them on a medium do not survive a save and a load.
void Save_Medium(const ABSTRACT_CLASS& Item, TF::Wide_Output& File) {
  Save_Head(Item, File);
  TF::Put_Text_Line(File, Item.Data.Author);
  TF::Put_Text_Line(File, Item.Data.Editor);
  TF::Put_Integer_Line(File, Item.Data.Extra_Number);
  TF::Put_Attribute_Lines(File, Item.Data.Table);
}

void Load_Medium(ABSTRACT_CLASS& Item, TF::Wide_Input& File) {
  Load_Head(Item, File);
  Item.Data.Author = TF::Get_Text_Line(File);
  Item.Data.Editor = TF::Get_Text_Line(File);
  Item.Data.Extra_Number = TF::Get_Integer_Line(File, 0);
  TF::Get_Attribute_Lines(File, Item.Data.Table);
}

}  // namespace

// A universe has no fields of its own, so its attributes follow the head directly.
void UNIVERSE_CLASS::Save(TF::Wide_Output& File) const {
  Save_Head(*this, File);
  TF::Put_Attribute_Lines(File, Data.Table);
}

void UNIVERSE_CLASS::Load(TF::Wide_Input& File) {
  Load_Head(*this, File);
  TF::Get_Attribute_Lines(File, Data.Table);
}

// The five personal lines stand between the head and Extra_Number; Load reads them in this same
// order.
void PROFILE_CLASS::Save(TF::Wide_Output& File) const {
  Save_Head(*this, File);
  TF::Put_Text_Line(File, Person_Name);
  TF::Put_Date_Line(File, Born);
  TF::Put_Text_Line(File, Addr);
  TF::Put_Text_Line(File, Phone);
  TF::Put_Text_Line(File, Email);
  TF::Put_Integer_Line(File, Data.Extra_Number);
  TF::Put_Attribute_Lines(File, Data.Table);
}

void PROFILE_CLASS::Load(TF::Wide_Input& File) {
  Load_Head(*this, File);
  Person_Name = TF::Get_Text_Line(File);
  Born = TF::Get_Date_Line(File);
  Addr = TF::Get_Text_Line(File);
  Phone = TF::Get_Text_Line(File);
  Email = TF::Get_Text_Line(File);
  Data.Extra_Number = TF::Get_Integer_Line(File, 0);
  TF::Get_Attribute_Lines(File, Data.Table);
}

void CONTENT_CLASS::Save(TF::Wide_Output& File) const {
  Save_Head(*this, File);
  // Writes the content's own Define; Data.Define has no line in this layout.
  TF::Put_Text_Line(File, Define);
  File.Put_Line(platform::From_Latin1(Price.Image()));
  TF::Put_Attribute_Lines(File, Data.Table);
}

void CONTENT_CLASS::Load(TF::Wide_Input& File) {
  Load_Head(*this, File);
  Define = TF::Get_Text_Line(File);
  const std::string_view price = File.Get_Narrow_Line();
  try {
    // Assigned only when the text parses. On a refused price the exception leaves Load_Class too,
    // so the half-filled object never reaches the caller.
    Price = Price_Type::Value(price);
  } catch (const platform::Constraint_Error&) {
    throw platform::Constraint_Error("not a price");
  }
  TF::Get_Attribute_Lines(File, Data.Table);
}

// These four kinds share one layout, so in a file only the kind line tells them apart.
void EVENT_CLASS::Save(TF::Wide_Output& File) const { Save_Dated(*this, File); }
void EVENT_CLASS::Load(TF::Wide_Input& File) { Load_Dated(*this, File); }
void JOB_CLASS::Save(TF::Wide_Output& File) const { Save_Dated(*this, File); }
void JOB_CLASS::Load(TF::Wide_Input& File) { Load_Dated(*this, File); }
void MEETING_CLASS::Save(TF::Wide_Output& File) const { Save_Dated(*this, File); }
void MEETING_CLASS::Load(TF::Wide_Input& File) { Load_Dated(*this, File); }
void RENDEZVOUS_CLASS::Save(TF::Wide_Output& File) const { Save_Dated(*this, File); }
void RENDEZVOUS_CLASS::Load(TF::Wide_Input& File) { Load_Dated(*this, File); }

// A planning stores its span as two dates; the event date and the period of the common data are
// not written.
void PLANNING_CLASS::Save(TF::Wide_Output& File) const {
  Save_Head(*this, File);
  TF::Put_Date_Line(File, From_Date);
  TF::Put_Date_Line(File, To_Date);
  TF::Put_Attribute_Lines(File, Data.Table);
}

void PLANNING_CLASS::Load(TF::Wide_Input& File) {
  Load_Head(*this, File);
  From_Date = TF::Get_Date_Line(File);
  To_Date = TF::Get_Date_Line(File);
  TF::Get_Attribute_Lines(File, Data.Table);
}

void BOOK_CLASS::Save(TF::Wide_Output& File) const { Save_Medium(*this, File); }
void BOOK_CLASS::Load(TF::Wide_Input& File) { Load_Medium(*this, File); }
void CDROM_CLASS::Save(TF::Wide_Output& File) const { Save_Medium(*this, File); }
void CDROM_CLASS::Load(TF::Wide_Input& File) { Load_Medium(*this, File); }
void DVD_CLASS::Save(TF::Wide_Output& File) const { Save_Medium(*this, File); }
void DVD_CLASS::Load(TF::Wide_Input& File) { Load_Medium(*this, File); }

// ---------------------------------------------------------------------------------------------
// Reading one object, writing a tree

namespace {

// A new object of the kind with every default.
Class_Access New_Object(Class_Enum Kind, const Class_Defaults& D) {
  // There is no default case, so a new kind needs its line here; a value without a case falls
  // through to the exception below.
  switch (Kind) {
    case Class_Enum::NONE: return std::make_shared<NONE_CLASS>(D);
    case Class_Enum::UNIVERSE: return std::make_shared<UNIVERSE_CLASS>(D);
    case Class_Enum::PROFILE: return std::make_shared<PROFILE_CLASS>(D);
    case Class_Enum::CONTENT: return std::make_shared<CONTENT_CLASS>(D);
    case Class_Enum::EVENT: return std::make_shared<EVENT_CLASS>(D);
    case Class_Enum::JOB: return std::make_shared<JOB_CLASS>(D);
    case Class_Enum::MEETING: return std::make_shared<MEETING_CLASS>(D);
    case Class_Enum::RENDEZVOUS: return std::make_shared<RENDEZVOUS_CLASS>(D);
    case Class_Enum::PLANNING: return std::make_shared<PLANNING_CLASS>(D);
    case Class_Enum::BOOK: return std::make_shared<BOOK_CLASS>(D);
    case Class_Enum::CDROM: return std::make_shared<CDROM_CLASS>(D);
    case Class_Enum::DVD: return std::make_shared<DVD_CLASS>(D);
    case Class_Enum::CAR: return std::make_shared<CAR_CLASS>(D);
    case Class_Enum::HOUSE: return std::make_shared<HOUSE_CLASS>(D);
  }
  throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
}

// The kind a kind line names. The files this system writes hold the exact upper-case image:
// matched first, before the lookup that allows blanks and any case.
std::optional<Class_Enum> Kind_Of(std::string_view Line) {
  // The position in the list of names is turned straight into the enumerator, which holds only
  // while the enumerators count from 0 without gaps, in the order of their names.
  const auto& names = platform::Literals<Class_Enum>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Line == names[i]) return static_cast<Class_Enum>(i);
  // Gives nothing when the line names no kind; Load_Class decides what that means.
  return TF::Kind_Line<Class_Enum>(Line);
}

}  // namespace

// Takes fresh defaults for one object. A loop over a whole file can call the other form with a
// single Class_Defaults and save the repeated lookups.
Load_Result Load_Class(TF::Wide_Input& File) { return Load_Class(File, Class_Defaults::Now()); }

Load_Result Load_Class(TF::Wide_Input& File, const Class_Defaults& Defaults) {
  // The first member of the result tells whether the file has ended; the second is the object, or
  // null when there is none.
  if (File.End_Of_File()) return {true, nullptr};
  auto kind = Kind_Of(File.Get_Narrow_Line());
  if (!kind) {
    // One line that names no kind is skipped and the next one gets a try: an unknown line followed
    // by "BOOK" gives a book, while two unknown lines in a row raise. If the file ends after the
    // skipped line, the result is false without an object, and the next call reports the end.
    if (File.End_Of_File()) return {false, nullptr};
    kind = Kind_Of(File.Get_Narrow_Line());
    if (!kind) throw platform::Constraint_Error("no kind of object");
  }
  // NONE is accepted only as the last line, where it ends the reading without giving an object.
  if (*kind == Class_Enum::NONE) {
    if (File.End_Of_File()) return {true, nullptr};
    throw platform::Constraint_Error("NONE before the end of the file");
  }
  Class_Access item = New_Object(*kind, Defaults);
  // A kind line that ends the file still gives an object, with all its defaults, together with the
  // end mark.
  if (File.End_Of_File()) return {true, item};
  try {
    // Only the early end is caught. A line with wrong content raises Constraint_Error out of this
    // function, and the object is dropped.
    item->Load(File);
  } catch (const platform::End_Error&) {
    // A file that ends inside the object: keep what was read.
  }
  return {false, item};
}

void Save_Class_Subtree(const Class_Access& Item, TF::Wide_Output& File) {
  // An object without lines is left out together with everything below it, even descendants whose
  // kinds do have lines.
  if (!Item || !Has_Lines(Item->Kind)) return;
  Item->Save(File);
  // Parents come before their children: a UNIVERSE holding an EVENT, itself holding a BOOK, and
  // then a JOB is written as UNIVERSE, EVENT, BOOK, JOB, with child counts 2, 1, 0 and 0. The
  // recursion goes as deep as the tree.
  for (const auto& child : Item->Data.Children) Save_Class_Subtree(child, File);
}

void Save_Class_Tree(const Class_Access& Root, const std::filesystem::path& File_Name) {
  // The whole text is built in memory first, so an exception while an object is being written out
  // leaves the file on disk untouched.
  TF::Wide_Output file;
  Save_Class_Subtree(Root, file);
  platform::Save_File(File_Name, file.Content());
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {

std::wstring Widen(std::string_view text) { return platform::From_Latin1(text); }

std::wstring Date_Image(platform::Time Date) { return Widen(platform::UTC_Image(Date)); }

// Keeps the labelled lines of all windows in the same colour and starting at column 2.
void White(const Ansi_Windows& Windows, const Window_Type& Win, int Line, std::wstring_view Text) {
  Windows.Draw_Text(Win, Line, 2, Color::WHITE, Text);
}

// A labelled text line, left out when the text is absent.
void Optional_Line(const Ansi_Windows& Windows, const Window_Type& Win, int Line,
                   std::wstring_view Label, const Text& Value) {
  // The line number is fixed by the caller, so an absent text leaves its line undrawn and the
  // lines below do not move up.
  if (Value) White(Windows, Win, Line, std::wstring(Label) + *Value);
}

void Print_Dated(const ABSTRACT_CLASS& Item, const Window_Type& Header, const Window_Type& Body,
                 const Ansi_Windows& Windows) {
  Print_Header(Item.Data, Header, Windows);
  White(Windows, Body, 1, L"Date : " + Date_Image(Item.Data.Event_Date));
  White(Windows, Body, 2, L"Period : " + Widen(Minutes_Image(Item.Data.Period)) + L" minutes");
  Optional_Line(Windows, Body, 3, L"Locality : ", Item.Data.Locality);
  Optional_Line(Windows, Body, 4, L"Define : ", Item.Data.Define);
}

// The name appears twice on purpose of the layout: in the head as the name and in the body as the
// title, where it is left out when absent.
void Print_Medium(const ABSTRACT_CLASS& Item, const Window_Type& Header, const Window_Type& Body,
                  const Ansi_Windows& Windows, std::wstring_view Author_Label,
                  std::wstring_view Editor_Label) {
  Print_Header(Item.Data, Header, Windows);
  Optional_Line(Windows, Body, 1, L"Title : ", Item.Data.Name);
  Optional_Line(Windows, Body, 2, Author_Label, Item.Data.Author);
  Optional_Line(Windows, Body, 3, Editor_Label, Item.Data.Editor);
}

// Returns a reference into the given text, good only as long as that text is neither changed nor
// released.
const std::string& Required(const Q::Attributes::Text& text) {
  if (!text) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return *text;
}

}  // namespace

// Rounds to the nearest minute, with halves going away from zero. Division cuts toward zero and
// the remainder keeps the sign: 90 seconds give 1 with 30 left over, hence 2; -90 seconds give -1
// with -30 left over, hence -2; 89 seconds stay at 1.
std::string Minutes_Image(platform::Duration Period) {
  constexpr std::int64_t minute = 60'000'000'000LL;
  std::int64_t ns = Period.count();
  std::int64_t minutes = ns / minute;
  std::int64_t rest = ns % minute;
  if (rest >= minute / 2) ++minutes;
  if (rest <= -minute / 2) --minutes;
  return platform::Image(minutes);
}

void Print_Header(const Data_Record& Data, const Window_Type& Win, const Ansi_Windows& Windows) {
  Print_Header(platform::Image(Data.Class), Data.Number, Data.Name, Data.Date, Win, Windows);
}

// Works from plain values, so a head can be drawn without a Data_Record at hand.
void Print_Header(std::string_view Kind, std::int64_t Number, const Name_Text& Name,
                  platform::Time Date, const Window_Type& Win, const Ansi_Windows& Windows) {
  White(Windows, Win, 1, L"Class : " + Widen(Kind));
  White(Windows, Win, 2, L"Index : " + Widen(platform::Image(Number)));
  // An absent name leaves the label alone on its line, whereas Class_Image raises for it.
  White(Windows, Win, 3, L"Name : " + Name.value_or(L""));
  White(Windows, Win, 4, L"Created : " + Date_Image(Date));
}

void Draw_Attributes(const Q::Attribute_Tables::Attribute_Table& Table, const Window_Type& Win,
                     const Ansi_Windows& Windows) {
  for (std::int32_t i = 1; i <= Table.Attribute_Count; ++i) {
    const auto& slot = Table.Slot(i);
    std::wstring name = Widen(Required(slot.Name));
    // The width of the name places the rest: a name of 4 characters fills columns 1 to 4, the sign
    // goes to 5 and the value starts at 6.
    int column = static_cast<int>(name.size());
    Windows.Draw_Text(Win, i, 1, Color::WHITE, name);
    Windows.Draw_Text(Win, i, column + 1, Color::RED, L"=");
    // The stored image is drawn, not the typed value; a slot without one raises after its name and
    // sign are already drawn.
    Windows.Draw_Text(Win, i, column + 2, Color::WHITE, Widen(Required(slot.Image)));
  }
}

// One line of number, kind, name and date, separated by blanks. The name is required, so callers
// must be ready for Constraint_Error on a nameless object.
std::wstring Class_Image(const Data_Record& Data) {
  if (!Data.Name) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return Widen(platform::Image(std::int64_t{Data.Number})) + L" " +
         Widen(platform::Image(Data.Class)) + L" " + *Data.Name + L" " + Date_Image(Data.Date);
}

std::wstring Class_Tree_Image(const Data_Record& Data, std::int32_t Depth) {
  // A negative depth would turn into a huge size in the cast below. Depth 2 gives two blanks, then
  // "+ " and the image.
  if (Depth < 0) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return std::wstring(static_cast<std::size_t>(Depth), L' ') + L"+ " + Class_Image(Data);
}

// The body window is not touched, so what it showed before stays there.
void UNIVERSE_CLASS::Print(const Window_Type& Header, const Window_Type&,
                           const Ansi_Windows& Windows) const {
  Print_Header(Data, Header, Windows);
}

void PROFILE_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                          const Ansi_Windows& Windows) const {
  Print_Header(Data, Header, Windows);
  Optional_Line(Windows, Body, 1, L"Name : ", Person_Name);
  // A date has no absent state, so this line is drawn even when Born still holds the default.
  White(Windows, Body, 2, L"Born : " + Date_Image(Born));
  Optional_Line(Windows, Body, 3, L"Addr : ", Addr);
  Optional_Line(Windows, Body, 4, L"Phone : ", Phone);
  Optional_Line(Windows, Body, 5, L"Email : ", Email);
}

void CONTENT_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                          const Ansi_Windows& Windows) const {
  Print_Header(Data, Header, Windows);
  Optional_Line(Windows, Body, 1, L"Define : ", Define);
  // The same image as Save writes, so screen and file show the price alike.
  White(Windows, Body, 2, L"Price : " + Widen(Price.Image()));
}

void EVENT_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                        const Ansi_Windows& Windows) const {
  // The four dated kinds look the same in the body; the class line of the head tells them apart.
  Print_Dated(*this, Header, Body, Windows);
}
void JOB_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                      const Ansi_Windows& Windows) const {
  Print_Dated(*this, Header, Body, Windows);
}
void MEETING_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                          const Ansi_Windows& Windows) const {
  Print_Dated(*this, Header, Body, Windows);
}
void RENDEZVOUS_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                             const Ansi_Windows& Windows) const {
  Print_Dated(*this, Header, Body, Windows);
}

void PLANNING_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                           const Ansi_Windows& Windows) const {
  Print_Header(Data, Header, Windows);
  // Both dates are shown in UTC, while the default they start from is a local date, so an unset
  // date may show a time other than midnight.
  White(Windows, Body, 1, L"From : " + Date_Image(From_Date));
  White(Windows, Body, 2, L"To : " + Date_Image(To_Date));
}

// The labels differ from one medium to the other, as the screens have always shown them.
void BOOK_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                       const Ansi_Windows& Windows) const {
  Print_Medium(*this, Header, Body, Windows, L"Author : ", L"Edito : ");
}
void CDROM_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                        const Ansi_Windows& Windows) const {
  Print_Medium(*this, Header, Body, Windows, L"Authors : ", L"Editor : ");
}
void DVD_CLASS::Print(const Window_Type& Header, const Window_Type& Body,
                      const Ansi_Windows& Windows) const {
  Print_Medium(*this, Header, Body, Windows, L"Author : ", L"Editor : ");
}

}  // namespace Q::Classes
