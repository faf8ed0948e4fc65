/*
 * Checks that components are removed by number, directly or through a prompt fed one key at a
 * time, and that component rows and form fields are drawn in the right places. Whatever is drawn
 * collects in the output of the agency fixture. A test takes that output and replays it on a
 * simulated screen, then reads rows, text and the number of bells from there.
 */
#include "agents/projects/q-agence-manager-pages.hpp"

#include <gtest/gtest.h>

#include "agency/agency_fixture.hpp"
#include "platform/wide.hpp"

namespace {

using namespace Q::Agence::Manager;

Q::Project::PROJECT_RECORD With_Components(int count) {
  Q::Project::PROJECT_RECORD project(256);
  for (int i = 1; i <= count; ++i) project.Add_Component("C" + std::to_string(i));
  return project;
}

// A blank follows each name, the last one too, so the expected strings end in a blank and an empty
// list gives an empty string.
std::string Names(const Q::Project::PROJECT_RECORD& project) {
  std::string names;
  for (const auto& c : project.Components) names += c.Name + " ";
  return names;
}

TEST(Manager_Pages, RemoveComponentClosesTheGapAndIgnoresNumbersBeyondTheCount) {
  // Components count from 1: 2 takes out C2, and 5 the last one. Neither 0 nor 6, one past the
  // count, changes the list.
  const std::pair<int, const char*> cases[] = {
      {2, "C1 C3 C4 C5 "}, {5, "C1 C2 C3 C4 "}, {6, "C1 C2 C3 C4 C5 "}, {0, "C1 C2 C3 C4 C5 "},
  };
  for (const auto& [n, names] : cases) {
    auto project = With_Components(5);
    Remove_Component(project, n);
    EXPECT_EQ(Names(project), names) << n;
  }
  Q::Project::PROJECT_RECORD empty;
  Remove_Component(empty, 1);
  EXPECT_EQ(empty.Component_Count(), 0);
}

TEST(Manager_Pages, PromptKeepsThreeCharactersAndRemovesOnLineFeed) {
  agency_test::Agency agency;
  auto bottom = agency.app.New_Window();
  bottom.Initialize(65, 1, 3, 120, Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
  auto project = With_Components(5);
  Component_Prompt prompt;
  prompt.Flag = true;
  // The fourth character does not fit: it rings once and leaves 123 in place.
  for (wchar_t c : {L'1', L'2', L'3', L'4'})
    EXPECT_FALSE(Component_Prompt_Accept(prompt, c, &project, bottom, agency.app));
  agency_test::Screen screen(67, 240);
  screen.Replay(agency.out.Take());
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_TRUE(screen.Row(66).starts_with(L"|Line num  : 123 ")) << platform::To_UTF8(screen.Row(66));
  // Three deletes empty the text and the fourth has nothing to remove, so it rings. The screen
  // counts bells over both replays, hence 2 in all.
  for (int i = 0; i < 4; ++i) Component_Prompt_Accept(prompt, 127, &project, bottom, agency.app);
  screen.Replay(agency.out.Take());
  EXPECT_EQ(screen.Bells(), 2);
  EXPECT_EQ(prompt.Length, 0);

  Component_Prompt_Accept(prompt, L'2', &project, bottom, agency.app);
  EXPECT_TRUE(Component_Prompt_Accept(prompt, L'\n', &project, bottom, agency.app));
  EXPECT_EQ(Names(project), "C1 C3 C4 C5 ");
  EXPECT_FALSE(prompt.Flag);
  EXPECT_EQ(prompt.Text, L"   ");

  // Each input ends the prompt on line feed but names no component, so the four left by the
  // removal above stay.
  for (const wchar_t* typed : {L"0", L"ab", L"-1", L""}) {
    for (const wchar_t* c = typed; *c; ++c) Component_Prompt_Accept(prompt, *c, &project, bottom, agency.app);
    EXPECT_TRUE(Component_Prompt_Accept(prompt, L'\n', &project, bottom, agency.app));
    EXPECT_EQ(project.Component_Count(), 4);
  }
}

TEST(Manager_Pages, ComponentRowsAreNumberedFromTop) {
  agency_test::Agency agency;
  auto window = agency.app.New_Window();
  window.Initialize(7, 1, 5, 120, Q::Windows::Color::BLUE, Q::Windows::Color::WHITE);
  auto project = With_Components(5);
  Draw_Component_Lines(project, window, 1);
  agency_test::Screen screen(67, 240);
  screen.Replay(agency.out.Take());
  EXPECT_TRUE(screen.Row(8).starts_with(L"| 2 - C2 ")) << platform::To_UTF8(screen.Row(8));
  EXPECT_TRUE(screen.Row(10).starts_with(L"| 4 - C4")) << platform::To_UTF8(screen.Row(10));
  EXPECT_FALSE(screen.Shows(L"5 - C5"));
}

TEST(Manager_Pages, FormLayoutLabelsFiveFieldsAndDrawsUpToTheCurrentOne) {
  agency_test::Agency agency;
  Manager_Windows windows;
  Manager_Windows_Layout(windows, agency.app, 0);
  auto form = Project_Form_Layout(windows.Form_Set);
  EXPECT_EQ(form.Current, 1);
  EXPECT_EQ(form.Fields[5].Label, "Library   : ");
  EXPECT_EQ(form.Fields[3].Window.Win.Line, 59);
  // Replacing in place keeps the padding behind the name, and Length has to be set along with it.
  form.Fields[2].Text.replace(0, 6, L"Ledger");
  form.Fields[2].Length = 6;
  form.Current = 2;
  // Drops the output so far, so that the replay holds just what Draw_Form_Fields writes.
  agency.out.Take();
  Draw_Form_Fields(form);
  agency_test::Screen screen(67, 240);
  screen.Replay(agency.out.Take());
  EXPECT_TRUE(screen.Row(2).starts_with(L"|Abstract  :")) << platform::To_UTF8(screen.Row(2));
  EXPECT_TRUE(screen.Row(5).starts_with(L"|Name      : Ledger ")) << platform::To_UTF8(screen.Row(5));
  // Version is the third field, past the current one, so it is not drawn.
  EXPECT_FALSE(screen.Shows(L"Version   :"));
}

}  // namespace
