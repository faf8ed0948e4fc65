// The Tovan interface objects: a main interface holding a parameter kit and two results, and
// its two kinds, each owning one thread. The textual kind's thread only waits to be halted;
// the graphical kind's thread serves a small exchange of 8-bit texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "lib/tovan/tovan-results.hpp"
#include "lib/tovan/tovan.hpp"
#include "platform/tasking.hpp"

namespace Tovan::Interfaces {

// An interface with a kit (empty at creation), a spawn and a search result at their defaults,
// and two spare fields. Nothing of the library reads or changes them after creation.
class MAIN_INTERFACE_TYPE : public TOVAN_INTERFACE_TYPE {
 public:
  MAIN_INTERFACE_TYPE() = default;
  ~MAIN_INTERFACE_TYPE() override = default;

  Results::SPAWN_RESULT_TYPE Spawn_Result;
  Results::SEARCH_RESULT_TYPE Search_Result;
  std::shared_ptr<std::string> Extra_Text;
  std::uint64_t Extra_Word = 0;
};

class TEXTUAL_INTERFACE_TYPE;
class GRAPHICAL_INTERFACE_TYPE;

// Waits for Halt, accepts it (the caller is released at once) and ends. Any later call,
// a second Halt included, fails at once with platform::Tasking_Error.
class Textual_Thread : public platform::Task {
 public:
  platform::Entry<void()> Halt{*this};

  Textual_Thread(std::string name, TEXTUAL_INTERFACE_TYPE& owner);
  ~Textual_Thread() override;

  // The object that owns this thread; the thread itself never touches it.
  TEXTUAL_INTERFACE_TYPE& Owner() const { return owner_; }

 private:
  void Body();
  TEXTUAL_INTERFACE_TYPE& owner_;
};

// Serves, on standard output (8-bit texts written as UTF-8):
//   Receive (text): writes " OS Receive text from : " and the text without a line end, and
//     queues a copy; a full queue (Queue_Max texts) drops its oldest first.
//   Last_Text: the copy of the text last handed out by Next_Text, once; no text when none.
//   Next_Text: the oldest queued text, removed from the queue; waits while the queue is empty.
//   Halt: ends the thread after writing " OS Stopping... "; queued texts are dropped. A caller
//     still waiting (on Next_Text) or any later call fails with platform::Tasking_Error.
// Calls are served one at a time; of the calls waiting when the thread turns to them, Halt is
// served first, then Receive, Last_Text and Next_Text. A Next_Text caller waits, without
// holding up the other entries, until a text is queued.
class Graphical_Thread : public platform::Task {
 public:
  static constexpr std::size_t Queue_Max = 12;

  platform::Entry<void(std::string)> Receive{*this};
  platform::Entry<std::optional<std::string>()> Last_Text{*this};
  platform::Entry<std::optional<std::string>()> Next_Text{*this};
  platform::Entry<void()> Halt{*this};

  Graphical_Thread(std::string name, GRAPHICAL_INTERFACE_TYPE& owner);
  ~Graphical_Thread() override;

  GRAPHICAL_INTERFACE_TYPE& Owner() const { return owner_; }

 private:
  void Body();
  GRAPHICAL_INTERFACE_TYPE& owner_;
  // Owned by the thread alone.
  std::deque<std::string> queue_;
  std::optional<std::string> last_;
};

// An interface whose thread is named `name` + ".textual_thread"; the thread runs from
// creation. Destroying the object stops a thread that was never halted.
class TEXTUAL_INTERFACE_TYPE : public MAIN_INTERFACE_TYPE {
 public:
  explicit TEXTUAL_INTERFACE_TYPE(const std::string& name);
  ~TEXTUAL_INTERFACE_TYPE() override = default;

  Textual_Thread textual_thread;
};

// An interface whose thread is named `name` + ".graphical_thread"; the thread writes
// " OS Starting... " and two line ends when it starts.
class GRAPHICAL_INTERFACE_TYPE : public MAIN_INTERFACE_TYPE {
 public:
  explicit GRAPHICAL_INTERFACE_TYPE(const std::string& name);
  ~GRAPHICAL_INTERFACE_TYPE() override = default;

  Graphical_Thread graphical_thread;
};

// A textual interface named "main_interface" with its thread started. The caller keeps the
// reference for as long as the thread may be called (in the system, to the program's end).
std::shared_ptr<MAIN_INTERFACE_TYPE> New_Main_Interface();

// Writes to standard output, as UTF-8, one line per parameter given in Interface's kit, from
// CONFIG_FILENAME to INPUT_TEXT: "<IMAGE> setted with parameter : <value> ; " for one with a
// value part, "<IMAGE> setted without parameter." otherwise. Raises Constraint_Error at the
// first empty slot, or at a given parameter with a value part and no value; lines written
// before stay written.
void Print_Parameters(const TOVAN_INTERFACE_TYPE& Interface);

}  // namespace Tovan::Interfaces
