/*
 * Moves a cursor through a tree of elements and edits the tree at that cursor. Root, Path and
 * Current are the shared state: a step down puts the element being left on Path, and a step up
 * takes Path's last entry back. This needs a Path that starts with Root, which adding the first
 * element, returning to the root and loading a first tree each set up. Loading builds its elements
 * in local variables and touches the navigator only once the whole read has succeeded. Child
 * positions count from 1.
 */
#include "model/q-engine-navigator.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/time.hpp"

namespace Q::Engine {

namespace TF = Q::Tree_Format;

void Add_Element(Element_Navigator& Navigator, Element_Access E) {
  if (!E) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  if (!Navigator.Root) {
    E->Data.Number = 1;
    Navigator.Root = E;
    Navigator.Current = E;
    Navigator.Path.Append(std::move(E));
    return;
  }
  if (!Navigator.Current) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  auto& current = Navigator.Current->Data;
  // The number is taken before the append: with two children held, the new one becomes number 3.
  E->Data.Number = current.Children.Length() + 1;
  current.Children.Append(std::move(E));
  current.Child_Count += 1;
}

bool Select_Child(Element_Navigator& Navigator, std::int32_t N) {
  if (!Navigator.Current || Navigator.Current->Data.Children.Is_Empty()) return false;
  if (Navigator.Current->Data.Child_Count < N) return false;
  Navigator.Path.Append(Navigator.Current);
  // The child is checked through a local copy, so a null entry raises the error before Current is
  // overwritten.
  Element_Access child = Navigator.Current->Data.Children.Element(N);
  if (!child) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Navigator.Current = std::move(child);
  return true;
}

void Select_Parent(Element_Navigator& Navigator) {
  const std::int32_t length = Navigator.Path.Length();
  if (length == 0) return;
  // After one step down from the root Path is (Root, Root): this call makes Root current and
  // leaves (Root). Another call finds length 1, picks Root again and deletes nothing, so Path
  // keeps its first entry for later steps.
  Navigator.Current = Navigator.Path.Element(length);
  if (length > 1) Navigator.Path.Delete(length);
}

// Without a tree there is nothing to select: an empty entry on Path would later become Current.
void Select_Root(Element_Navigator& Navigator) {
  if (!Navigator.Root) return;
  Navigator.Current = Navigator.Root;
  Navigator.Path.Clear();
  Navigator.Path.Append(Navigator.Root);
}

bool Search_Element(Element_Navigator& Navigator, std::wstring_view Name) {
  if (!Navigator.Current) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // The walk keeps one frame per element whose children are being looked at: on a match those
  // elements, outermost first, are the entries Path gains.
  struct Frame {
    Element_Access Item;
    std::int32_t Next = 1;
  };
  // The walk starts with the children of Current; the name of Current itself is not compared.
  std::vector<Frame> stack{{Navigator.Current}};
  while (!stack.empty()) {
    // This reference is good only until the stack changes, so nothing may use top after the push
    // at the end of the loop body.
    Frame& top = stack.back();
    const Element_Data& data = top.Item->Data;
    if (top.Next > data.Children.Length()) {
      stack.pop_back();
      continue;
    }
    const std::int32_t i = top.Next++;
    Element_Access child = data.Children.Element(i);
    // The check stands before the test against Child_Count, so a null or unnamed child past the
    // announced count raises the error too.
    if (!child || !child->Data.Name) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    // The step down is the navigator's own: a child past the announced count is not entered.
    if (i > data.Child_Count) continue;
    if (*child->Data.Name == Name) {
      // For a grandchild the stack holds Current and the child between them. Both join Path, just
      // as two Select_Child calls would have left it, so Select_Parent works the same afterwards.
      for (const auto& frame : stack) Navigator.Path.Append(frame.Item);
      Navigator.Current = std::move(child);
      return true;
    }
    if (!child->Data.Children.Is_Empty()) stack.push_back({std::move(child)});
  }
  return false;
}

Element_Access Element_Child_By_Name(const Element_Access& E, std::wstring_view Name) {
  if (!E) return nullptr;
  if (!E->Data.Name) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  if (*E->Data.Name == Name) return E;
  for (const auto& child : E->Data.Children) {
    if (!child) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    if (child->Data.Name && *child->Data.Name == Name) return child;
  }
  return nullptr;
}

namespace {

// Reads Announced subtrees into Into, whose elements stand at Depth below the root, in
// pre-order, without recursion. The reading stops at the end of the file; every element read
// ends with a Child_Count equal to what it holds.
void Read_Subtrees(TF::Wide_Input& File, ELEMENT_VECTORS& Into, std::int32_t Announced,
                   std::int32_t Depth) {
  struct Frame {
    ELEMENT_VECTORS* Children;
    ELEMENT_CLASS* Owner;  // null for Into
    std::int32_t Left;
    std::int32_t Depth;
  };
  // Checks the level of Into itself; deeper levels are checked before their frame is pushed.
  if (Announced > 0 && Depth > Element_Depth_Limit)
    throw platform::Constraint_Error("elements nested too deep");
  std::vector<Frame> stack{{&Into, nullptr, Announced, Depth}};
  auto close = [](const Frame& frame) {
    if (frame.Owner) frame.Owner->Data.Child_Count = frame.Children->Length();
  };
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Left <= 0) {
      close(top);
      stack.pop_back();
      continue;
    }
    top.Left -= 1;
    Element_Access child = Load_Element(File);
    if (!child) break;  // only at the end of the file
    // The element stays at its heap address when the vector that now owns it grows, so this
    // pointer and the address of its Children stay valid in the frames.
    ELEMENT_CLASS* raw = child.get();
    top.Children->Append(std::move(child));
    // Nothing can follow this element, so whatever number of children it announced becomes 0. The
    // frames above it are closed after the loop.
    if (File.End_Of_File()) {
      raw->Data.Child_Count = 0;
      break;
    }
    if (raw->Data.Child_Count != 0) {
      const std::int32_t depth = top.Depth + 1;
      if (depth > Element_Depth_Limit) throw platform::Constraint_Error("elements nested too deep");
      stack.push_back({&raw->Data.Children, raw, raw->Data.Child_Count, depth});
    }
  }
  // Frames are left only when the file ended early. An element that announced 5 children and got 2
  // is set to 2 here.
  for (const auto& frame : stack) close(frame);
}

}  // namespace

