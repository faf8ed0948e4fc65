/*
 * Builds a COMPOSITION from an agency record and checks what it holds at once: menu labels,
 * selector words, the library window and the draw lock. Each test makes its own record, so none
 * depends on another. What the composition needs from the record, the geometry or the windows, is
 * set before it is constructed.
 */
#include "agency/q-agence-composition.hpp"

#include <gtest/gtest.h>

#include <string>

#include "agency/q-agence.hpp"
#include "lib/q/q-ansi-windows.hpp"
#include "lib/q/q.hpp"
#include "platform/enums.hpp"
#include "platform/wide.hpp"

namespace {

using Q::Agence::Composition::COMPOSITION;

TEST(Composition, MenuLabelsAreTheDesignedTexts) {
  Q::Agence::AGENCE_RECORD app;
  const COMPOSITION composition(app);

  const wchar_t* const main_items[] = {
      L"Projects menu", L"ORGANIZER", L"DIALOG",   L"PLANNING",   L"MANAGER",  L"MONEYBOX",
      L"ACTIVITY",      L"STOCKS",    L"BANK",     L"LOG",        L"MENU",     L"CONTACTS",
      L"LIBRARY",       L"NAVIGATION", L"ENGINEER", L"AGENT",     L"ADMIN",    L"TERMINATOR",
      L"JOSHUA",        L"ENTREPRISE", L"PROCESS"};
  // A wrong count has to stop the test here, since the loop below indexes both tables up to the
  // expected size.
  ASSERT_EQ(composition.Main_Menu_Items.size(), std::size(main_items));
  for (std::size_t i = 0; i < std::size(main_items); ++i)
    EXPECT_EQ(composition.Main_Menu_Items[i], main_items[i]) << "main menu item " << i + 1;
  // Items 2 to 21 name the modes 1 to 20, in mode order.
  for (long long mode = 1; mode <= 20; ++mode)
    EXPECT_EQ(platform::To_Latin1(composition.Main_Menu_Items[mode]),
              platform::Image(platform::Val<Q::Mode_Enum>(mode)));

  const wchar_t* const wopr_items[] = {
      L"Administration", L"Add product", L"Del product",     L"Set product",
      L"Web search",     L"Procuct server start", L"Product server stop", L"Upgrade version",
      L"Make all",       L"Make clean",  L"Make arch",       L"Restart"};
  ASSERT_EQ(composition.Wopr_Menu_Items.size(), std::size(wopr_items));
  for (std::size_t i = 0; i < std::size(wopr_items); ++i)
    EXPECT_EQ(composition.Wopr_Menu_Items[i], wopr_items[i]) << "WOPR menu item " << i + 1;
  // Item 6 has 20 characters and item 11 only 9: each label keeps its own length, with no padding
  // to a common width.
  EXPECT_EQ(composition.Wopr_Menu_Items[5].size(), 20u);
  EXPECT_EQ(composition.Wopr_Menu_Items[10], L"Make arch");
  EXPECT_EQ(composition.Wopr_Menu_Items[10].size(), 9u);

  // Compares length and content together: exactly 96 blanks, not an empty string.
  EXPECT_EQ(composition.Library_Menu_Field, std::wstring(96, L' '));
}

TEST(Composition, SelectorWordsAreDigitsNumbersThenMonths) {
  Q::Agence::AGENCE_RECORD app;
  const COMPOSITION composition(app);
  const auto& words = composition.Selector_Words;
  ASSERT_EQ(words.size(), 41u);
  // Word n (from 1) as the selector reads it: 1..29 are the numbers 0..28, 30..41 the months.
  EXPECT_EQ(words.front(), "0");
  EXPECT_EQ(words.back(), "dec");
  for (std::size_t n = 1; n <= 29; ++n) EXPECT_EQ(words[n - 1], std::to_string(n - 1));
  const char* const months[] = {"janv", "fev",     "mars", "avril", "mai", "juin",
                                "juillet", "aout", "sept", "oct",   "nov", "dec"};
  // The months follow the 29 numbers: m = 0 reads words[29], "janv", and m = 11 reads words[40],
  // "dec", the last of the 41.
  for (std::size_t m = 0; m < std::size(months); ++m)
    EXPECT_EQ(words[29 + m], months[m]) << "month " << m + 1;
}

TEST(Composition, LibraryWindowKeepsTheGeometryOfTheRecordWhenBuilt) {
  struct Case {
    int lines, columns;                    // the record's geometry when the composition is built
    int expected_lines, expected_columns;  // the window's saved geometry
  };
  // The window takes all the lines and half the columns. The odd width shows the rounding: 201 / 2
  // gives 100.
  const Case cases[] = {{67, 240, 67, 120}, {50, 201, 50, 100}};
  for (const Case& c : cases) {
    Q::Agence::AGENCE_RECORD app;
    app.Term_Lines = c.lines;
    app.Term_Columns = c.columns;
    const COMPOSITION composition(app);
    // The command line's geometry reaches the record only afterwards.
    app.Term_Lines = 40;
    app.Term_Columns = 100;
    // The record now says 40 x 100, which would give 40 lines and 50 columns. Neither case expects
    // those, so a window that followed the record late would fail here.
    const auto& saved = composition.Library_Window.Saved;
    EXPECT_EQ(saved.Line, 1);
    EXPECT_EQ(saved.Column, 1);
    EXPECT_EQ(saved.Lines, c.expected_lines) << c.lines << " x " << c.columns;
    EXPECT_EQ(saved.Columns, c.expected_columns) << c.lines << " x " << c.columns;
  }
}

TEST(Composition, LibraryWindowDrawsThroughTheAgencysWindows) {
  std::string drawn;
  // Declared before the record and the composition, so it outlives both: the record keeps only a
  // pointer to it. The callback likewise refers to `drawn`, declared earlier still.
  const Q::Ansi::Windows::Ansi_Windows windows(Q::Ansi::Windows::Configuration{
      30, 80, Q::Style_Enum::COLOR_AND_COLOR, [&](std::string_view bytes) { drawn += bytes; }});
  Q::Agence::AGENCE_RECORD app;
  app.Windows = &windows;
  COMPOSITION composition(app);
  composition.Library_Window.Initialize(1, 1, 10, 20, Q::Windows::Color::BLUE,
                                        Q::Windows::Color::WHITE);
  composition.Library_Window.Draw_Window();
  // Only the callback of `windows` adds to `drawn`, so finding the text proves the drawing went
  // through the record's windows.
  EXPECT_NE(drawn.find("[X]"), std::string::npos);
}

TEST(Composition, DrawLockStartsAvailableOnce) {
  Q::Agence::AGENCE_RECORD app;
  COMPOSITION composition(app);
  // The lock holds a single permit: the first try takes it, the second finds none, and the release
  // gives back just one. try_acquire does not block, so a wrong count fails the test instead of
  // hanging it.
  EXPECT_TRUE(composition.Draw_Lock.try_acquire());
  EXPECT_FALSE(composition.Draw_Lock.try_acquire());
  composition.Draw_Lock.release();
  EXPECT_TRUE(composition.Draw_Lock.try_acquire());
}

}  // namespace
