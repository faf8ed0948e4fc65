// The COMPUTER (mode AGENT) and WORLD (mode PROCESS) agents: twins that hold no data and draw
// no window. A wake writes the agent's name line; a wake out of the Suspended state also
// writes "Greetings " and the user's name. Keys change nothing.
#pragma once

#include <string>

#include "agency/q-agence-modes.hpp"

namespace Q::Agence::Computer {

class Greeting_Agent : public ALL_MODE {
 public:
  // `mode` is AGENT or PROCESS; `name_line` is written at every wake. The most-derived class
  // starts the thread.
  Greeting_Agent(Q::Mode_Enum mode, AGENCE_RECORD& agence, std::wstring name_line);
  ~Greeting_Agent() override;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
  // The entries that the layout leaves to the agent are never accepted.
  bool Own_Entry_Open(int number, bool suspended) const override;

 private:
  const std::wstring name_line_;
};

// "Computer".
class COMPUTER_RECORD final : public Greeting_Agent {
 public:
  // Starts the thread; `agence` must outlive the record.
  explicit COMPUTER_RECORD(AGENCE_RECORD& agence);
  ~COMPUTER_RECORD() override;
};

// "World".
class WORLD_RECORD final : public Greeting_Agent {
 public:
  // Starts the thread; `agence` must outlive the record.
  explicit WORLD_RECORD(AGENCE_RECORD& agence);
  ~WORLD_RECORD() override;
};

// "Greetings " & USER & "!" (nothing between the blank and "!" when USER is unset).
std::string Greeting_Line();

}  // namespace Q::Agence::Computer
