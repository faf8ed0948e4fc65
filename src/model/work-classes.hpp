// The work objects: small typed objects of sixteen kinds that the workstation fills from its
// data-set files and draws into its plan window, and that the path search expands.
//
// Every object is held through Object_Access, a shared handle: the workstation and the path
// search keep one object in several lists, and it lives while someone holds it. An object's
// dynamic type always matches its Kind (each kind type fixes it in its constructor), and its
// data record is the Data member of its kind type (EVENT_OBJ::Data is an EVENT_RECORD, ...).
// Objects carry no lock: the thread that holds an object serialises its use.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "lib/q/q-windows.hpp"
#include "model/work-attribu.hpp"
#include "model/work-types.hpp"
#include "model/work-vectors.hpp"

namespace Work::Classes {

using Work::Types::Text_Access;

// The sixteen kinds, by value 0 to 15. They have no text image.
enum class Object_Kind : std::uint8_t {
  NOTE,
  PROFILE,
  CONTACT,
  CAR,
  HOUSE,
  CONTENT,
  PLANNING,
  EVENT,
  UNIVERSE,
  ACTIVITY,
  COMPTA_LINE,
  ACCOUNT,
  ACCOUNT_LINE,
  JOB,
  MACHINE,
  COMPONENT
};
inline constexpr int Kind_Count = 16;

class ABSTRACTED_CLASS;
using Abstracted_Access = std::shared_ptr<ABSTRACTED_CLASS>;

// Vectors of object handles compare their elements by identity.
struct Same_Handle {
  template <class Access>
  bool operator()(const Access& Left, const Access& Right) const {
    return Left == Right;
  }
};
using ABSTRACTED_VECTORS = Work::Vectors<Abstracted_Access, Same_Handle>;

// The root of the family. Nothing in the system gives the Name, the attribute vectors or the
// Children any content yet; they are copied with the object.
class ABSTRACTED_CLASS {
 public:
  virtual ~ABSTRACTED_CLASS() = default;
  ABSTRACTED_CLASS& operator=(const ABSTRACTED_CLASS&) = delete;

  Text_Access Name;
  Work::Attribu::Attribute_Vectors First_Attributes;
  Work::Attribu::Attribute_Vectors Second_Attributes;
  ABSTRACTED_VECTORS Children;

 protected:
  ABSTRACTED_CLASS() = default;
  // Copies hold the same handles in vectors of their own (see Copy_Object).
  ABSTRACTED_CLASS(const ABSTRACTED_CLASS&) = default;
};

// A work object of one kind. The six operations below are its dispatching slots, in order;
// the seventh, Create, is the static Create of each kind type.
class OBJECT_CLASS : public ABSTRACTED_CLASS {
 public:
  const Object_Kind Kind;

  // No effect in every kind.
  virtual void Null_Operation() = 0;

  // Reads the kind's fields, one line each, from a UTF-8 text file (each line becomes 8-bit
  // text; a character above 255 becomes a blank):
  //   JOB: Text.  EVENT: Text; Date "YYYY-MM-DD HH:MM:SS" with optional ".hh" hundredths, in
  //   UTC; Length in seconds (decimal, optionally signed, point and exponent optional), held
  //   in single precision, then rounded to the nearest nanosecond.
  //   CONTENT: Text; Price (decimal as above).
  // Other kinds read nothing. Every text read is a new string. Raises platform::End_Error at
  // the end of the file inside a record, platform::Constraint_Error for a date or number that
  // does not read (or does not fit), platform::Encoding_Error for a line that is no UTF-8; the
  // fields read before the failure keep their new values.
  virtual void Load(std::istream& File) = 0;

  // Writes the kind's labelled lines to standard output (UTF-8, as one write):
  //   UNIVERSE "universe :", "x = " X, "y = " Y, "z = " Z, "T = " Date;  PROFILE "Born : " Date;
  //   PLANNING "Start : " Start, "Stop  : " Stop;  EVENT "Event : " Date;
  //   CONTENT "Content : " Text (or "Content : empty"), "Price : " Price;
  //   ACCOUNT "Account : " Amount;  ACCOUNT_LINE "Sum : " Amount;  COMPTA_LINE "Value : " Amount.
  // Floats as platform::Image_Float, dates as platform::UTC_Image. Other kinds write nothing.
  virtual void Print() const = 0;

  // Draws the kind's lines into the window below interior line Line and answers the last line
  // used, or Line when nothing is drawn. An object of n lines draws only when
  // Line + n < Window.Win.Lines - 2 (the last interior line is never used), at interior lines
  // Line + 1 .. in CYAN from interior column 1:
  //   UNIVERSE (4) "x = ", "y = ", "z = ", "T = " date;  PROFILE (1) "Born : " date;
  //   PLANNING (2) as Print;  EVENT (3, text or not) "Event : " Text when set, "Event date : "
  //   date, "Duration : " HH:MM:SS (all hour digits beyond 99, "-" before a negative length);
  //   CONTENT (2) as Print;  JOB (1) "Job : " Text, nothing at all without text;
  //   ACCOUNT, ACCOUNT_LINE, COMPTA_LINE (1) as Print.  The other kinds draw nothing.
  // A line wider than the interior is cut to the interior's width and still counts. What the
  // window layer raises for any other reason reaches the caller.
  virtual int Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const = 0;

