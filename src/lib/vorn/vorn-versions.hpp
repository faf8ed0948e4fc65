// The Vorn library's version, dates and flags, kept as persistent values: one file per value in
// a folder the caller gives, holding the value's binary image, read before each use and written
// after each change (through a temporary file and a rename), so that processes share them.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/time.hpp"

namespace Vorn::Versions {

// A date-based version: Major a year, Minor at most a day of the year, Revision at most the
// seconds of a day. Image 13 bytes: three 32-bit integers and the release letter.
struct Version_Type {
  std::int32_t Major = 0;     // 0 .. 2399
  std::int32_t Minor = 0;     // 0 .. 366
  std::int32_t Revision = 0;  // 0 .. 86400
  char Release = 'a';         // 'a' .. 'z'
  friend bool operator==(const Version_Type&, const Version_Type&) = default;
};

// Image 20 bytes: year, month, day, then the seconds as a 64-bit nanosecond count.
struct Date_Type {
  std::int32_t Year = 1901;                            // 1901 .. 2399
  std::int32_t Month = 1;                              // 1 .. 12
  std::int32_t Day = 1;                                // 1 .. 31
  platform::Duration Seconds = platform::Duration::zero();  // 0.0 .. 86399.0 s
  friend bool operator==(const Date_Type&, const Date_Type&) = default;
};

struct Timer_Type {  // 21 bytes
  Date_Type Date;
  bool Armed = false;
  friend bool operator==(const Timer_Type&, const Timer_Type&) = default;
};

struct Alarm_Type {  // 41 bytes
  Date_Type Start;
  Date_Type Stop;
  bool Armed = false;
  friend bool operator==(const Alarm_Type&, const Alarm_Type&) = default;
};

inline constexpr Version_Type Initial_Version{3, 6, 14, 'r'};

// The persistent values of one folder. The members are the values in memory; each Read_X
// replaces X by its file's value when the file exists (and leaves it otherwise), each Write_X
// saves X. A read checks every field against its range before storing anything:
// Constraint_Error for a field out of range, End_Error for a file shorter than the image.
// A write raises platform::Io_Error and leaves the previous file whole. No lock: one thread
// at a time per folder.
class Store {
 public:
  explicit Store(std::filesystem::path folder) : folder_(std::move(folder)) {}

  Version_Type Version = Initial_Version;  // "vorn.versions.version"
  bool New_Action = false;                 // "vorn.versions.new_action"
  bool New_Description = false;            // "vorn.versions.new_description"
  bool New_Version = true;                 // "vorn.versions.new_version"
  Date_Type Shared_Date;                   // "vorn.versions.shared_date"
  Date_Type Start_Date;                    // "vorn.versions.start_date"
  bool Date_Locked = false;                // "vorn.versions.date_locked"
  Timer_Type Shared_Timer;                 // "vorn.versions.shared_timer"
  Alarm_Type Shared_Alarm;                 // "vorn.versions.shared_alarm"

  void Read_Version();
  void Read_New_Action();
  void Read_New_Description();
  void Read_New_Version();
  void Read_Shared_Date();
  void Read_Start_Date();
  void Read_Date_Locked();
  void Read_Shared_Timer();
  void Read_Shared_Alarm();

  void Write_Version() const;
  void Write_New_Action() const;
  void Write_New_Description() const;
  void Write_New_Version() const;
  void Write_Shared_Date() const;
  void Write_Start_Date() const;
  void Write_Date_Locked() const;
  void Write_Shared_Timer() const;
  void Write_Shared_Alarm() const;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The date of a local calendar time, its seconds since midnight included.
Date_Type Date_Of(platform::Time t);

}  // namespace Vorn::Versions
