/*
 * Gives the kinds of work object their loading, printing, drawing and stepping, and creates,
 * resets and randomly picks objects. Loading turns UTF-8 file lines into 8-bit text and from there
 * into the fields of Data. Print and Draw go the other way: both build labelled 8-bit lines from
 * Data, which Write_Lines turns into UTF-8 for standard output and Draw_Lines into wide text for a
 * window. Kinds without a behaviour get an empty definition from macros. Apart from the random
 * generator, which is per thread, no changing state lives outside the objects.
 */
#include "model/work-classes.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "platform/images.hpp"
#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Work::Classes {

namespace {

using Color = Q::Windows::Color;

// One line of a data file as 8-bit text; End_Error when the file has no more lines.
std::string Read_Line(std::istream& File) {
  std::string line;
  // An empty line still reads successfully and comes back as an empty string, and a last line
  // without a newline counts as a line; the throw is for a read that extracts nothing.
  if (!std::getline(File, line)) throw platform::End_Error(PLATFORM_UNIT_LINE());
  return platform::UTF8_To_Latin1(line);
}

// An empty line gives a non-null handle to an empty string, which the methods below treat as text:
// CONTENT then shows a bare label, while a null handle shows as "empty".
Text_Access Read_Text(std::istream& File) {
  return std::make_shared<const std::string>(Read_Line(File));
}

// A decimal line as a Float; a value beyond the Float range does not fit.
float Read_Float(std::istream& File) {
  long double value = platform::Real_Value(Read_Line(File));
  // Tested before the cast, because converting a number outside float's range is undefined
  // behaviour. The largest float is about 3.4e38, so a parsed 1e39 ends here.
  if (std::fabs(value) > std::numeric_limits<float>::max())
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return static_cast<float>(value);
}

platform::Duration Seconds_To_Duration(float seconds) {
  // The product is rounded, not truncated, and carries the error of the single-precision input:
  // 1.5 gives 1500000000 ns exactly, but 0.1, held as about 0.10000000149, gives 100000001 ns.
  long double ns = std::nearbyint(static_cast<long double>(seconds) * 1e9L);
  if (std::fabs(ns) > static_cast<long double>(std::numeric_limits<std::int64_t>::max()))
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return platform::Duration(static_cast<std::int64_t>(ns));
}

std::string Text_Image(const Text_Access& text) { return text ? *text : std::string(); }

void Write_Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += platform::Latin1_To_UTF8(line) + "\n";
  platform::Write_Output(out);
}

// The longest start of `text` that takes at most `width` columns as the window layer counts
// them (a tab 4, an escape sequence up to its "m" nothing).
std::wstring Cut_To_Width(std::wstring text, int width) {
  int length = 0;
  bool in_escape = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (in_escape) {
      // The closing m belongs to the sequence and costs nothing either. A sequence that never
      // reaches an m leaves the rest of the text uncounted, and so uncut.
      if (c == L'm') in_escape = false;
    } else if (c == 27) {
      in_escape = true;
    } else {
      int cost = c == L'\t' ? 4 : 1;
      // Only a character that would overrun the width ends the text, so an escape sequence just
      // after the last fitting column is kept. With width 5, "ab" followed by a tab would need 2 +
      // 4 = 6 columns, so the text is cut before the tab and fills 2.
      if (length + cost > width) {
        text.resize(i);
        break;
      }
      length += cost;
    }
  }
  return text;
}

// Draws `lines` (8-bit) below interior line Line when `needed` lines fit above the last
// interior line; answers the last line used, or Line.
int Draw_Lines(const Q::Windows::WINDOW_RECORD& Window, int Line, int needed,
               const std::vector<std::string>& lines) {
  if (lines.empty() || !(Line + needed < Window.Win.Lines - 2)) return Line;
  const int width = Window.Win.Columns - 2;
  int at = Line;
  for (const auto& line : lines) {
    ++at;
    Window.Draw_Text(at, 1, Color::CYAN, Cut_To_Width(platform::From_Latin1(line), width));
  }
  return at;
}

