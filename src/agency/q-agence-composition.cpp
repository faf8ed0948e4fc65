/*
 * Builds the fixed tables and the library window once, while COMPOSITION is constructed. The
 * helpers return by value, so a later change of terminal size in the agency record does not reach
 * the saved geometry.
 */
#include "agency/q-agence-composition.hpp"

#include <utility>

namespace Q::Agence::Composition {

namespace {

std::array<std::string, Selector_Word_Count> Make_Selector_Words() {
  std::array<std::string, Selector_Word_Count> words;
  std::size_t n = 0;
  // 29 numbers and 12 months fill the 41 places exactly; n is not checked, so one more word here
  // needs a larger Selector_Word_Count.
  for (int number = 0; number <= 28; ++number) words[n++] = std::to_string(number);
  for (const char* month :
       {"janv", "fev", "mars", "avril", "mai", "juin", "juillet", "aout", "sept", "oct", "nov",
        "dec"})
    words[n++] = month;
  return words;
}

Q::Windows::WINDOW_RECORD Make_Library_Window(const AGENCE_RECORD& app) {
  // Only the saved geometry: the LIBRARY agent lays the drawn window out itself, against the
  // terminal, each time it draws a list.
  Q::Windows::WINDOW_RECORD window = app.New_Window();
  // Integer division: 81 columns give a width of 40.
  window.Saved = {1, 1, app.Term_Lines, app.Term_Columns / 2};
  return window;
}

}  // namespace

// The menu field needs its parentheses: braces would make a string of two characters, code 96 and
// a blank. A label missing from a menu still compiles and leaves an empty last item.
COMPOSITION::COMPOSITION(const AGENCE_RECORD& app)
    : Selector_Words(Make_Selector_Words()),
      Main_Menu_Items{L"Projects menu", L"ORGANIZER", L"DIALOG",     L"PLANNING", L"MANAGER",
                      L"MONEYBOX",      L"ACTIVITY",  L"STOCKS",     L"BANK",     L"LOG",
                      L"MENU",          L"CONTACTS",  L"LIBRARY",    L"NAVIGATION",
                      L"ENGINEER",      L"AGENT",     L"ADMIN",      L"TERMINATOR",
                      L"JOSHUA",        L"ENTREPRISE", L"PROCESS"},
      Library_Menu_Field(Library_Menu_Width, L' '),
      Library_Window(Make_Library_Window(app)),
      Wopr_Menu_Items{L"Administration", L"Add product",          L"Del product",
                      L"Set product",    L"Web search",           L"Procuct server start",
                      L"Product server stop", L"Upgrade version", L"Make all",
                      L"Make clean",     L"Make arch",            L"Restart"} {}

}  // namespace Q::Agence::Composition
