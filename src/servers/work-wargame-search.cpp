/*
 * Searches from a start object to a goal through successive object sets, one node per step, on a
 * thread that goes on answering calls between steps. Start_Search fills open_ through Begin, Body
 * calls Expand once a step, and Get_Path hands out the elements gathered in closed_. Objects are
 * matched by value through Node_Value_Equal, not by identity. Find_Optimal_Path stands apart: it
 * uses the same matching but neither the thread nor its lists.
 */
#include "servers/work-wargame-search.hpp"

#include "model/work-sets.hpp"
#include "platform/errors.hpp"
#include "platform/terminal.hpp"

namespace Work::Wargame::Search {

using namespace Work::Classes;

namespace {

template <class Type>
const Type& As(const OBJECT_CLASS& object) {
  // The cast fails when Kind disagrees with the object's real type; throwing keeps the comparison
  // from reading fields that are not there.
  const auto* typed = dynamic_cast<const Type*>(&object);
  if (!typed) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return *typed;
}

bool Any_Equal_Cheaper(const NODE_LISTS& nodes, const OBJECT_CLASS& object, float total) {
  // Strictly below: an equal object at the same total does not count.
  for (const auto& node : nodes)
    if (Node_Value_Equal(*node.Element, object) && node.Cost + node.Heuristic < total) return true;
  return false;
}

}  // namespace

bool Node_Value_Equal(const OBJECT_CLASS& A, const OBJECT_CLASS& B) {
  if (A.Kind != B.Kind) return false;
  switch (A.Kind) {
    // No value is compared for these kinds: any two notes are equal, so a NOTE goal is met by the
    // first NOTE successor.
    case Object_Kind::NOTE:
    case Object_Kind::CONTACT:
    case Object_Kind::HOUSE:
    case Object_Kind::EVENT:
    case Object_Kind::MACHINE:
    case Object_Kind::COMPONENT:
      return true;
    case Object_Kind::PROFILE: {
      const auto &a = As<PROFILE_OBJ>(A).Data, &b = As<PROFILE_OBJ>(B).Data;
      return a.Text == b.Text && a.Date == b.Date;
    }
    case Object_Kind::CAR:
      return As<CAR_OBJ>(A).Data.Text == As<CAR_OBJ>(B).Data.Text;
    case Object_Kind::ACTIVITY:
      return As<ACTIVITY_OBJ>(A).Data.Text == As<ACTIVITY_OBJ>(B).Data.Text;
    case Object_Kind::JOB:
      return As<JOB_OBJ>(A).Data.Text == As<JOB_OBJ>(B).Data.Text;
    case Object_Kind::CONTENT:
      return As<CONTENT_OBJ>(A).Data.Price == As<CONTENT_OBJ>(B).Data.Price;
    case Object_Kind::PLANNING: {
      const auto &a = As<PLANNING_OBJ>(A).Data, &b = As<PLANNING_OBJ>(B).Data;
      return a.Start == b.Start && a.Stop == b.Stop;
    }
    case Object_Kind::UNIVERSE: {
      const auto &a = As<UNIVERSE_OBJ>(A).Data, &b = As<UNIVERSE_OBJ>(B).Data;
      return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
    }
    case Object_Kind::COMPTA_LINE:
      return As<COMPTA_LINE_OBJ>(A).Data.Amount == As<COMPTA_LINE_OBJ>(B).Data.Amount;
    case Object_Kind::ACCOUNT:
      return As<ACCOUNT_OBJ>(A).Data.Amount == As<ACCOUNT_OBJ>(B).Data.Amount;
    case Object_Kind::ACCOUNT_LINE:
      return As<ACCOUNT_LINE_OBJ>(A).Data.Amount == As<ACCOUNT_LINE_OBJ>(B).Data.Amount;
  }
  return false;
}

void Nodes_To_Elements(ELEMENT_LISTS& Path, const NODE_LISTS& Nodes) {
  // Appends, so whatever Path already holds stays in front.
  for (const auto& node : Nodes) Path.push_back(node.Element);
}

// Looks only at the direct successors of From. The first one equal in value to To is appended, the
// successor itself rather than To; when none matches, Path is left as it was.
void Find_Optimal_Path(const Object_Access& From, const Object_Access& To, ELEMENT_LISTS& Path) {
  if (!From || !To) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  for (const auto& successor : Work::Sets::Default_Object_Set(From)) {
    if (Node_Value_Equal(*successor, *To)) {
      Path.push_back(successor);
      return;
    }
  }
}

Astar_Task::Astar_Task(std::function<void(std::string_view)> output, platform::Duration step)
    : Task("astar_task"), output_(std::move(output)), step_(step) {
  // Comes last because Body may run at once and uses output_ and step_.
  Start([this] { Body(); });
}

Astar_Task::~Astar_Task() { Stop(); }

void Astar_Task::Write(std::string_view text) const {
  if (output_)
    output_(text);
  else
    platform::Write_Output(text);
}

void Astar_Task::Begin(const ELEMENT_LISTS& request) {
  // Thrown before goal_ or the lists change, so a refused request leaves a running search intact.
  if (request.empty()) throw platform::Constraint_Error(Empty_Request_Message);
  // The last element is the goal and the first the start; those between are not read. A single
  // element is both, and the search must still reach a successor equal to it.
  goal_ = request.back();
  open_.clear();
  closed_.clear();
  open_.push_back(NODE_RECORD{request.front(), 0.0f, 0.0f});
}

// Takes one node from open_, which must not be empty. True ends the search, either because a
// successor equals the goal or because nothing is left to expand.
bool Astar_Task::Expand() {
  // list::sort is a stable merge sort: equal keys keep their order.
  open_.sort([](const NODE_RECORD& a, const NODE_RECORD& b) {
    // The smallest difference comes first: the start has 0 - 0 = 0 and a successor 0 - (-0.2) =
    // 0.2 at every depth, so among successors the oldest is taken first.
    return a.Heuristic - a.Cost < b.Heuristic - b.Cost;
  });
  NODE_RECORD q = open_.front();
  open_.pop_front();
  q.Cost = -0.1f;
  q.Heuristic = 1.0f;
  for (const auto& successor : Work::Sets::Default_Object_Set(q.Element)) {
    const float cost = q.Cost - 0.1f;
    if (Node_Value_Equal(*successor, *goal_)) {
      closed_.push_back(NODE_RECORD{successor, cost, 0.0f});
      return true;
    }
    const float total = cost + 0.0f;
    if (!open_.empty() && Any_Equal_Cheaper(open_, *successor, total)) continue;
    closed_.push_back(q);
    if (Any_Equal_Cheaper(closed_, *successor, total)) continue;
    open_.push_back(NODE_RECORD{successor, cost, 0.0f});
  }
  return open_.empty();
}

void Astar_Task::Body() {
  bool halted = false;
  bool idle = true;
  while (!halted) {
    // Idle: wait for a request, a path or the halt.
    bool started = false;
    try {
      auto selected =
          platform::Select(*this)
              .Accept(Start_Search,
                      [&](const ELEMENT_LISTS& request) {
                        Begin(request);
                        // Set after Begin, so a refused request leaves it false and the loop
                        // returns to waiting.
                        started = true;
                      })
              .When(idle)
              .Accept(Get_Path,
                      [&](ELEMENT_LISTS* path) {
                        if (path) Nodes_To_Elements(*path, closed_);
                        // True means that no search is running. closed_ is kept until the next
                        // accepted request, so a finished path can be fetched more than once;
                        // before the first search it is empty.
                        return true;
                      })
              .Accept(Halt, [&] { halted = true; })
              .Or_Terminate()
              .Run();
      // Termination leaves here without the closing line that a halt writes.
      if (selected == platform::Selected::TERMINATE) return;
    } catch (const platform::Error&) {
      // A refused request reached its caller; the thread stays idle.
    }
    if (halted || !started) continue;
    idle = false;

    // The first step period of a search hears only the halt.
    platform::Select(*this).Accept(Halt, [&] { halted = true; }).Or_Delay(step_).Run();

    while (!halted && !idle) {
      // Expand reads the front of open_, so an empty list has to end the search before it.
      if (open_.empty()) {
        idle = true;
        break;
      }
      try {
        // Waits for one call or for step_ to pass, then expands one node unless halted, so a
        // Get_Path call also moves the search on. A new request replaces the running one and skips
        // the halt-only first period.
        platform::Select(*this)
            .Accept(Start_Search, [&](const ELEMENT_LISTS& request) { Begin(request); })
            .Accept(Get_Path,
                    [&](ELEMENT_LISTS* path) {
                      if (path) Nodes_To_Elements(*path, closed_);
                      // False means that the search was still running, so the path handed out is
                      // what has been gathered so far.
                      return false;
                    })
            .Accept(Halt,
                    [&] {
                      Write("Astar task  : exit process\n");
                      halted = true;
                    })
            .Or_Delay(step_)
            .Run();
      } catch (const platform::Error&) {
        // A refused request: the search goes on as it was.
      }
      if (halted) break;
      if (Expand()) idle = true;
    }
  }
  Write("\nAstar task halted.\n");
}

}  // namespace Work::Wargame::Search
