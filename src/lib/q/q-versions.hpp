// The program's own version, the version record every software version of the system uses,
// and its text form ("0.25.0a").
#pragma once

#include "lib/q/q.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace Q::Versions {

// A value of T that always lies in First .. Last: building or assigning one outside raises
// Constraint_Error and leaves the old value.
template <class T, T First, T Last>
class Ranged {
 public:
  constexpr Ranged() : value_(First) {}
  constexpr Ranged(T value) : value_(Checked(value)) {}  // NOLINT: reads like the plain value
  constexpr Ranged& operator=(T value) {
    value_ = Checked(value);
    return *this;
  }
  constexpr operator T() const { return value_; }
  friend constexpr bool operator==(Ranged a, Ranged b) = default;

 private:
  static constexpr T Checked(T value) {
    if (value < First || value > Last) throw platform::Constraint_Error();
    return value;
  }
  T value_;
};

struct version_type {
  Ranged<std::int32_t, 0, Ada_Version_Max> Major;
  Ranged<std::int32_t, 0, 255> Minor;
  Ranged<std::int32_t, 0, 1023> Revision;
  Ranged<char, 'a', 'z'> Release;
  friend bool operator==(const version_type&, const version_type&) = default;
};

inline constexpr std::int32_t Current_Major = 0;
inline constexpr std::int32_t Current_Minor = 25;
inline constexpr std::int32_t Current_Revision = 0;
inline constexpr char Current_Release = 'a';

inline const version_type Null_Version{0, 0, 0, 'a'};

// The version of the program itself.
inline version_type Version{Current_Major, Current_Minor, Current_Revision, Current_Release};

// Flags of the running process only (nothing stores them): the MANAGER's version update sets
// New_Description and New_Action from its checks for changed sources and clears them after.
inline std::atomic<bool> New_Version{false};
inline std::atomic<bool> New_Description{false};
inline std::atomic<bool> New_Action{false};

namespace Version_IO {

// Major, Separator, Minor, Separator, Revision, then the release letter; numbers without blank
// or leading zeros: (2024, 3, 117, 'b') with '.' gives "2024.3.117b".
std::string Image(const version_type& Version, char Separator);

// The version a text names, as in "0.25.0a" (blanks around each number accepted). Never
// fails: a text without a dot, or with a number that is missing, not an integer or negative,
// gives Null_Version; "7.5" gives 7.0.0a. Otherwise the fields are placed in order, and the
// first one out of range leaves it and the fields after it at their defaults ("1.300.4a"
// gives 1.0.0a, "1.2.3B" gives 1.2.3a).
version_type Value(std::string_view Text);

}  // namespace Version_IO

}  // namespace Q::Versions
