#include "model/q-object_trees.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.hpp"

namespace Q::Object_Trees {

using Q::Classes::PROFILE_CLASS;

void Add_Object(OBJECT_TREE_RECORD& Tree, Class_Access Obj) {
  if (!Obj) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  if (!Tree.Root) {
    Obj->Data.Number = 1;
    Tree.Root = Obj;
    Tree.Current = Obj;
    Tree.Path.Append(std::move(Obj));
    return;
  }
  auto& current = Tree.Current->Data;
  Obj->Data.Number = current.Children.Length() + 1;
  current.Children.Append(std::move(Obj));
  current.Child_Count += 1;
}

bool Select_Object_Child(OBJECT_TREE_RECORD& Tree, std::int32_t N) {
  if (!Tree.Current) return false;
  const auto& children = Tree.Current->Data.Children;
  if (N < 1 || N > children.Length()) return false;
  Class_Access child = children.Element(N);
  Tree.Path.Append(Tree.Current);
  Tree.Current = std::move(child);
  return true;
}

void Parent_Object(OBJECT_TREE_RECORD& Tree) {
  if (Tree.Path.Is_Empty()) return;
  Tree.Current = Tree.Path.Last_Element();
  if (Tree.Path.Length() > 1) Tree.Path.Delete(Tree.Path.Length());
}

namespace {

bool Is_Profile(const Class_Access& Obj) {
  return Obj->Kind == Q::Class_Enum::PROFILE;
}

Class_Access Expected_Object(Q::Tree_Format::Wide_Input& File,
                             const Q::Classes::Class_Defaults& Defaults) {
  Class_Access obj = Q::Classes::Load_Class(File, Defaults).Object;
  if (!obj) throw platform::Constraint_Error("an object was expected");
  return obj;
}

// Room for the children Obj announces, taken from Budget: the children that the rest of the
// file could hold at most (each takes at least a kind line and its line end). One budget for
// the whole load, so that counts the file cannot back up (a damaged file, objects nested
// hundreds deep that each announce millions) never set aside more than the file's size.
void Make_Room(const Class_Access& Obj, std::size_t& Budget) {
  if (Obj->Data.Child_Count <= 0) return;
  const std::size_t room = std::min(static_cast<std::size_t>(Obj->Data.Child_Count), Budget);
  Budget -= room;
  Obj->Data.Children.Reserve(static_cast<std::size_t>(Obj->Data.Children.Length()) + room);
}

// The children that Current announced, each followed by its own subtree, while the file lasts.
// One frame per level on a heap stack rather than the call stack, so that a deep file can
// neither overflow it nor go past Depth_Limit.
void Load_Children(OBJECT_TREE_RECORD& Tree, Q::Tree_Format::Wide_Input& File,
                   const Q::Classes::Class_Defaults& Defaults) {
  std::vector<std::int32_t> left{Tree.Current->Data.Child_Count};  // children still to read
  std::size_t budget = File.Remaining() / 4;  // "CAR" and its line end: the shortest object
  Make_Room(Tree.Current, budget);
  while (!left.empty()) {
    if (left.back() == 0 || File.End_Of_File()) {
      left.pop_back();
      if (!left.empty()) Parent_Object(Tree);
      continue;
    }
    --left.back();
    Class_Access obj = Expected_Object(File, Defaults);
    if (Is_Profile(obj)) Tree.Profile_Count += 1;
    Tree.Current->Data.Children.Append(obj);
    if (!File.End_Of_File() && obj->Data.Child_Count != 0) {
      if (left.size() >= static_cast<std::size_t>(Depth_Limit))
        throw platform::Constraint_Error("objects nested deeper than " +
                                         std::to_string(Depth_Limit) + " levels");
      Select_Object_Child(Tree, Tree.Current->Data.Children.Length());
      left.push_back(obj->Data.Child_Count);
      Make_Room(obj, budget);
    }
  }
}

void Load(OBJECT_TREE_RECORD& Tree, Q::Tree_Format::Wide_Input& File) {
  // The same defaults for every object of the file.
  const auto defaults = Q::Classes::Class_Defaults::Now();
  if (!Tree.Root) {
    Class_Access root = Expected_Object(File, defaults);
    Tree.Root = root;
    if (Is_Profile(root)) Tree.Profile_Count += 1;
    Tree.Current = root;
    if (root->Data.Child_Count != 0 && !File.End_Of_File()) Load_Children(Tree, File, defaults);
    return;
  }
  Load_Children(Tree, File, defaults);
}

}  // namespace

void Load_Object_Tree(OBJECT_TREE_RECORD& Tree, Q::Tree_Format::Wide_Input& File) {
  try {
    Load(Tree, File);
  } catch (const platform::Constraint_Error& error) {
    // Read in the middle of a deep tree, Current is somewhere below: back to the top.
    if (Tree.Root) Tree.Current = Tree.Root;
    throw platform::Constraint_Error(File.Where() + error.what());
  } catch (const platform::Encoding_Error& error) {
    if (Tree.Root) Tree.Current = Tree.Root;
    throw platform::Encoding_Error(File.Where() + error.what());
  }
}

Search_Result Search_Objects(OBJECT_TREE_RECORD& Tree, std::wstring_view Name, std::int32_t Count) {
  if (!Tree.Current) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  const std::int32_t children = Tree.Current->Data.Children.Length();
  for (std::int32_t i = 1; i <= children; ++i) {
    const Class_Access& child = Tree.Current->Data.Children.Element(i);
    OBJECT_TREE_RECORD trial = Tree;
    if (child->Data.Name && *child->Data.Name == Name) {
      Select_Object_Child(trial, i);
      Tree = std::move(trial);
      return {Count, true};
    }
    Select_Object_Child(trial, i);
    Search_Result below = Search_Objects(trial, Name, Count + 1);
    Count = below.Count;
    if (below.Found) {
      Tree = std::move(trial);
      return {Count, true};
    }
  }
  return {Count, false};
}

namespace {

void Release_Subtree(const Class_Access& Obj) {
  for (const auto& child : Obj->Data.Children) Release_Subtree(child);
  Q::Classes::Free_Class(Obj);
}

}  // namespace

void Remove_Object(OBJECT_TREE_RECORD& Tree, std::int32_t N) {
  if (!Tree.Current) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  auto& current = Tree.Current->Data;
  if (N < 1 || N > current.Children.Length()) return;
  Release_Subtree(current.Children.Element(N));
  current.Children.Delete(N);
  current.Child_Count -= 1;
  // The later children move up one place. A hand-edited file may have numbered them
  // otherwise; a number is never lowered below 1, its least value.
  for (std::int32_t i = N; i <= current.Children.Length(); ++i) {
    auto& number = current.Children.Element(i)->Data.Number;
    if (number > 1) number -= 1;
  }
}

std::size_t Object_Tree_Lines(const Class_Access& Obj, Q::Strings::WIDE_STRING_SET& Lines,
                              std::size_t Count) {
  return Object_Tree_Lines_Recursive(Obj, 0, Lines, Count);
}

std::size_t Object_Tree_Lines_Recursive(const Class_Access& Obj, std::int32_t Depth,
                                        Q::Strings::WIDE_STRING_SET& Lines, std::size_t Count) {
  if (!Obj) return Count;
  if (Depth < 0) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  if (Depth == 0) Count = Lines.Add_Line(Q::Classes::Class_Tree_Image(Obj->Data, 1));
  if (Obj->Data.Children.Is_Empty()) return Count;
  Count = Lines.Add_Line(std::wstring(static_cast<std::size_t>(Depth) + 1, L' ') + L"| ");
  for (const auto& child : Obj->Data.Children) {
    Count = Lines.Add_Line(Q::Classes::Class_Tree_Image(child->Data, Depth + 2));
    Count = Object_Tree_Lines_Recursive(child, Depth + 3, Lines, Count);
  }
  return Count;
}

Class_Access Find_Named_Object(const Class_Access& Obj, std::wstring_view Name) {
  if (!Obj) return nullptr;
  if (Obj->Data.Name && *Obj->Data.Name == Name) return Obj;
  for (const auto& child : Obj->Data.Children)
    if (child->Data.Name && *child->Data.Name == Name) return child;
  return nullptr;
}

OBJECT_TREE_RECORD Shared_Object_Tree::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tree_;
}

void Shared_Object_Tree::Save(const std::filesystem::path& File_Name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Q::Classes::Save_Class_Tree(tree_.Root, File_Name);
}

}  // namespace Q::Object_Trees
