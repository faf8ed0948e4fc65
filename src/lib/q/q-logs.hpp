// Log statistics: the time the user spends in each of 14 activity kinds, and each kind's share
// of the whole, kept across runs in "nimb-logs.txt".
//
// A session is fresh or consumed (Opened is Never()), open (Opened at or after Closed), or
// closed (Closed after Opened). Open makes it open, Close makes an open session closed, and
// Statistic consumes a closed one. No operation takes a lock: the tables belong to the agency,
// whose callers serialise their calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/enums.hpp"
#include "platform/fixed.hpp"
#include "platform/time.hpp"

namespace Q::Logs {

PLATFORM_ENUM(log_enum, NONE, ORGANIZER, COMPUTER, PLANNING, MAKEFILE, MANPAGE, PROJECT, HOWTO,
              HISTORY, TEST, MONEYBOX, ACTIVITY, STOCKS, BANK)

inline constexpr std::size_t Kinds = 14;

inline constexpr std::string_view log_filename = "nimb-logs.txt";

// The far moment that marks a session as counting nothing: 2399-12-31 at 86399.99 seconds
// after midnight, local time.
platform::Time Never();

struct session_record {
  platform::Time Opened = Never();
  platform::Time Closed = platform::Time::Clock();
};

// A share of all time: 0.00 .. 100.00 in hundredths.
using Percent_Type = platform::Fixed<std::int16_t, 100, 2, 0, 10000>;

struct log_record {
  long double Seconds = 0.0L;
  Percent_Type Percent;
};

// One element per kind, indexed by the kind.
template <class T>
struct By_Kind {
  std::array<T, Kinds> Items{};
  T& operator[](log_enum k) { return Items[static_cast<std::size_t>(k)]; }
  const T& operator[](log_enum k) const { return Items[static_cast<std::size_t>(k)]; }
};

using session_array = By_Kind<session_record>;
using log_array = By_Kind<log_record>;

// The sum of Seconds over the kinds, as last set by Statistic or Restore.
long double Total();

// Opened := the clock.
void Open(session_record& Session);

// Closed := the clock.
void Close(session_record& Session);

// Adds every closed session's time to its kind and marks the session consumed, then, when the
// total is above zero, sets each kind's Percent to its share truncated to hundredths (0.00 for
// a kind with less than one second). Percent is left unchanged when the total is zero. Raises
// Constraint_Error when a share leaves 0.00 .. 100.00 (only negative Seconds can cause it).
void Statistic(session_array& Sessions, log_array& Logs);

// Writes the 28 lines of Logs to Name (the agency passes its own directory joined with
// log_filename), through a temporary file and a rename: a failed save leaves the previous file
// whole. Raises platform::Io_Error when the file cannot be written.
void Save(const log_array& Logs, const std::filesystem::path& Name);

// Reads Name back into Logs pair by pair, up to the end of the file; kinds beyond the end keep
// their values. Raises platform::Io_Error when the file cannot be read (no right, a folder, a
// device), platform::End_Error when it ends after the first line of a pair, and
// Constraint_Error on a line that is not a number or a percentage outside 0.00 .. 100.00; the
// values read before stay in Logs. Each message names the file, and the line when there is
// one: "nimb-logs.txt:4: not a percentage (0.00 .. 100.00)".
void Restore(log_array& Logs, const std::filesystem::path& Name);

}  // namespace Q::Logs
