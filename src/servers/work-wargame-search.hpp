// The optimal-path search over work objects: a node is a work object with two costs, the
// successors of an object are its default object set, and two objects are the same node when
// Node_Value_Equal holds. Two front ends: Find_Optimal_Path, a one-pass call made in the
// caller's thread, and the thread "astar_task", which runs the full open/closed-list search one
// expansion every step period and hands out the path found.
//
// Nodes and lists hold shared handles: an object lives while a list, a path or a caller holds
// it, so nothing made for a search outlives its last holder.
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <string_view>

#include "model/work-classes.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Work::Wargame::Search {

using Work::Classes::Object_Access;
using Work::Classes::OBJECT_CLASS;

struct NODE_RECORD {
  Object_Access Element;
  float Cost = 0.0f;
  float Heuristic = 0.0f;

  const Object_Access& Read_Element() const { return Element; }
  void Replace_Element(Object_Access New_Element) { Element = std::move(New_Element); }
};

// Open and closed lists of a search, and the request and path lists (first element the start,
// last the goal, for a request).
using NODE_LISTS = std::list<NODE_RECORD>;
using ELEMENT_LISTS = std::list<Object_Access>;

// False when the kinds differ; else by kind: NOTE, CONTACT, HOUSE, EVENT, MACHINE, COMPONENT
// always; PROFILE the same text handle and date; CAR, ACTIVITY, JOB the same text handle;
// CONTENT the same Price (the text is not compared); PLANNING the same Start and Stop;
// UNIVERSE the same X, Y and Z (not the date); COMPTA_LINE, ACCOUNT, ACCOUNT_LINE the same
// Amount. Floats by ==, so a NaN equals nothing.
bool Node_Value_Equal(const OBJECT_CLASS& A, const OBJECT_CLASS& B);

// Appends the Element of every node of Nodes to the end of Path, first node first.
void Nodes_To_Elements(ELEMENT_LISTS& Path, const NODE_LISTS& Nodes);

// One pass over From's successors (its default object set, in position order): the first that
// is Node_Value_Equal to To is appended to Path; none leaves Path as it was. It goes no deeper.
// platform::Constraint_Error for a null From or To.
void Find_Optimal_Path(const Object_Access& From, const Object_Access& To, ELEMENT_LISTS& Path);

// The message of a request without elements.
inline constexpr const char* Empty_Request_Message =
    "Main_Agence.Optimal_Path.Element_Lists.Last_Element: list is empty";

// The thread "astar_task".
class Astar_Task : public platform::Task {
 public:
  // The request's first element is the start and its last the goal: both node lists are
  // emptied, the open list gets the start node (cost 0, heuristic 0) and the search runs, one
  // expansion every step period (the first after a whole period, during which only Halt is
  // heard). During a search a new request restarts it and the next expansion comes at once.
  // An empty request raises platform::Constraint_Error (Empty_Request_Message) to the caller;
  // the thread stays as it was.
  platform::Entry<void(ELEMENT_LISTS)> Start_Search{*this};
  // Appends the Element of every closed node to *Path; answers true when the thread is idle,
  // false in the middle of a search. While idle Path gets the last search's closed nodes.
  platform::Entry<bool(ELEMENT_LISTS*)> Get_Path{*this};
  // Ends the thread: during a search step it first writes "Astar task  : exit process"; then
  // always an empty line and "Astar task halted.". Later calls raise platform::Tasking_Error.
  platform::Entry<void()> Halt{*this};

  // Starts the thread. `output` receives the lines (empty: standard output under the output
  // lock). Destroying the task stops the thread without any line, halted or not.
  explicit Astar_Task(std::function<void(std::string_view)> output = {},
                      platform::Duration step = std::chrono::milliseconds(50));
  ~Astar_Task() override;

 private:
  void Body();
  void Begin(const ELEMENT_LISTS& request);
  // One expansion; true when the search is over (found, or the open list ran empty).
  bool Expand();
  void Write(std::string_view text) const;

  const std::function<void(std::string_view)> output_;
  const platform::Duration step_;
  // The thread's own.
  NODE_LISTS open_;
  NODE_LISTS closed_;
  Object_Access goal_;
};

}  // namespace Work::Wargame::Search
