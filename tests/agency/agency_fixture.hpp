// Test support for the agency: captured output, a small screen that replays it, an agent that
// journals every entry it serves, and an agency with 21 such agents.
#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agency/q-agence-modes.hpp"
#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "platform/enums.hpp"
#include "platform/wide.hpp"

namespace agency_test {

// Everything the agency and its windows write, in order; any thread may add.
class Capture {
 public:
  void Add(std::string_view bytes) {
    {
      std::lock_guard lock(mutex_);
      bytes_.append(bytes);
    }
    added_.notify_all();
  }
  // Waits until the output kept (not taken) satisfies `done`, at most `timeout`; answers
  // whether it did.
  template <class Done>
    requires std::predicate<Done&, const std::string&>
  bool Wait_For(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, timeout, [&] { return done(std::as_const(bytes_)); });
  }
  // Waits until the output kept holds `text`.
  bool Wait_For(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return Wait_For(
        [&](const std::string& bytes) { return bytes.find(text) != std::string::npos; }, timeout);
  }
  std::string Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(bytes_, {});
  }
  std::string Peek() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  // The bells in the output kept.
  int Bells() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(bytes_.begin(), bytes_.end(), '\a'));
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::string bytes_;
};

// Replays UTF-8 output with ANSI cursor moves and erases onto a grid of lines.
class Screen {
 public:
  Screen(int lines, int columns);
  void Replay(std::string_view bytes);
  // Line `line` (from 1), trailing blanks removed.
  std::wstring Row(int line) const;
  // Whether any row holds `text`.
  bool Shows(std::wstring_view text) const;
  int Bells() const { return bells_; }

 private:
  void Put(wchar_t c);
  int lines_, columns_;
  int line_ = 1, column_ = 1;
  int bells_ = 0;
  std::vector<std::wstring> grid_;
};

// The lines of the events journal, shared by the recording agents of one agency.
class Journal {
 public:
  void Add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Journals "MODE:EVENT" for every entry it serves ("LOG:WAKE 120", "NONE:SUSPEND",
// "ORGANIZER:PAGE_DOWN", "DIALOG:CHAR a", "MANAGER:OWN 4", "LOG:HALT"). A character '!' makes
// its hook fail. It needs a terminal of `need` (by default any).
class Recording_Agent final : public Q::Agence::ALL_MODE {
 public:
  Recording_Agent(Q::Mode_Enum mode, Q::Agence::AGENCE_RECORD& agence, Journal& journal,
                  Q::Agence::Screen_Size need = {});
  ~Recording_Agent() override;
  Q::Agence::Screen_Size Minimum_Size() const override { return need_; }

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Q::Agence::Action_Enum action) override;
  void On_Own_Entry(int number) override;
  void On_Halt() override;

 private:
  void Note(const std::string& event);
  Journal& journal_;
  const Q::Agence::Screen_Size need_;
};

// An agency whose output and windows go to `out`, with one recording agent per mode (or the
// agents a test puts in instead), and no pause on switches.
class Agency {
 public:
  explicit Agency(int lines = 67, int columns = 240);
  ~Agency();

  // Builds the 21 recording agents and hands the table to the console.
  void Make_Recording_Agents();
  // Takes `agent` for its mode, then hands the table to the console again.
  void Put_Agent(std::unique_ptr<Q::Agence::ALL_MODE> agent);
  Q::Agence::ALL_MODE* Agent(Q::Mode_Enum mode) const;
  // Init_All_Agents then Switch_Mode (NONE), output and journal cleared afterwards.
  void Start_Up();

  Capture out;
  Journal journal;
  Q::Ansi::Windows::Ansi_Windows windows;
  Q::Agence::AGENCE_RECORD app;

