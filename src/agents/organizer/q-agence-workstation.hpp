// The WORKSTATION agent, mode TERMINATOR: a self-running simulation over work objects. Its
// sub-threads `plan_process`, `station_process`, `work_process` and `selector` (made in that
// order) draw objects from the data sets of the agency's folder and random calendar words,
// search paths between them, keep a small work set and show it with a bell when an event falls
// in its planning period. The agent refreshes the work and station windows every half second
// while it is current, pauses and resumes the selector and the station with itself, and halts
// its threads and the path search "astar_task" when it is halted.
//
// Below 42 lines or 239 columns the agent shows its title, its greeting and one line saying the
// screen is too small; the sub-threads draw nothing; wake, suspend and halt work as usual.
#pragma once

#include <filesystem>
#include <memory>

#include "agency/q-agence-composition.hpp"
#include "agency/q-agence-modes.hpp"
#include "agency/q-agence-plan.hpp"
#include "agents/organizer/q-agence-workstation-tasks.hpp"
#include "servers/work-wargame-search.hpp"

namespace Q::Agence::Workstation {

// The periods of the agent's threads; tests shorten them.
struct Settings {
  platform::Duration Refresh_Period = std::chrono::milliseconds(500);
  platform::Duration Selector_Period = std::chrono::milliseconds(250);
  platform::Duration Station_Period = std::chrono::milliseconds(250);
};

class WORKSTATION_RECORD final : public ALL_MODE {
 public:
  // Its windows need 42 x 239, but a smaller terminal gets the agent's own notice
  // (Helpers::Show_Too_Small with Min_Lines x Min_Columns), which stands for its title and
  // greeting too, and no window: the console leaves that to it.
  Q::Agence::Screen_Size Minimum_Size() const override { return {}; }
  // `app` must outlive the record; so must `composition` (its Draw_Lock and Selector_Words)
  // and `astar` when given. Null composition: the agent makes one of its own. Null astar: the
  // halt has no search to end. The data sets are read under `folder`.
  WORKSTATION_RECORD(AGENCE_RECORD& app, const Composition::COMPOSITION* composition,
                     Work::Wargame::Search::Astar_Task* astar, std::filesystem::path folder,
                     Settings settings = {});
  ~WORKSTATION_RECORD() override;

 protected:
  void Body() override;
  void On_Wake(int offset, bool was_suspended) override;
  void On_Suspend(bool was_suspended) override;
  void On_Halt() override;
  bool Own_Entry_Open(int number, bool suspended) const override;
  std::optional<platform::Duration> Running_Delay() const override;
  void On_Delay() override;

 private:
  void Start_Up();
  void Refresh();
  void Show_Title(bool with_greeting);
  template <class Call>
  void Halt_Step(Call&& call, const char* line);

  const std::filesystem::path folder_;
  const Settings settings_;
  Work::Wargame::Search::Astar_Task* const astar_;
  std::unique_ptr<Composition::COMPOSITION> own_composition_;
  const Composition::COMPOSITION& composition_;
  Shared_Screen screen_;
  bool suspended_ = false;  // the agent thread's own
  // Made in this order, ended in the reverse order (after the agent thread) unless halted.
  std::unique_ptr<Plan::Plan_Task> plan_;
  std::unique_ptr<Station_Task> station_;
  std::unique_ptr<Work_Task> work_;
  std::unique_ptr<Selector_Task> selector_;
};

}  // namespace Q::Agence::Workstation
