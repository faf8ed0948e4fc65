// The builders: a completed object form's texts made into a new class object. A builder only
// makes the object (no tree, no file) and changes nothing when it fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/organizer/q-organizer-layouts.hpp"
#include "model/q-classes.hpp"
#include "platform/time.hpp"

namespace Q::Organizer {

// The text of form field k: its first Length characters (empty for a Length of 0 or less).
std::wstring Field_Text(const FORM_RECORD& Form, std::size_t k);

// The conversions of the typed fields, narrowed to 8 bits first (a character above 255 is a
// blank); nothing when the text is refused:
// a date exactly "YYYY-MM-DD HH:MM:SS", read as UTC (no blanks around it);
std::optional<platform::Time> Date_Of(std::wstring_view Text);
// a period in minutes, a real literal (sign, digits, fraction and exponent optional; blanks
// around it allowed), times 60 in single precision, kept in seconds to the nanosecond;
std::optional<platform::Duration> Period_Of(std::wstring_view Text);
// a price, a decimal as the period is written ("12.5", "1e3") brought to two decimals (more
// are cut), at most 999999999.99 either way.
std::optional<Q::Classes::Price_Type> Price_Of(std::wstring_view Text);

// Whether field k of a form of Kind would be refused by the builder (a date, a period or a
// price that does not convert). The other fields are never refused.
bool Field_Refused(Q::Class_Enum Kind, const FORM_RECORD& Form, std::size_t k);

// The new object of Kind (UNIVERSE .. DVD; CAR, HOUSE and NONE have no builder) from the
// form's fields, numbered Number; Q::Errors::SPEC_ERROR when a field is longer than 45
// characters or does not convert (the first failing field in field order ends the build).
Q::Classes::Class_Access Build_Object(Q::Class_Enum Kind, const FORM_RECORD& Form,
                                      std::int32_t Number);

Q::Classes::Class_Access Build_Universe_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Profile_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Content_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Event_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Job_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Meeting_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Rendezvous_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Planning_Object(const FORM_RECORD& Form, std::int32_t Number);
Q::Classes::Class_Access Build_Media_Object_3(const FORM_RECORD& Form, std::int32_t Number);  // BOOK
Q::Classes::Class_Access Build_Media_Object(const FORM_RECORD& Form, std::int32_t Number);    // CDROM
Q::Classes::Class_Access Build_Media_Object_2(const FORM_RECORD& Form, std::int32_t Number);  // DVD

}  // namespace Q::Organizer
