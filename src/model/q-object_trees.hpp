// An organizer's tree of class objects with the place the user is in it: insertion under the
// current object, descent to a child by number, the way back up, a search by name, removal of
// a child with its subtree, the text rendering of a subtree and the rebuilding from a tree
// file.
//
// The functions on OBJECT_TREE_RECORD take no lock. The organizer tree is used by several
// threads (the agents that show it, the server sessions that walk it): it lives in a
// Shared_Object_Tree, whose one mutex is held while it is changed, walked or saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "lib/q/q-strings.hpp"
#include "model/q-classes.hpp"
#include "model/q-tree_format.hpp"

namespace Q::Object_Trees {

using Q::Classes::ABSTRACT_VECTORS;
using Q::Classes::Class_Access;

// Root and Current are both null while the tree is empty; Current is Root or below it. Path
// holds the objects above Current, Root first (empty only right after a rebuild). The tree
// owns its objects; Path and Current only refer to them.
struct OBJECT_TREE_RECORD {
  Class_Access Root;
  ABSTRACT_VECTORS Path;
  Class_Access Current;
  std::int32_t Profile_Count = 0;  // PROFILE objects counted in by Load_Object_Tree
};

// An empty tree takes Obj as Root and Current, numbered 1, with Path (Obj). Otherwise Obj
// becomes the last child of Current, numbered by its place, and Current's Child_Count grows;
// Current does not move. platform::Constraint_Error for no object.
void Add_Object(OBJECT_TREE_RECORD& Tree, Class_Access Obj);

// Moves down to child N of Current (Current joins Path). False, nothing changed, on an empty
// tree, a childless Current or an N outside its children.
bool Select_Object_Child(OBJECT_TREE_RECORD& Tree, std::int32_t N);

// Current := the last of Path, which shrinks unless only Root is left in it. Nothing on an
// empty Path.
void Parent_Object(OBJECT_TREE_RECORD& Tree);

// Objects nested deeper than this below the root are refused by Load_Object_Tree: every walk
// of a tree (saving, printing, searching, releasing) goes down it level by level.
inline constexpr std::int32_t Depth_Limit = 1000;

// Rebuilds the tree from a file of one tree in pre-order (into an empty tree), or reads the
// children that Current announced (into a tree that has a Root). Children are read while the
// file lasts: a file cut short loads the objects it holds, and an announced count is never
// taken as a promise (room is set aside for it only as far as the rest of the file could hold
// such children, over the whole load). Objects keep their numbers and child counts
// as read; Current ends at Root. platform::Constraint_Error where an object is expected and
// none comes (an empty file, a NONE line or two bad kind lines where a child should start), on
// a malformed object, or for objects nested deeper than Depth_Limit; platform::Encoding_Error
// for a line that is not UTF-8. The message begins with File.Where() (the file's name and the
// line where reading stopped). What was read stays linked in the tree.
void Load_Object_Tree(OBJECT_TREE_RECORD& Tree, Q::Tree_Format::Wide_Input& File);

struct Search_Result {
  std::int32_t Count = 0;
  bool Found = false;
};

// Depth-first search, in pre-order, of the objects below Current whose name is exactly Name.
// On a hit Current is the object found and Path has gained the objects on the way down; Count
// grows by one for every object that did not match. Without a hit the tree is unchanged.
// platform::Constraint_Error on an empty tree.
Search_Result Search_Objects(OBJECT_TREE_RECORD& Tree, std::wstring_view Name, std::int32_t Count);

// Takes child N of Current out of the tree: its subtree's texts are released (Free_Class,
// children first), the later children move up and their numbers drop by one (never below 1),
// and Current's Child_Count drops by one. Handles kept elsewhere stay valid. Nothing on a
// childless Current or an N outside its children; platform::Constraint_Error on an empty tree.
void Remove_Object(OBJECT_TREE_RECORD& Tree, std::int32_t N);

// Adds the lines of the subtree of Obj to Lines and returns the set's new count (Count when
// nothing is added): Obj's tree image indented 1, then for each object that has children a
// marker line (its depth + 1 blanks and "| ") followed by each child's tree image and subtree.
// Nothing for no object. platform::Constraint_Error for an object without a name.
std::size_t Object_Tree_Lines(const Class_Access& Obj, Q::Strings::WIDE_STRING_SET& Lines,
                              std::size_t Count);
std::size_t Object_Tree_Lines_Recursive(const Class_Access& Obj, std::int32_t Depth,
                                        Q::Strings::WIDE_STRING_SET& Lines, std::size_t Count);

// Obj itself when its name is Name, else its first child so named (children without a name
// are passed over), else null. Grandchildren are not looked at.
Class_Access Find_Named_Object(const Class_Access& Obj, std::wstring_view Name);

// An OBJECT_TREE_RECORD behind one mutex. Every change, walk and save of the tree goes through
// it; objects taken out of the tree stay alive while someone holds their handle.
class Shared_Object_Tree {
 public:
  Shared_Object_Tree() = default;
  Shared_Object_Tree(const Shared_Object_Tree&) = delete;
  Shared_Object_Tree& operator=(const Shared_Object_Tree&) = delete;

  // Runs Action(tree) under the lock and returns its result, for the operations above and any
  // walk of the objects. Action must not keep references into the record past its return, nor
  // call back into this tree.
  template <class F>
  decltype(auto) With_Lock(F&& Action) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Action(tree_);
  }
  template <class F>
  decltype(auto) With_Lock(F&& Action) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Action(static_cast<const OBJECT_TREE_RECORD&>(tree_));
  }

  // A copy of the record: the handles of Root, Path and Current, taken under the lock.
  OBJECT_TREE_RECORD Snapshot() const;

  // Save_Class_Tree of Root into File_Name, under the lock (no other thread changes the tree
  // while it is written). Raises what Save_Class_Tree raises.
  void Save(const std::filesystem::path& File_Name) const;

 private:
  mutable std::mutex mutex_;
  OBJECT_TREE_RECORD tree_;
};

}  // namespace Q::Object_Trees
