// Small organizer trees for the PLANNING, CONTACTS and LIBRARY tests.
#pragma once

#include <string>

#include "agency/agency_fixture.hpp"
#include "model/q-classes.hpp"
#include "model/q-object_trees.hpp"
#include "platform/time.hpp"

namespace planning_test {

using Q::Classes::Class_Access;

// The text of a screen row from 0-based column `col` up to the next frame bar, trailing blanks
// cut.
inline std::wstring Cell_Text(const std::wstring& row, std::size_t col) {
  std::wstring text = col < row.size() ? row.substr(col) : std::wstring();
  auto bar = text.find(L'|');
  if (bar != std::wstring::npos) text.resize(bar);
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

inline platform::Time At(const char* utc) { return platform::UTC_Time_Value(utc); }

template <class Kind>
Class_Access Make(const std::wstring& name) {
  auto object = Kind::Create();
  object->Data.Name = name;
  return object;
}

inline Class_Access Dated(const std::wstring& name, platform::Time begin, platform::Duration period) {
  auto object = Make<Q::Classes::EVENT_CLASS>(name);
  object->Data.Event_Date = begin;
  object->Data.Period = period;
  object->Data.Locality = L"Room";
  object->Data.Define = L"text";
  return object;
}

inline Class_Access Contact(const std::wstring& name, std::int32_t number) {
  auto object = Q::Classes::PROFILE_CLASS::Create();
  object->Data.Name = name;
  object->Data.Extra_Number = number;
  object->Born = At("1990-05-04 00:00:00");
  object->Email = name + L"@mail";
  return object;
}

inline Class_Access Book(const std::wstring& title, std::int32_t lent_to = 0) {
  auto object = Make<Q::Classes::BOOK_CLASS>(title);
  object->Data.Author = L"Author of " + title;
  object->Data.Editor = L"Ed";
  object->Data.Extra_Number = lent_to;
  return object;
}

// Adds Obj as the last child of the tree's current object (the root for an empty tree).
inline void Add(Q::Object_Trees::Shared_Object_Tree& tree, Class_Access object) {
  tree.With_Lock([&](auto& t) { Q::Object_Trees::Add_Object(t, std::move(object)); });
}

// A root universe with the given children.
inline void Universe(Q::Object_Trees::Shared_Object_Tree& tree) {
  Add(tree, Make<Q::Classes::UNIVERSE_CLASS>(L"Home"));
}

// The bytes of a window's bold frame, for finding it in captured output.
inline std::string Bold_Frame(agency_test::Agency& agency, int line, int column, int lines,
                              int columns) {
  const std::string before = agency.out.Take();
  auto window = agency.app.New_Window();
  window.Initialize(line, column, lines, columns, Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
  window.Draw_Window_Bold();
  std::string frame = agency.out.Take();
  agency.out.Add(before);
  return frame;
}

}  // namespace planning_test