void Load_Element_Subtree(Element_Navigator& Navigator, TF::Wide_Input& File) {
  if (!Navigator.Root) {
    Element_Access root = Load_Element(File);
    if (!root) return;
    if (!File.End_Of_File()) {
      Read_Subtrees(File, root->Data.Children, root->Data.Child_Count, 1);
    }
    root->Data.Child_Count = root->Data.Children.Length();
    Navigator.Root = root;
    Navigator.Current = root;
    Navigator.Path.Clear();
    Navigator.Path.Append(std::move(root));
    return;
  }
  if (!Navigator.Current) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  ELEMENT_VECTORS read;
  // The length of Path equals the level of Current's children: 1 with Path (Root), 2 after one
  // step down. The lower bound of 1 covers an empty Path.
  Read_Subtrees(File, read, Navigator.Current->Data.Child_Count,
                std::max<std::int32_t>(Navigator.Path.Length(), 1));
  auto& current = Navigator.Current->Data;
  for (auto& child : read.Take_All()) current.Children.Append(std::move(child));
  current.Child_Count = current.Children.Length();
}

void Load_Element_File(Element_Navigator& Navigator, const std::filesystem::path& File_Name) {
  TF::Wide_Input file = TF::Wide_Input::Open(File_Name);
  if (file.End_Of_File()) return;
  Load_Element_Subtree(Navigator, file);
}

namespace {

constexpr std::size_t License_First = 296;
constexpr std::size_t License_Last = 308;

}  // namespace

void Add_License_Element(Element_Navigator& Navigator, const std::filesystem::path& Licence_File) {
  if (!Navigator.Current) return;
  const std::string bytes = platform::Read_File(Licence_File);
  auto lines = std::make_shared<Q::Strings::WIDE_STRING_SET>(License_Last - License_First + 1);
  std::size_t number = 0;
  std::size_t start = 0;
  while (number < License_Last && start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    ++number;
    if (number >= License_First) {
      std::wstring line;
      line.reserve(end - start);
      // Going through unsigned char keeps bytes above 127 positive: byte 233 becomes character
      // 233, not a sign-extended value.
      for (std::size_t i = start; i < end; ++i)
        line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])));
      lines->Add_Line(line);
    }
    start = end + 1;
  }
  if (number < License_Last) throw platform::End_Error(PLATFORM_UNIT_LINE());
  Element_Access item = New_Element(Q::Element_Enum::LICENSE);
  item->Data.Number = Navigator.Current->Data.Children.Length() + 1;
  item->Data.Date = platform::Time::Clock();
  item->Data.Name = L"License";
  item->Data.License = std::move(lines);
  Add_Element(Navigator, std::move(item));
}

void Remove_Child(Element_Navigator& Navigator, std::int32_t Index) {
  if (!Navigator.Current) return;
  auto& current = Navigator.Current->Data;
  const std::int32_t count = current.Children.Length();
  if (count == 0 || Index < 1 || Index > count) return;
  // The subtree is emptied while Index still names it; after the Delete the same Index would name
  // the next child.
  Free_Element(current.Children.Element(Index));
  current.Children.Delete(Index);
  current.Child_Count = current.Children.Length();
  // With children numbered 1 to 4 and Index 2, the former 3 and 4 now stand at 2 and 3 and take
  // those numbers. A number of 1 is left alone, so none drops to 0.
  for (std::int32_t i = Index; i <= current.Children.Length(); ++i) {
    const Element_Access& child = current.Children.Element(i);
    if (child && child->Data.Number > 1) child->Data.Number -= 1;
  }
}

}  // namespace Q::Engine