std::string Float_Line(const char* label, float value) {
  return label + platform::Image_Float(value);
}

std::string Date_Line(const char* label, platform::Time date) {
  return label + platform::UTC_Image(date);
}

}  // namespace

std::string Duration_Image(platform::Duration Length) {
  std::int64_t seconds = Length.count() / 1'000'000'000;  // toward zero
  // The sign comes from the full count, because the division loses it for lengths under a second:
  // -0.5 s has 0 whole seconds and still gives "-00:00:00".
  bool negative = Length.count() < 0;
  // The magnitude; -(min / 1e9) fits an int64.
  std::uint64_t total = negative ? static_cast<std::uint64_t>(-seconds)
                                 : static_cast<std::uint64_t>(seconds);
  // Hours are not reduced modulo 24, so long lengths keep growing there. 3725 seconds split into
  // 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving "01:02:05".
  std::uint64_t hours = total / 3600, minutes = total / 60 % 60, secs = total % 60;
  std::string image = negative ? "-" : "";
  if (hours < 10) image += '0';
  image += std::to_string(hours) + ':';
  if (minutes < 10) image += '0';
  image += std::to_string(minutes) + ':';
  if (secs < 10) image += '0';
  image += std::to_string(secs);
  return image;
}

// Kinds that read, print or draw nothing.
#define WORK_CLASSES_SILENT(Type)                                        \
  void Type::Print() const {}                                            \
  int Type::Draw(const Q::Windows::WINDOW_RECORD&, int Line) const {     \
    return Line;                                                         \
  }
// The header declares Load, Print, Draw, Value and Step for every kind type, so each type needs
// exactly one definition of each here. A second one does not compile, and a missing one fails at
// link time.
#define WORK_CLASSES_NO_LOAD(Type) \
  void Type::Load(std::istream&) {}
#define WORK_CLASSES_NO_STEP(Type) \
  void Type::Step() {}
#define WORK_CLASSES_ZERO_VALUE(Type) \
  float Type::Value() const { return 0.0f; }

// NOTE, CONTACT, CAR, HOUSE, ACTIVITY, MACHINE, COMPONENT: nothing at all.
#define WORK_CLASSES_INERT(Type) \
  WORK_CLASSES_SILENT(Type)      \
  WORK_CLASSES_NO_LOAD(Type)     \
  WORK_CLASSES_NO_STEP(Type)     \
  WORK_CLASSES_ZERO_VALUE(Type)
// To give one of these kinds a behaviour, take it off this list and write out its five methods,
// using the smaller macros for those that stay empty.
WORK_CLASSES_INERT(NOTE_OBJ)
WORK_CLASSES_INERT(CONTACT_OBJ)
WORK_CLASSES_INERT(CAR_OBJ)
WORK_CLASSES_INERT(HOUSE_OBJ)
WORK_CLASSES_INERT(ACTIVITY_OBJ)
WORK_CLASSES_INERT(MACHINE_OBJ)
WORK_CLASSES_INERT(COMPONENT_OBJ)
#undef WORK_CLASSES_INERT

// UNIVERSE
WORK_CLASSES_NO_LOAD(UNIVERSE_OBJ)
WORK_CLASSES_NO_STEP(UNIVERSE_OBJ)
float UNIVERSE_OBJ::Value() const { return 1.0f; }
void UNIVERSE_OBJ::Print() const {
  Write_Lines({"universe :", Float_Line("x = ", Data.X), Float_Line("y = ", Data.Y),
               Float_Line("z = ", Data.Z), Date_Line("T = ", Data.Date)});
}
// The heading line of Print is not drawn, so the count is 4, not 5. The count is passed by hand
// and must follow the list when a line is added.
int UNIVERSE_OBJ::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {
  return Draw_Lines(Window, Line, 4,
                    {Float_Line("x = ", Data.X), Float_Line("y = ", Data.Y),
                     Float_Line("z = ", Data.Z), Date_Line("T = ", Data.Date)});
}

