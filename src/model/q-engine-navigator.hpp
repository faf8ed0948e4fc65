// The walk of an element editor through its tree: the root it owns, the element it acts on, and
// the path of elements that were current on the way down; with the operations that change the
// tree through it (adding, removing, the licence element, reading an element file).
//
// A navigator belongs to one editor thread; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "model/q-engine.hpp"
#include "model/q-tree_format.hpp"

namespace Q::Engine {

// Root owns the tree (null while there is none; once set never cleared). Path begins with Root
// and holds, after a descent, each element that was current on the way down (so Root twice
// after the first step down from it). Current is null only while there is no tree.
struct Element_Navigator {
  Element_Access Root;
  ELEMENT_VECTORS Path;
  Element_Access Current;
};

// An empty tree takes E as Root and Current, numbered 1, with Path (E). Otherwise E becomes
// the last child of Current, numbered by its place, and Current's Child_Count grows; Current
// and Path do not move. platform::Constraint_Error for no element.
void Add_Element(Element_Navigator& Navigator, Element_Access E);

// Moves down to child N of Current, Current joining Path. False, nothing changed, without a
// Current, with a childless Current, or for an N above its Child_Count.
// platform::Constraint_Error for an N below 1 or past the children held (Path then keeps the
// entry it gained).
bool Select_Child(Element_Navigator& Navigator, std::int32_t N);

// Current := the last entry of Path, which is dropped unless it is the only one. Nothing on
// an empty Path.
void Select_Parent(Element_Navigator& Navigator);

// Current := Root and Path := (Root). Nothing without a tree.
void Select_Root(Element_Navigator& Navigator);

// The first descendant of Current, in pre-order, named exactly Name (case counts) becomes
// Current, Path gaining the elements on the way down: True. Without one the navigator is
// unchanged: False. platform::Constraint_Error without a Current, or on a null child or one
// without a name met before a match (the navigator unchanged).
bool Search_Element(Element_Navigator& Navigator, std::wstring_view Name);

// E itself when named Name, else its first direct child so named, else null; null for no E.
// platform::Constraint_Error when E or a child looked at has no name, or a child is null.
Element_Access Element_Child_By_Name(const Element_Access& E, std::wstring_view Name);

// Elements nested deeper than this below the root are refused by Load_Element_Subtree, as the
// organizer tree's reader refuses objects: a tree read from a file stays within what the
// editors' listings and walks are made for.
inline constexpr std::int32_t Element_Depth_Limit = 1000;

// Reads elements from File. Without a Root: the file's first element becomes Root and Current
// with its subtree read under it; lines after that tree are ignored. With a Root: as many
// elements (each with its subtree) as Current announces are read and appended to its children.
// Every element read ends with a Child_Count equal to the children it holds, and so does
// Current. A file that ends early keeps what was read. All or nothing: a malformed element or
// an element deeper than Element_Depth_Limit (platform::Constraint_Error), or a line that is not
// UTF-8 (platform::Encoding_Error), leaves Root, Path and Current as they were.
void Load_Element_Subtree(Element_Navigator& Navigator, Q::Tree_Format::Wide_Input& File);

// Load_Element_Subtree of the file File_Name when it holds a line; an empty file changes
// nothing. platform::Io_Error when it cannot be read; the navigator is then unchanged.
void Load_Element_File(Element_Navigator& Navigator, const std::filesystem::path& File_Name);

// Adds under Current a LICENSE element named "License", dated now, holding lines 296 to 308 of
// Licence_File read as 8-bit text (each byte the character of that code). Nothing without a
// Current. platform::Io_Error when the file cannot be read and platform::End_Error when it has
// fewer than 308 lines, nothing added.
void Add_License_Element(Element_Navigator& Navigator, const std::filesystem::path& Licence_File);

// Removes child Index of Current with its subtree (Free_Element); the children behind it move
// up and their numbers drop by one, and Current's Child_Count drops by one. Nothing without a
// Current or for an Index outside its children.
void Remove_Child(Element_Navigator& Navigator, std::int32_t Index);

}  // namespace Q::Engine
