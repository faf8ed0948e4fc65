/*
 * Two agents share one wake handler and differ only in mode and name line; the handler writes
 * through the agency record.
 */
#include "agency/q-agence-computer.hpp"

#include <cstdlib>

#include "agency/q-agence.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Computer {

Greeting_Agent::Greeting_Agent(Q::Mode_Enum mode, AGENCE_RECORD& agence, std::wstring name_line)
    : ALL_MODE(mode, agence), name_line_(std::move(name_line)) {}

Greeting_Agent::~Greeting_Agent() { End_Thread(); }

void Greeting_Agent::On_Wake(int, bool was_suspended) {
  Agence->Put_Line(platform::To_UTF8(name_line_));
  if (was_suspended) Agence->Put_Line(Greeting_Line());
}

bool Greeting_Agent::Own_Entry_Open(int, bool) const { return false; }

COMPUTER_RECORD::COMPUTER_RECORD(AGENCE_RECORD& agence)
    : Greeting_Agent(Q::Mode_Enum::AGENT, agence, L"Computer") {
  // Started here, not in the base, so that the thread finds the object fully built.
  Start();
}

// Ends the thread before the derived part goes; the base destructor then calls End_Thread again.
COMPUTER_RECORD::~COMPUTER_RECORD() { End_Thread(); }

WORLD_RECORD::WORLD_RECORD(AGENCE_RECORD& agence)
    : Greeting_Agent(Q::Mode_Enum::PROCESS, agence, L"World") {
  Start();
}

WORLD_RECORD::~WORLD_RECORD() { End_Thread(); }

std::string Greeting_Line() {
  const char* user = std::getenv("USER");
  // Building a std::string from a null pointer is undefined, hence the test.
  return std::string("Greetings ") + (user != nullptr ? user : "") + "!";
}

}  // namespace Q::Agence::Computer