// PROFILE
WORK_CLASSES_NO_LOAD(PROFILE_OBJ)
WORK_CLASSES_NO_STEP(PROFILE_OBJ)
WORK_CLASSES_ZERO_VALUE(PROFILE_OBJ)
void PROFILE_OBJ::Print() const { Write_Lines({Date_Line("Born : ", Data.Date)}); }
int PROFILE_OBJ::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {
  return Draw_Lines(Window, Line, 1, {Date_Line("Born : ", Data.Date)});
}

// PLANNING
WORK_CLASSES_NO_LOAD(PLANNING_OBJ)
WORK_CLASSES_NO_STEP(PLANNING_OBJ)
WORK_CLASSES_ZERO_VALUE(PLANNING_OBJ)
void PLANNING_OBJ::Print() const {
  Write_Lines({Date_Line("Start : ", Data.Start), Date_Line("Stop  : ", Data.Stop)});
}
int PLANNING_OBJ::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {
  return Draw_Lines(Window, Line, 2,
                    {Date_Line("Start : ", Data.Start), Date_Line("Stop  : ", Data.Stop)});
}

// EVENT
WORK_CLASSES_ZERO_VALUE(EVENT_OBJ)
void EVENT_OBJ::Load(std::istream& File) {
  // The order of these statements is the order of the lines in the file. Each field is assigned as
  // soon as its line is read, so a bad date leaves the new Text beside the old Date and Length.
  Data.Text = Read_Text(File);
  Data.Date = platform::UTC_Time_Value(Read_Line(File), true);
  Data.Length = Seconds_To_Duration(Read_Float(File));
}
void EVENT_OBJ::Step() { Data.Date = Data.Date + platform::Duration(2'000'000'000); }
void EVENT_OBJ::Print() const { Write_Lines({Date_Line("Event : ", Data.Date)}); }
int EVENT_OBJ::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {
  std::vector<std::string> lines;
  if (Data.Text) lines.push_back("Event : " + *Data.Text);
  lines.push_back(Date_Line("Event date : ", Data.Date));
  lines.push_back("Duration : " + Duration_Image(Data.Length));
  return Draw_Lines(Window, Line, 3, lines);
}

// CONTENT
WORK_CLASSES_NO_STEP(CONTENT_OBJ)
WORK_CLASSES_ZERO_VALUE(CONTENT_OBJ)
void CONTENT_OBJ::Load(std::istream& File) {
  Data.Text = Read_Text(File);
  Data.Price = Read_Float(File);
}
void CONTENT_OBJ::Print() const {
  Write_Lines({"Content : " + (Data.Text ? *Data.Text : std::string("empty")),
               Float_Line("Price : ", Data.Price)});
}
int CONTENT_OBJ::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {
  return Draw_Lines(Window, Line, 2,
                    {"Content : " + (Data.Text ? *Data.Text : std::string("empty")),
                     Float_Line("Price : ", Data.Price)});
}

// JOB
WORK_CLASSES_NO_STEP(JOB_OBJ)
WORK_CLASSES_ZERO_VALUE(JOB_OBJ)
void JOB_OBJ::Load(std::istream& File) { Data.Text = Read_Text(File); }
void JOB_OBJ::Print() const {}
int JOB_OBJ::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {
  // Tests the handle, not the contents: a job loaded from an empty line still draws its label.
  if (!Data.Text) return Line;
  return Draw_Lines(Window, Line, 1, {"Job : " + Text_Image(Data.Text)});
}

// The three amounts.
#define WORK_CLASSES_AMOUNT(Type, Label)                                             \
  WORK_CLASSES_NO_LOAD(Type)                                                         \
  WORK_CLASSES_NO_STEP(Type)                                                         \
  WORK_CLASSES_ZERO_VALUE(Type)                                                      \
  void Type::Print() const { Write_Lines({Float_Line(Label, Data.Amount)}); }        \
  int Type::Draw(const Q::Windows::WINDOW_RECORD& Window, int Line) const {          \
    return Draw_Lines(Window, Line, 1, {Float_Line(Label, Data.Amount)});            \
  }
// Each use defines all five methods of its type, with one label shared by Print and Draw. The
// macro expands the smaller ones above, so they may be undefined only after the last use.
WORK_CLASSES_AMOUNT(ACCOUNT_OBJ, "Account : ")
WORK_CLASSES_AMOUNT(ACCOUNT_LINE_OBJ, "Sum : ")
WORK_CLASSES_AMOUNT(COMPTA_LINE_OBJ, "Value : ")
#undef WORK_CLASSES_AMOUNT
#undef WORK_CLASSES_SILENT
#undef WORK_CLASSES_NO_LOAD
#undef WORK_CLASSES_NO_STEP
#undef WORK_CLASSES_ZERO_VALUE

void Init_Object(OBJECT_CLASS& Object, Object_Kind Kind) {
  // Kind is const and tied to the object's type, so a reset cannot change it. The check comes
  // first, so a refused call leaves the object untouched.
  if (Object.Kind != Kind) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Object.Name.reset();
  Object.First_Attributes.Clear();
  Object.Second_Attributes.Clear();
  Object.Children.Clear();
  // Dispatches to the kind type, which alone knows its record. The record is built anew on each
  // call, so defaults that depend on the clock are taken at the time of the reset.
  Object.Reset_Record();
}

Object_Access New_Object(Object_Kind Kind) {
  switch (Kind) {
    case Object_Kind::NOTE: return NOTE_OBJ::Create();
    case Object_Kind::PROFILE: return PROFILE_OBJ::Create();
    case Object_Kind::CONTACT: return CONTACT_OBJ::Create();
    case Object_Kind::CAR: return CAR_OBJ::Create();
    case Object_Kind::HOUSE: return HOUSE_OBJ::Create();
    case Object_Kind::CONTENT: return CONTENT_OBJ::Create();
    case Object_Kind::PLANNING: return PLANNING_OBJ::Create();
    case Object_Kind::EVENT: return EVENT_OBJ::Create();
    case Object_Kind::UNIVERSE: return UNIVERSE_OBJ::Create();
    case Object_Kind::ACTIVITY: return ACTIVITY_OBJ::Create();
    case Object_Kind::COMPTA_LINE: return COMPTA_LINE_OBJ::Create();
    case Object_Kind::ACCOUNT: return ACCOUNT_OBJ::Create();
    case Object_Kind::ACCOUNT_LINE: return ACCOUNT_LINE_OBJ::Create();
    case Object_Kind::JOB: return JOB_OBJ::Create();
    case Object_Kind::MACHINE: return MACHINE_OBJ::Create();
    case Object_Kind::COMPONENT: return COMPONENT_OBJ::Create();
  }
  // Reached only by a value outside the enumerators, such as a number cast to Object_Kind. A new
  // kind needs its own case above, or it ends here too.
  throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
}

Object_Access Random_Object() {
  // One generator per thread, seeded once: reseeding from the clock on every call would repeat
  // the kind for calls within one tick.
  thread_local std::mt19937 generator = [] {
    std::random_device device;
    // The clock and the thread id are mixed in with the device's numbers, so threads can get
    // different seeds even where the device repeats itself.
    std::seed_seq seed{device(), device(),
                       static_cast<unsigned>(platform::Time::Clock().Microseconds()),
                       static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
    return std::mt19937(seed);
  }();
  // The generator yields 2^32 equally likely values, a multiple of 16, so the remainder favours no
  // kind; an output of 35 gives 3, which is CAR. Kind_Count must match the enumerators, which run
  // from 0 without gaps.
  return New_Object(static_cast<Object_Kind>(generator() % Kind_Count));
}

}  // namespace Work::Classes
