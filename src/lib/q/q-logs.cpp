/*
 * Turns the open and close times of sessions into seconds and shares per kind, and stores them as
 * text, two lines a kind. Statistic works on the times that Open and Close stamped; Save and
 * Restore carry its results from one run to the next. The sum of the seconds is also kept in one
 * total for the whole program, behind its own mutex, so Total can be called while another thread
 * is in Statistic or Restore.
 */
#include "lib/q/q-logs.hpp"

#include <cmath>
#include <mutex>
#include <string>

#include "platform/files.hpp"
#include "platform/images.hpp"

namespace Q::Logs {

namespace {

// The unit's running total; read by the LOGS screen while other threads account.
std::mutex total_lock;
long double total = 0.0L;

void Set_Total(long double value) {
  std::lock_guard<std::mutex> guard(total_lock);
  total = value;
}

}  // namespace

platform::Time Never() {
  using namespace std::chrono_literals;
  return platform::Time::Of_Local(2399, 12, 31, platform::Duration(86399s + 990ms));
}

long double Total() {
  std::lock_guard<std::mutex> guard(total_lock);
  return total;
}

void Open(session_record& Session) { Session.Opened = platform::Time::Clock(); }

void Close(session_record& Session) { Session.Closed = platform::Time::Clock(); }

void Statistic(session_array& Sessions, log_array& Logs) {
  const platform::Time never = Never();
  for (std::size_t k = 0; k < Kinds; ++k) {
    session_record& s = Sessions.Items[k];
    // A fresh session fails this test because its Opened lies in 2399; one opened again after its
    // last close fails it too and waits for Close.
    if (s.Closed > s.Opened) {
      const platform::Duration d = s.Closed - s.Opened;
      // The duration counts nanoseconds: a session of 90 seconds counts 90000000000 and adds 90.
      Logs.Items[k].Seconds += static_cast<long double>(d.count()) / 1e9L;
      // Without this mark the next call would add the same session again.
      s.Opened = never;
    }
  }
  long double sum = 0.0L;
  for (const log_record& l : Logs.Items) sum += l.Seconds;
  Set_Total(sum);
  // Leaves before the division below, which needs a sum above zero.
  if (sum <= 0.0L) return;
  // Truncation can leave the shares short of 100.00 together: three kinds of 1800 seconds each get
  // 1800 * 10000 / 5400 = 3333, shown as 33.33, which add up to 99.99.
  for (log_record& l : Logs.Items) {
    if (l.Seconds >= 1.0L) {
      // Multiplying before dividing keeps exact shares exact (29 of 100 is 2900, not 2899).
      l.Percent = Percent_Type::From_Count(static_cast<std::int64_t>(
          std::trunc(l.Seconds * 10000.0L / sum)));
    } else {
      l.Percent = Percent_Type();
    }
  }
}

void Save(const log_array& Logs, const std::filesystem::path& Name) {
  std::string text;
  for (const log_record& l : Logs.Items) {
    text += platform::Image_Long_Double(l.Seconds);
    text += '\n';
    text += l.Percent.Image();
    text += '\n';
  }
  platform::Save_File(Name, text);
}

void Restore(log_array& Logs, const std::filesystem::path& Name) {
  // Cleared before the file is read, so a file that cannot be read leaves a total of zero.
  Set_Total(0.0L);
  const std::string text = platform::Read_File(Name);
  const std::string name = Name.filename().string();
  std::size_t pos = 0;
  std::size_t number = 0;  // of the line last read
  // The next line without its end, or nothing at the end of the file.
  auto next_line = [&](std::string& line) {
    // After a last line without an end mark, pos is one past the size, hence the >= test. A final
    // line end yields no extra empty line.
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    line.assign(text, pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    number += 1;
    return true;
  };
  auto refuse = [&](const char* what) {
    throw platform::Constraint_Error(name + ":" + std::to_string(number) + ": " + what);
  };
  long double sum = 0.0L;
  std::string line;
  for (log_record& l : Logs.Items) {
    // Ending between two pairs is accepted; ending inside one is an error.
    if (!next_line(line)) break;
    try {
      l.Seconds = platform::Real_Value(line);
    } catch (const platform::Constraint_Error&) {
      refuse("not a number of seconds ( 3.60000000000000000E+03)");
    }
    if (!next_line(line)) {
      Set_Total(sum);
      throw platform::End_Error(name + ": ends after line " + std::to_string(number) +
                                ", inside a pair (seconds, then a percentage)");
    }
    try {
      l.Percent = Percent_Type::Value(line);
    } catch (const platform::Constraint_Error&) {
      refuse("not a percentage (0.00 .. 100.00)");
    }
    // Seconds enter the total only once the percentage of their pair has been read, so after a
    // failure the total covers the complete pairs.
    sum += l.Seconds;
    Set_Total(sum);
  }
}

}  // namespace Q::Logs
