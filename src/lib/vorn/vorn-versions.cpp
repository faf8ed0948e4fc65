/*
 * Keeps each value of a Store in its own small binary file. A Put function writes a value's fields
 * and the matching getter reads them back, so both must keep the same order and widths, or
 * existing files no longer read correctly. Read_Into and Write_From connect these pairs to files,
 * and a macro produces the Store's read and write methods from them. Range checks are made on
 * reading; the Put functions write what they are given.
 */
#include "lib/vorn/vorn-versions.hpp"

#include <optional>
#include <string>

#include "platform/binary.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Vorn::Versions {

namespace {

using platform::Binary_Reader;
using platform::Binary_Writer;

// Both bounds are allowed values.
std::int32_t Checked(std::int32_t value, std::int32_t first, std::int32_t last) {
  if (value < first || value > last) PLATFORM_RAISE(platform::Constraint_Error);
  return value;
}

void Put(Binary_Writer& w, const Version_Type& v) {
  w.Put_I32(v.Major);
  w.Put_I32(v.Minor);
  w.Put_I32(v.Revision);
  w.Put_Char(v.Release);
}

Version_Type Get_Version(Binary_Reader& r) {
  Version_Type v;
  // One statement per field fixes the order of the reads, which must follow the order of the
  // bytes.
  v.Major = Checked(r.Get_I32(), 0, 2399);
  v.Minor = Checked(r.Get_I32(), 0, 366);
  v.Revision = Checked(r.Get_I32(), 0, 86400);
  v.Release = r.Get_Char();
  if (v.Release < 'a' || v.Release > 'z') PLATFORM_RAISE(platform::Constraint_Error);
  return v;
}

void Put(Binary_Writer& w, const Date_Type& d) {
  w.Put_I32(d.Year);
  w.Put_I32(d.Month);
  w.Put_I32(d.Day);
  w.Put_I64(d.Seconds.count());
}

Date_Type Get_Date(Binary_Reader& r) {
  Date_Type d;
  d.Year = Checked(r.Get_I32(), 1901, 2399);
  d.Month = Checked(r.Get_I32(), 1, 12);
  // Checked without regard to the month, so 31 February passes here and fails only where a
  // calendar time is made of it.
  d.Day = Checked(r.Get_I32(), 1, 31);
  std::int64_t ns = r.Get_I64();
  // The bound is 86399 seconds in nanoseconds; even half a second more is refused.
  if (ns < 0 || ns > 86'399'000'000'000LL) PLATFORM_RAISE(platform::Constraint_Error);
  d.Seconds = platform::Duration(ns);
  return d;
}

// Lets a plain flag go through the same templates as the records.
void Put(Binary_Writer& w, bool b) { w.Put_Bool(b); }
bool Get_Bool(Binary_Reader& r) { return r.Get_Bool(); }

void Put(Binary_Writer& w, const Timer_Type& t) {
  Put(w, t.Date);
  w.Put_Bool(t.Armed);
}
Timer_Type Get_Timer(Binary_Reader& r) {
  Timer_Type t;
  t.Date = Get_Date(r);
  t.Armed = r.Get_Bool();
  return t;
}

void Put(Binary_Writer& w, const Alarm_Type& a) {
  Put(w, a.Start);
  Put(w, a.Stop);
  w.Put_Bool(a.Armed);
}
Alarm_Type Get_Alarm(Binary_Reader& r) {
  Alarm_Type a;
  a.Start = Get_Date(r);
  a.Stop = Get_Date(r);
  a.Armed = r.Get_Bool();
  return a;
}

// Replaces `value` only when the file exists and its whole image reads back in range.
template <class T, class Getter>
void Read_Into(const std::filesystem::path& path, T& value, Getter get) {
  // One step: a file removed by another process after a test for it is no failure.
  const std::optional<std::string> bytes = platform::Read_File_If_Exists(path);
  // A missing file is normal: the value in memory, at first its default, stays in force.
  if (!bytes) return;
  platform::Memory_Source source(*bytes);
  Binary_Reader reader(source);
  // The getter finishes before the assignment, so a short or out-of-range file leaves the old
  // value untouched. Bytes after the image are not looked at here.
  value = get(reader);
}

// The Put overloads must be declared above this template, or the call inside does not find them.
template <class T>
void Write_From(const std::filesystem::path& path, const T& value) {
  // The whole image is built in memory first, so the file is saved in one call.
  Binary_Writer writer;
  Put(writer, value);
  platform::Save_File(path, writer.Bytes());
}

}  // namespace

// Name forms both method names and also names the member they load and save. A new persistent
// value therefore needs the member and two declarations in the class, plus one line below.
#define VORN_PERSISTENT(Name, file, getter)                                         \
  void Store::Read_##Name() { Read_Into(folder_ / file, Name, getter); }            \
  void Store::Write_##Name() const { Write_From(folder_ / file, Name); }

// The file names are part of the stored format: after a renaming, old files are no longer found
// and reads keep the value in memory.
VORN_PERSISTENT(Version, "vorn.versions.version", Get_Version)
VORN_PERSISTENT(New_Action, "vorn.versions.new_action", Get_Bool)
VORN_PERSISTENT(New_Description, "vorn.versions.new_description", Get_Bool)
VORN_PERSISTENT(New_Version, "vorn.versions.new_version", Get_Bool)
VORN_PERSISTENT(Shared_Date, "vorn.versions.shared_date", Get_Date)
VORN_PERSISTENT(Start_Date, "vorn.versions.start_date", Get_Date)
VORN_PERSISTENT(Date_Locked, "vorn.versions.date_locked", Get_Bool)
VORN_PERSISTENT(Shared_Timer, "vorn.versions.shared_timer", Get_Timer)
VORN_PERSISTENT(Shared_Alarm, "vorn.versions.shared_alarm", Get_Alarm)
#undef VORN_PERSISTENT

Date_Type Date_Of(platform::Time t) {
  const platform::Time_Split s = t.Local();
  Date_Type d;
  d.Year = s.Year;
  d.Month = s.Month;
  d.Day = s.Day;
  // At 23:59:59.7 this gives 86399.7 seconds, cut to 86399 below; uncut, the date could be saved
  // but Get_Date would refuse it.
  d.Seconds = s.Day_Seconds();
  // A leap second or a rounding up cannot reach the end of the day.
  if (d.Seconds > std::chrono::seconds(86399)) d.Seconds = std::chrono::seconds(86399);
  return d;
}

}  // namespace Vorn::Versions
