// The objects the main procedure composes for the agents beside the agency record: the menu
// labels, the library's menu field and window, the workstation's drawing lock and the selector's
// words.
//
// The main procedure makes exactly one, after the agency record and before the WOPR interface
// object, and keeps it until the agency's scope ends. The agents that read it (MENU, LIBRARY,
// WOPR, WORKSTATION) are to be handed a reference to it when they are built; none is yet.
// Tables are indexed from 0: item N of a table is element N - 1 (item 1 of the main menu is
// Main_Menu_Items[0], selector word 41 is Selector_Words[40]).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "agency/q-agence.hpp"
#include "lib/q/q-windows.hpp"
#include "platform/tasking.hpp"

namespace Q::Agence::Composition {

inline constexpr std::size_t Main_Menu_Count = 21;
inline constexpr std::size_t Wopr_Menu_Count = 12;
inline constexpr std::size_t Library_Menu_Width = 96;
inline constexpr std::size_t Selector_Word_Count = 41;

struct COMPOSITION {
  // Builds every object from its fixed contents; Library_Window takes the geometry `app` holds
  // now (its own defaults, before the command line's geometry is copied in) and draws through
  // app's windows. Nothing keeps a reference to `app`.
  explicit COMPOSITION(const AGENCE_RECORD& app);
  COMPOSITION(const COMPOSITION&) = delete;
  COMPOSITION& operator=(const COMPOSITION&) = delete;

  // The workstation selector's words: "0" to "28", then the month words "janv" to "dec".
  // Read only by the selector, never changed.
  std::array<std::string, Selector_Word_Count> Selector_Words;

  // Taken around every drawing of the WORKSTATION agent and its sub-threads, and by no one
  // else; created available. A lock, so taken through a const composition too.
  mutable platform::Binary_Semaphore Draw_Lock{1};

  // The MENU agent's main menu: item 1 opens the projects menu, items 2 to 21 name modes 1 to
  // 20 in mode order. Read only by the MENU agent.
  std::array<std::wstring, Main_Menu_Count> Main_Menu_Items;

  // 96 blanks that the library menu fills with its item names; the LIBRARY agent's alone.
  std::wstring Library_Menu_Field;

  // The LIBRARY agent's menu window: saved geometry line 1, column 1, the record's lines and
  // half its columns. Its drawn window is laid out by the agent.
  Q::Windows::WINDOW_RECORD Library_Window;

  // The WOPR agent's menu; that agent alone reads them and replaces labels 6 and 7.
  std::array<std::wstring, Wopr_Menu_Count> Wopr_Menu_Items;
};

}  // namespace Q::Agence::Composition