  // 1.0 for UNIVERSE, 0.0 for every other kind.
  virtual float Value() const = 0;

  // EVENT: its Date moves exactly 2 seconds later. Other kinds: nothing.
  virtual void Step() = 0;

 protected:
  explicit OBJECT_CLASS(Object_Kind Kind) : Kind(Kind) {}
  OBJECT_CLASS(const OBJECT_CLASS&) = default;

 private:
  friend void Init_Object(OBJECT_CLASS& Object, Object_Kind Kind);
  // Puts the kind record back to its defaults.
  virtual void Reset_Record() = 0;
};

using Object_Access = std::shared_ptr<OBJECT_CLASS>;

// Handles to work objects, indexed from 1, compared by identity.
using OBJECT_VECTORS = Work::Vectors<Object_Access, Same_Handle>;

// One kind type per kind: OBJECT_CLASS with the kind fixed and its record in Data. A new
// object has the defaults of Init_Object. Create makes one on the heap.
#define WORK_CLASSES_KIND_TYPE(Type, Kind_Literal, Record)                      \
  class Type final : public OBJECT_CLASS {                                      \
   public:                                                                      \
    Type() : OBJECT_CLASS(Object_Kind::Kind_Literal) {}                         \
    Type(const Type&) = default;                                                \
    void Null_Operation() override {}                                           \
    void Load(std::istream& File) override;                                     \
    void Print() const override;                                                \
    int Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const override; \
    float Value() const override;                                               \
    void Step() override;                                                       \
    static std::shared_ptr<Type> Create() { return std::make_shared<Type>(); }  \
    Work::Types::Record Data;                                                   \
                                                                                \
   private:                                                                     \
    void Reset_Record() override { Data = Work::Types::Record{}; }              \
  }
WORK_CLASSES_KIND_TYPE(NOTE_OBJ, NOTE, NOTE_RECORD);
WORK_CLASSES_KIND_TYPE(PROFILE_OBJ, PROFILE, PROFILE_RECORD);
WORK_CLASSES_KIND_TYPE(CONTACT_OBJ, CONTACT, CONTACT_RECORD);
WORK_CLASSES_KIND_TYPE(CAR_OBJ, CAR, CAR_RECORD);
WORK_CLASSES_KIND_TYPE(HOUSE_OBJ, HOUSE, HOUSE_RECORD);
WORK_CLASSES_KIND_TYPE(CONTENT_OBJ, CONTENT, CONTENT_RECORD);
WORK_CLASSES_KIND_TYPE(PLANNING_OBJ, PLANNING, PLANNING_RECORD);
WORK_CLASSES_KIND_TYPE(EVENT_OBJ, EVENT, EVENT_RECORD);
WORK_CLASSES_KIND_TYPE(UNIVERSE_OBJ, UNIVERSE, UNIVERSE_RECORD);
WORK_CLASSES_KIND_TYPE(ACTIVITY_OBJ, ACTIVITY, ACTIVITY_RECORD);
WORK_CLASSES_KIND_TYPE(COMPTA_LINE_OBJ, COMPTA_LINE, COMPTA_LINE_RECORD);
WORK_CLASSES_KIND_TYPE(ACCOUNT_OBJ, ACCOUNT, ACCOUNT_RECORD);
WORK_CLASSES_KIND_TYPE(ACCOUNT_LINE_OBJ, ACCOUNT_LINE, ACCOUNT_LINE_RECORD);
WORK_CLASSES_KIND_TYPE(JOB_OBJ, JOB, JOB_RECORD);
WORK_CLASSES_KIND_TYPE(MACHINE_OBJ, MACHINE, MACHINE_RECORD);
WORK_CLASSES_KIND_TYPE(COMPONENT_OBJ, COMPONENT, COMPONENT_RECORD);
#undef WORK_CLASSES_KIND_TYPE

// Makes Object a new object of Kind again: no Name, empty attribute vectors and Children, the
// kind record at its defaults (texts null, floats 0.0, a UNIVERSE dated at the local start of
// 1970, an EVENT dated now + 5 s with a zero Length, PROFILE and PLANNING dates at the epoch).
// platform::Constraint_Error when Kind is not the object's own kind.
void Init_Object(OBJECT_CLASS& Object, Object_Kind Kind);

// A new heap object of Kind's type with the defaults of Init_Object.
Object_Access New_Object(Object_Kind Kind);

// A new object of a kind drawn at random, each kind with probability 1/16. Each thread has its
// own generator, seeded once, so calls in one clock tick still draw independently and threads
// share no state.
Object_Access Random_Object();

// "HH:MM:SS" of a duration (sub-seconds dropped, all hour digits kept, "-" before a negative
// one): the length line of an EVENT.
std::string Duration_Image(platform::Duration Length);

}  // namespace Work::Classes
