// The data records of the work objects: one record per object kind, sixteen in all, each a
// direct child of the empty root TAGGED_TYPE, with its defaults and its equality.
//
// Texts are shared handles to 8-bit (Latin-1) strings, null when absent, and compare by
// reference: two handles are equal when both are null or both hold the same string object,
// whatever the characters. Floats compare by numeric value (0.0 equals -0.0, a NaN equals
// nothing), times and durations by value. A record without fields equals any other of its type.
// Records are plain values; nothing here takes a lock or does input or output.
#pragma once

#include <memory>
#include <string>

#include "platform/time.hpp"

namespace Work::Types {

// An 8-bit text; null when absent. The string itself is never changed once shared: a new
// value is a new string.
using Text_Access = std::shared_ptr<const std::string>;

// Midnight at the start of 1 January 1970, local time (the TZ in force at the call).
platform::Time Local_Epoch();

struct TAGGED_TYPE {};

struct UNIVERSE_RECORD : TAGGED_TYPE {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
  platform::Time Date = Local_Epoch();
};

// Date, the birth date, has no meaning until stored; it starts at the epoch.
struct PROFILE_RECORD : TAGGED_TYPE {
  Text_Access Text;
  platform::Time Date;
};

// Start and Stop have no meaning until stored; they start at the epoch.
struct PLANNING_RECORD : TAGGED_TYPE {
  platform::Time Start;
  platform::Time Stop;
};

// A new event is dated 5 seconds after the moment it is made.
struct EVENT_RECORD : TAGGED_TYPE {
  Text_Access Text;
  platform::Time Date = platform::Time::Clock() + std::chrono::seconds(5);
  platform::Duration Length{0};
};

struct JOB_RECORD : TAGGED_TYPE {
  Text_Access Text;
};
struct MACHINE_RECORD : TAGGED_TYPE {};
struct HOUSE_RECORD : TAGGED_TYPE {};
struct CAR_RECORD : TAGGED_TYPE {
  Text_Access Text;
};
struct ACCOUNT_RECORD : TAGGED_TYPE {
  float Amount = 0.0f;
};
struct ACCOUNT_LINE_RECORD : TAGGED_TYPE {
  float Amount = 0.0f;
};
struct ACTIVITY_RECORD : TAGGED_TYPE {
  Text_Access Text;
};
struct COMPTA_LINE_RECORD : TAGGED_TYPE {
  float Amount = 0.0f;
};
struct COMPONENT_RECORD : TAGGED_TYPE {};
struct CONTACT_RECORD : TAGGED_TYPE {};
struct CONTENT_RECORD : TAGGED_TYPE {
  float Price = 0.0f;
  Text_Access Text;
};
struct NOTE_RECORD : TAGGED_TYPE {};

// Every field in declared order, as the header says.
bool Universe_Record_Equal(const UNIVERSE_RECORD& Left, const UNIVERSE_RECORD& Right);
bool Profile_Record_Equal(const PROFILE_RECORD& Left, const PROFILE_RECORD& Right);
bool Planning_Record_Equal(const PLANNING_RECORD& Left, const PLANNING_RECORD& Right);
bool Event_Record_Equal(const EVENT_RECORD& Left, const EVENT_RECORD& Right);
bool Job_Record_Equal(const JOB_RECORD& Left, const JOB_RECORD& Right);
bool Machine_Record_Equal(const MACHINE_RECORD& Left, const MACHINE_RECORD& Right);
bool House_Record_Equal(const HOUSE_RECORD& Left, const HOUSE_RECORD& Right);
bool Car_Record_Equal(const CAR_RECORD& Left, const CAR_RECORD& Right);
bool Account_Record_Equal(const ACCOUNT_RECORD& Left, const ACCOUNT_RECORD& Right);
bool Account_Line_Record_Equal(const ACCOUNT_LINE_RECORD& Left, const ACCOUNT_LINE_RECORD& Right);
bool Activity_Record_Equal(const ACTIVITY_RECORD& Left, const ACTIVITY_RECORD& Right);
bool Compta_Line_Record_Equal(const COMPTA_LINE_RECORD& Left, const COMPTA_LINE_RECORD& Right);
bool Component_Record_Equal(const COMPONENT_RECORD& Left, const COMPONENT_RECORD& Right);
bool Contact_Record_Equal(const CONTACT_RECORD& Left, const CONTACT_RECORD& Right);
bool Content_Record_Equal(const CONTENT_RECORD& Left, const CONTENT_RECORD& Right);
bool Note_Record_Equal(const NOTE_RECORD& Left, const NOTE_RECORD& Right);

}  // namespace Work::Types
