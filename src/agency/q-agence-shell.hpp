// The command shell, the agent of mode NONE: a one-line prompt on the plain terminal. A typed
// line runs as an internal command (ALIAS, UNALIAS, CD, SET, UNSET, PUT, PUT_LINE), as a change
// of the shared total (a line starting with "+" or "-"), or as an outside program through
// "/usr/bin/sh -c", whose output goes straight to the terminal. No windows: plain lines.
//
// Beside its own thread the agent owns two: `screen`, which redraws the prompt line (status
// prompt, then the line being typed) on request, and `deamon`, which requests a redraw every
// tick while it is started. The prompt carries the CPU usage of `cpu_process` and the shared
// total.
//
// Locks: Line_Lock guards the typed line, the history and the prompt on the screen; the agent
// holds it while it edits the line and for the whole run of a line, `screen` while it draws.
// Directory_Lock guards the working directory: CD holds it, and `screen` while it measures,
// before it takes Line_Lock (never both). Order: Line_Lock before Directory_Lock. No thread
// calls `screen` or `deamon` while it holds Line_Lock: a line stops the tick before it takes
// the lock and starts it again once the lock is released, and redraws are asked for only after
// the lock is released. So `screen` may wait for the lock while requests queue on it, and the
// tick and a running line never hang on each other.
#pragma once

#include "lib/q/q.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agency/q-agence-cpu.hpp"
#include "agency/q-agence-modes.hpp"
#include "lib/q/q-attributes.hpp"
#include "lib/q/q-shared.hpp"
#include "lib/q/q-strings.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Shell {

inline constexpr std::size_t History_Size = 1024;
inline constexpr std::size_t Table_Size = 2048;

// The status prompt: terminal kind, ":", the 6-character usage, ": ", the UTC time of day
// (HH:MM:SS), ":", the image of the total, "$ ".
std::string Status_Prompt(Q::Term_Enum term, std::string_view usage, platform::Time now,
                          const Q::Shared::Total_Sum_Type& total);


class NONE_RECORD final : public ALL_MODE {
 public:
  // Starts the agent's thread and its `screen` and `deamon`. `cpu` and `agence` must outlive
  // the record. `data_folder` is the agency's directory (where the shared total lives), fixed
  // whatever CD does. `tick` is the period of the prompt's redraws (1 s; tests shorten it).
  NONE_RECORD(AGENCE_RECORD& agence, Cpu::Cpu_Task& cpu, std::filesystem::path data_folder,
              platform::Duration tick = std::chrono::seconds(1));
  ~NONE_RECORD() override;

  // Snapshots for tests and traces, taken under Line_Lock (they wait while a line runs).
  std::wstring Typed_Line() const;
  std::vector<std::wstring> History_Lines() const;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Character(wchar_t character) override;
  void On_Key(Action_Enum action) override;
  void On_Own_Entry(int number) override;
  void On_Halt() override;
  void After_Rendezvous() override;

 private:
  class Screen_Task;
  class Deamon_Task;

  using Hold = platform::Hold;

  void Complete();
  void Run_Line();
  void Change_Total();
  // True when a program was started. It owns the terminal while it runs, and a shut-down
  // asked meanwhile ends it (platform::On_Shutdown) rather than waiting for it.
  bool Run_Program();
  void Expand_Alias();
  void Step_Back();
  void Step_Forward();
  void Request_Redraw();

  // The usage to show, measured by `screen` under Directory_Lock alone.
  std::string Measure_Usage();
  // The prompt line with `usage`, drawn by `screen` under Line_Lock.
  void Draw_Prompt(const std::string& usage);

  Cpu::Cpu_Task& cpu_;
  mutable platform::Binary_Semaphore line_lock_{1};
  platform::Binary_Semaphore directory_lock_{1};

  // Guarded by line_lock_ (written by the agent's thread only).
  std::wstring typed_;
  Q::Strings::WIDE_STRING_SET history_{History_Size};
  std::size_t back_ = 0;
  std::size_t erase_width_ = 0;
  std::size_t total_width_ = 0;  // written by `screen`
  Q::Shared::SHARED_TOTAL total_;

  // The agent's thread only.
  Q::Attributes::ATTRIBUT_SET variables_{Table_Size};
  Q::Attributes::ATTRIBUT_SET aliases_{Table_Size};
  std::string previous_directory_;
  int last_status_ = 0;
  bool redraw_after_ = false;  // request a redraw once the caller is released

  // Declared last: they use the members above; `deamon` calls `screen`, so it ends first.
  std::unique_ptr<Screen_Task> screen_;
  std::unique_ptr<Deamon_Task> deamon_;
};

}  // namespace Q::Agence::Shell
