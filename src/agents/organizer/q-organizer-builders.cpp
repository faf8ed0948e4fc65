/*
 * Turns the numbered texts of a filled form into typed values and stores them in a freshly created
 * class object. Build_Object picks a builder by kind; the builders read their fields through
 * Checked_Text, and dates, periods and prices also go through a converter and then Converted,
 * which raises SPEC_ERROR when there is no value. The converters report bad text by returning
 * nothing, so Field_Refused can ask them about a single field without building an object. No state
 * is kept between calls.
 */
#include "agents/organizer/q-organizer-builders.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "lib/q/q-errors.hpp"
#include "platform/errors.hpp"
#include "platform/fixed.hpp"
#include "platform/wide.hpp"

namespace Q::Organizer {

namespace {

using Q::Class_Enum;
using Q::Classes::Class_Access;

// Being noreturn, it lets Converted go on to dereference its optional and lets Build_Object end
// without a return value.
[[noreturn]] void Refuse() { PLATFORM_RAISE(Q::Errors::SPEC_ERROR); }

// Stricter than Field_Text: a missing field raises here instead of reading as empty, and the
// length is tested on Last before the text is cut. A Last of 45 passes and 46 raises, while 0 or
// less still gives an empty text.
std::wstring Checked_Text(const FORM_RECORD& Form, std::size_t k) {
  if (k >= Form.Fields.size() || Form.Fields[k].Last > 45) Refuse();
  return Field_Text(Form, k);
}

template <class T>
T Converted(const std::optional<T>& value) {
  if (!value) Refuse();
  return *value;
}

}  // namespace

std::wstring Field_Text(const FORM_RECORD& Form, std::size_t k) {
  if (k >= Form.Fields.size()) return {};
  const auto& field = Form.Fields[k];
  // Last is signed, so this test must come before the cast below: -1 cast to size_t would be huge,
  // and the whole stored text would come back.
  if (field.Last <= 0) return {};
  return field.Text.substr(0, std::min<std::size_t>(field.Text.size(),
                                                    static_cast<std::size_t>(field.Last)));
}

std::optional<platform::Time> Date_Of(std::wstring_view Text) {
  try {
    return platform::UTC_Time_Value(platform::To_Latin1(Text));
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

// Trims, checks, converts and scales, returning nothing at the first step that fails. For example
// " 90 " becomes "90", then 5400 seconds, then 5400000000000 nanoseconds.
std::optional<platform::Duration> Period_Of(std::wstring_view Text) {
  std::string text = platform::To_Latin1(Text);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  // A nonblank is known to exist here, so the second search cannot fail; for " 90 " the length is
  // 2 - 1 + 1 = 2.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // This check has to precede strtof, which by itself takes hexadecimal, "inf" and "nan" and
  // silently stops at the first character it cannot use.
  if (!platform::Is_Decimal_Literal(text)) return std::nullopt;
  // strtof sets errno on a range error but does not clear it on success, so a stale ERANGE would
  // refuse a good number.
  errno = 0;
  const float minutes = std::strtof(text.c_str(), nullptr);
  if (errno == ERANGE || !std::isfinite(minutes)) return std::nullopt;
  const float seconds = minutes * 60.0f;
  // A finite number of minutes can still overflow when scaled: 1e37 fits a float, but 6e38 does
  // not.
  if (!std::isfinite(seconds)) return std::nullopt;
  const long double nanoseconds = std::nearbyint(static_cast<long double>(seconds) * 1.0e9L);
  // The range is tested before the cast because converting a floating value that does not fit
  // int64 is undefined behaviour.
  if (nanoseconds >= 9223372036854775807.0L || nanoseconds < -9223372036854775808.0L)
    return std::nullopt;
  return platform::Duration(static_cast<std::int64_t>(nanoseconds));
}

std::optional<Q::Classes::Price_Type> Price_Of(std::wstring_view Text) {
  try {
    return Q::Classes::Price_Type::Field_Value(platform::To_Latin1(Text));
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

// The field numbers here must agree with those the builders convert, so a builder whose typed
// field moves needs the same change here. An empty period counts as refused, since Period_Of finds
// no nonblank in it.
bool Field_Refused(Q::Class_Enum Kind, const FORM_RECORD& Form, std::size_t k) {
  const std::wstring text = Field_Text(Form, k);
  switch (Kind) {
    case Class_Enum::PROFILE: return k == 2 && !Date_Of(text);
    case Class_Enum::CONTENT: return k == 3 && !Price_Of(text);
    case Class_Enum::EVENT:
    case Class_Enum::JOB:
    case Class_Enum::MEETING:
    case Class_Enum::RENDEZVOUS:
      return (k == 2 && !Date_Of(text)) || (k == 3 && !Period_Of(text));
    case Class_Enum::PLANNING: return (k == 2 || k == 3) && !Date_Of(text);
    default: return false;
  }
}

namespace {

// Works for a class whose Data has these five members. The fields are read in form order, so the
// first bad one raises before later ones are looked at.
template <class Class>
void Fill_Dated(Class& object, const FORM_RECORD& Form) {
  object.Data.Name = Checked_Text(Form, 1);
  object.Data.Event_Date = Converted(Date_Of(Checked_Text(Form, 2)));
  object.Data.Period = Converted(Period_Of(Checked_Text(Form, 3)));
  object.Data.Locality = Checked_Text(Form, 4);
  object.Data.Define = Checked_Text(Form, 5);
}

template <class Class>
Class_Access Dated(const FORM_RECORD& Form, std::int32_t Number) {
  auto object = Class::Create();
  object->Data.Number = Number;
  Fill_Dated(*object, Form);
  return object;
}

template <class Class>
Class_Access Medium(const FORM_RECORD& Form, std::int32_t Number) {
  auto object = Class::Create();
  object->Data.Number = Number;
  object->Data.Name = Checked_Text(Form, 1);
  object->Data.Author = Checked_Text(Form, 2);
  object->Data.Editor = Checked_Text(Form, 3);
  return object;
}

}  // namespace

Class_Access Build_Universe_Object(const FORM_RECORD& Form, std::int32_t Number) {
  auto object = Q::Classes::UNIVERSE_CLASS::Create();
  object->Data.Number = Number;
  object->Data.Name = Checked_Text(Form, 1);
  return object;
}

Class_Access Build_Profile_Object(const FORM_RECORD& Form, std::int32_t Number) {
  auto object = Q::Classes::PROFILE_CLASS::Create();
  object->Data.Number = Number;
  object->Data.Name = Checked_Text(Form, 1);
  // Field 1 feeds two members, the common Data.Name and the profile's own Person_Name; both have
  // to be set to stay equal.
  object->Person_Name = Checked_Text(Form, 1);
  object->Born = Converted(Date_Of(Checked_Text(Form, 2)));
  object->Addr = Checked_Text(Form, 3);
  object->Phone = Checked_Text(Form, 4);
  object->Email = Checked_Text(Form, 5);
  object->Data.Extra_Number = 0;
  return object;
}

Class_Access Build_Content_Object(const FORM_RECORD& Form, std::int32_t Number) {
  auto object = Q::Classes::CONTENT_CLASS::Create();
  object->Data.Number = Number;
  object->Data.Name = Checked_Text(Form, 1);
  object->Define = Checked_Text(Form, 2);
  object->Price = Converted(Price_Of(Checked_Text(Form, 3)));
  return object;
}

Class_Access Build_Event_Object(const FORM_RECORD& Form, std::int32_t Number) {
  return Dated<Q::Classes::EVENT_CLASS>(Form, Number);
}
Class_Access Build_Job_Object(const FORM_RECORD& Form, std::int32_t Number) {
  return Dated<Q::Classes::JOB_CLASS>(Form, Number);
}
Class_Access Build_Meeting_Object(const FORM_RECORD& Form, std::int32_t Number) {
  return Dated<Q::Classes::MEETING_CLASS>(Form, Number);
}
Class_Access Build_Rendezvous_Object(const FORM_RECORD& Form, std::int32_t Number) {
  return Dated<Q::Classes::RENDEZVOUS_CLASS>(Form, Number);
}

Class_Access Build_Planning_Object(const FORM_RECORD& Form, std::int32_t Number) {
  auto object = Q::Classes::PLANNING_CLASS::Create();
  object->Data.Number = Number;
  object->Data.Name = Checked_Text(Form, 1);
  object->From_Date = Converted(Date_Of(Checked_Text(Form, 2)));
  object->To_Date = Converted(Date_Of(Checked_Text(Form, 3)));
  return object;
}

Class_Access Build_Media_Object_3(const FORM_RECORD& Form, std::int32_t Number) {
  return Medium<Q::Classes::BOOK_CLASS>(Form, Number);
}
Class_Access Build_Media_Object(const FORM_RECORD& Form, std::int32_t Number) {
  return Medium<Q::Classes::CDROM_CLASS>(Form, Number);
}
Class_Access Build_Media_Object_2(const FORM_RECORD& Form, std::int32_t Number) {
  return Medium<Q::Classes::DVD_CLASS>(Form, Number);
}

Class_Access Build_Object(Q::Class_Enum Kind, const FORM_RECORD& Form, std::int32_t Number) {
  switch (Kind) {
    case Class_Enum::UNIVERSE: return Build_Universe_Object(Form, Number);
    case Class_Enum::PROFILE: return Build_Profile_Object(Form, Number);
    case Class_Enum::CONTENT: return Build_Content_Object(Form, Number);
    case Class_Enum::EVENT: return Build_Event_Object(Form, Number);
    case Class_Enum::JOB: return Build_Job_Object(Form, Number);
    case Class_Enum::MEETING: return Build_Meeting_Object(Form, Number);
    case Class_Enum::RENDEZVOUS: return Build_Rendezvous_Object(Form, Number);
    case Class_Enum::PLANNING: return Build_Planning_Object(Form, Number);
    // The suffixes do not follow the order of the kinds: _3 makes the book, the plain name the
    // CDROM and _2 the DVD.
    case Class_Enum::BOOK: return Build_Media_Object_3(Form, Number);
    case Class_Enum::CDROM: return Build_Media_Object(Form, Number);
    case Class_Enum::DVD: return Build_Media_Object_2(Form, Number);
    default: Refuse();
  }
}

}  // namespace Q::Organizer