 private:
  std::vector<std::unique_ptr<Q::Agence::ALL_MODE>> agents_;
  Q::Agence::Agent_Table table_{};
};

// ---- Definitions (header only: the test folder builds *_test.cpp files alone).

inline Screen::Screen(int lines, int columns)
    : lines_(lines), columns_(columns), grid_(static_cast<std::size_t>(lines),
                                             std::wstring(static_cast<std::size_t>(columns), L' ')) {}

inline void Screen::Put(wchar_t c) {
  if (line_ >= 1 && line_ <= lines_ && column_ >= 1 && column_ <= columns_)
    grid_[static_cast<std::size_t>(line_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
  ++column_;
}

inline void Screen::Replay(std::string_view bytes) {
  std::wstring text = platform::From_UTF8(bytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == 27 && i + 1 < text.size() && text[i + 1] == L'[') {
      std::size_t j = i + 2;
      std::wstring params;
      while (j < text.size() && (text[j] == L';' || (text[j] >= L'0' && text[j] <= L'9')))
        params.push_back(text[j++]);
      if (j >= text.size()) break;
      wchar_t final_byte = text[j];
      if (final_byte == L'H') {
        auto semi = params.find(L';');
        std::wstring a = semi == std::wstring::npos ? params : params.substr(0, semi);
        std::wstring b = semi == std::wstring::npos ? L"" : params.substr(semi + 1);
        line_ = a.empty() ? 1 : std::stoi(a);
        column_ = b.empty() ? 1 : std::stoi(b);
      } else if (final_byte == L'J' && params == L"2") {
        for (auto& row : grid_) row.assign(static_cast<std::size_t>(columns_), L' ');
      }
      i = j;
    } else if (c == L'\n') {
      ++line_;
      column_ = 1;
    } else if (c == L'\r') {
      column_ = 1;
    } else if (c == 7) {
      ++bells_;
    } else {
      Put(c);
    }
  }
}

inline std::wstring Screen::Row(int line) const {
  std::wstring row = grid_.at(static_cast<std::size_t>(line - 1));
  row.erase(row.find_last_not_of(L' ') + 1);
  return row;
}

inline bool Screen::Shows(std::wstring_view text) const {
  for (const auto& row : grid_)
    if (row.find(text) != std::wstring::npos) return true;
  return false;
}

inline Recording_Agent::Recording_Agent(Q::Mode_Enum mode, Q::Agence::AGENCE_RECORD& agence,
                                        Journal& journal, Q::Agence::Screen_Size need)
    : ALL_MODE(mode, agence), journal_(journal), need_(need) {
  Start();
}

inline Recording_Agent::~Recording_Agent() { End_Thread(); }

inline void Recording_Agent::Note(const std::string& event) {
  journal_.Add(platform::Image(Mode) + ":" + event);
}

inline void Recording_Agent::On_Wake(int offset, bool) { Note("WAKE " + std::to_string(offset)); }
inline void Recording_Agent::On_Suspend(bool) { Note("SUSPEND"); }
inline void Recording_Agent::On_Character(wchar_t character) {
  if (character == L'!') throw platform::Constraint_Error("refused");
  Note(std::string("CHAR ") + static_cast<char>(character));
}
inline void Recording_Agent::On_Key(Q::Agence::Action_Enum action) {
  Note(platform::Image(action));
}
inline void Recording_Agent::On_Own_Entry(int number) { Note("OWN " + std::to_string(number)); }
inline void Recording_Agent::On_Halt() { Note("HALT"); }

inline Agency::Agency(int lines, int columns)
    : windows(Q::Ansi::Windows::Configuration{lines, columns, Q::Style_Enum::COLOR_AND_COLOR,
                                              [this](std::string_view b) { out.Add(b); }}) {
  app.Term_Lines = lines;
  app.Term_Columns = columns;
  app.Output = [this](std::string_view b) { out.Add(b); };
  app.Windows = &windows;
  app.console.Set_Switch_Delay(std::chrono::nanoseconds(0));
}

inline Agency::~Agency() {
  app.console.Stop();
  agents_.clear();
}

inline void Agency::Make_Recording_Agents() {
  for (std::size_t m = 0; m < Q::Agence::Agent_Count; ++m)
    Put_Agent(std::make_unique<Recording_Agent>(static_cast<Q::Mode_Enum>(m), app, journal));
}

inline void Agency::Put_Agent(std::unique_ptr<Q::Agence::ALL_MODE> agent) {
  auto m = static_cast<std::size_t>(platform::Pos(agent->Mode));
  table_[m] = agent.get();
  agents_.push_back(std::move(agent));
  app.console.Set_Agents(table_);
}

inline Q::Agence::ALL_MODE* Agency::Agent(Q::Mode_Enum mode) const {
  return table_[static_cast<std::size_t>(platform::Pos(mode))];
}

inline void Agency::Start_Up() {
  app.console.Init_All_Agents.Call();
  app.console.Switch_Mode.Call(Q::Mode_Enum::NONE);
  app.console.Get_Mode.Call();  // waits for the wake that follows the switch
  out.Take();
  journal.Take();
}

}  // namespace agency_test
