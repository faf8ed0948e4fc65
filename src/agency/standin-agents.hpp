// TEMPORARY stand-in for the agents whose own code has not landed yet. It serves the entry
// layout of its mode, wakes by drawing a framed window titled with the mode's name, suspends
// and halts; keys are accepted and change nothing. Remove each mode from this list when its
// real agent lands:
//   none left.
#pragma once

#include <memory>

#include "agency/q-agence-modes.hpp"

namespace Q::Agence::Standin {

class Standin_Agent final : public ALL_MODE {
 public:
  // Any agent mode (NONE .. PROCESS). Starts the thread; `agence` must outlive the record.
  Standin_Agent(Q::Mode_Enum mode, AGENCE_RECORD& agence);
  ~Standin_Agent() override;

 protected:
  void On_Wake(int offset, bool was_suspended) override;
};

std::unique_ptr<ALL_MODE> Make_Standin(Q::Mode_Enum mode, AGENCE_RECORD& agence);

}  // namespace Q::Agence::Standin
