#include "model/work-types.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace Work::Types {

platform::Time Local_Epoch() {
  // Converting a local date reads the zone's rules several times, microseconds in all, and the
  // path search makes a UNIVERSE for every node it expands: keep the answer per thread for the
  // TZ it was computed under, and compute again when TZ changes.
  struct Cache {
    bool valid = false;
    std::optional<std::string> zone;
    platform::Time epoch;
  };
  thread_local Cache cache;
  const char* tz = std::getenv("TZ");
  std::optional<std::string> zone = tz ? std::optional<std::string>(tz) : std::nullopt;
  if (!cache.valid || cache.zone != zone) {
    cache.epoch = platform::Time::Of_Local(1970, 1, 1);
    cache.zone = std::move(zone);
    cache.valid = true;
  }
  return cache.epoch;
}

// Texts are equal by reference (shared_ptr's own comparison); floats by the language's
// comparison, which is numeric equality.

bool Universe_Record_Equal(const UNIVERSE_RECORD& Left, const UNIVERSE_RECORD& Right) {
  return Left.X == Right.X && Left.Y == Right.Y && Left.Z == Right.Z && Left.Date == Right.Date;
}

bool Profile_Record_Equal(const PROFILE_RECORD& Left, const PROFILE_RECORD& Right) {
  return Left.Text == Right.Text && Left.Date == Right.Date;
}

bool Planning_Record_Equal(const PLANNING_RECORD& Left, const PLANNING_RECORD& Right) {
  return Left.Start == Right.Start && Left.Stop == Right.Stop;
}

bool Event_Record_Equal(const EVENT_RECORD& Left, const EVENT_RECORD& Right) {
  return Left.Text == Right.Text && Left.Date == Right.Date && Left.Length == Right.Length;
}

bool Job_Record_Equal(const JOB_RECORD& Left, const JOB_RECORD& Right) {
  return Left.Text == Right.Text;
}

bool Machine_Record_Equal(const MACHINE_RECORD&, const MACHINE_RECORD&) { return true; }

bool House_Record_Equal(const HOUSE_RECORD&, const HOUSE_RECORD&) { return true; }

bool Car_Record_Equal(const CAR_RECORD& Left, const CAR_RECORD& Right) {
  return Left.Text == Right.Text;
}

bool Account_Record_Equal(const ACCOUNT_RECORD& Left, const ACCOUNT_RECORD& Right) {
  return Left.Amount == Right.Amount;
}

bool Account_Line_Record_Equal(const ACCOUNT_LINE_RECORD& Left,
                               const ACCOUNT_LINE_RECORD& Right) {
  return Left.Amount == Right.Amount;
}

bool Activity_Record_Equal(const ACTIVITY_RECORD& Left, const ACTIVITY_RECORD& Right) {
  return Left.Text == Right.Text;
}

bool Compta_Line_Record_Equal(const COMPTA_LINE_RECORD& Left, const COMPTA_LINE_RECORD& Right) {
  return Left.Amount == Right.Amount;
}

bool Component_Record_Equal(const COMPONENT_RECORD&, const COMPONENT_RECORD&) { return true; }

bool Contact_Record_Equal(const CONTACT_RECORD&, const CONTACT_RECORD&) { return true; }

bool Content_Record_Equal(const CONTENT_RECORD& Left, const CONTENT_RECORD& Right) {
  return Left.Price == Right.Price && Left.Text == Right.Text;
}

bool Note_Record_Equal(const NOTE_RECORD&, const NOTE_RECORD&) { return true; }

}  // namespace Work::Types
