/*
 * Checks the element editors, first their pure parts (command words, window layout, safe file
 * names), then whole ENGINE and MASTER agents driven key by key. Typed lines become commands that
 * change the navigator's tree, save it to a text file in a scratch folder and redraw the terminal.
 * The tests look at all of these: the tree through Nav, the file through File_Lines, the state
 * through View and the picture through Screen. Captured output piles up until it is taken, so bell
 * counts run on through a test unless agency.out.Take() clears them.
 */
#include "agents/editors/q-agence-editors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Agence::Editors;
using Q::Element_Enum;

// ---------------------------------------------------------------------------------------------
// Pure parts

TEST(Editor_Commands, CommandWordOfALine) {
  // The first word counts, in upper or lower case, and the rest of the line is ignored. It has to
  // start in the first column: a leading blank gives NULL_CMD. In the last case the escape ends
  // before the S, so one character outside Latin-1 stands inside the word.
  const std::vector<std::pair<std::wstring, Element_Cmd_Enum>> cases{
      {L"list", Element_Cmd_Enum::LIST},         {L"List", Element_Cmd_Enum::LIST},
      {L"LIST", Element_Cmd_Enum::LIST},         {L"LIST anything", Element_Cmd_Enum::LIST},
      {L" LIST", Element_Cmd_Enum::NULL_CMD},    {L"   ", Element_Cmd_Enum::NULL_CMD},
      {L"", Element_Cmd_Enum::NULL_CMD},         {L"CREATE", Element_Cmd_Enum::CREATE},
      {L"bogus", Element_Cmd_Enum::NULL_CMD},    {L"make PROGRAM", Element_Cmd_Enum::MAKE},
      {L"load x y", Element_Cmd_Enum::LOAD},     {L"REMOVE", Element_Cmd_Enum::REMOVE},
      {L"LI\x263AST", Element_Cmd_Enum::NULL_CMD},
  };
  for (const auto& [line, command] : cases)
    EXPECT_EQ(Value_Element_Cmd(line), command) << platform::To_UTF8(line);
}

TEST(Editor_Layout, WindowsOfA67By240Terminal) {
  model_test::Recording_Windows screen;
  Editor_Windows windows;
  for (auto& w : windows) w = Q::Windows::WINDOW_RECORD(screen.Windows());
  // Arguments are the column offset, then the terminal's lines and columns. The expected rows
  // below are W0 to W10 in order, and the screen tests further down take their row and column
  // numbers from them.
  Engine_Window_Layout(windows, 0, 67, 240);
  struct Expected {
    int Line, Column, Lines, Columns;
  };
  const std::vector<Expected> expected{
      {1, 1, 67, 120}, {2, 2, 5, 59},   {7, 2, 17, 59},  {24, 2, 3, 59},
      {2, 61, 6, 59},  {27, 2, 15, 118}, {8, 61, 4, 59},  {12, 61, 15, 59},
      {42, 2, 20, 119}, {62, 2, 5, 119}, {1, 121, 67, 120},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& win = windows[i].Win;
    EXPECT_EQ((std::vector<int>{win.Line, win.Column, win.Lines, win.Columns}),
              (std::vector<int>{expected[i].Line, expected[i].Column, expected[i].Lines,
                                expected[i].Columns}))
        << "W" << i;
  }
  // An offset of 60 moves W3 from column 2 to 62 and W10 from 121 to 181, while W9 does not
  // follow.
  Engine_Window_Layout(windows, 60, 67, 240);
  EXPECT_EQ(windows[9].Win.Column, 2);  // W9 stays at column 2
  EXPECT_EQ(windows[3].Win.Column, 62);
  EXPECT_EQ(windows[10].Win.Column, 181);
  // 48 lines are too few for the layout. Small_Terminal uses the same height to see how a running
  // editor copes with this exception.
  EXPECT_THROW(Engine_Window_Layout(windows, 0, 48, 240), platform::Constraint_Error);
}

TEST(Editor_Layout, ElementFormIsBlankOnNameAndLine) {
  const auto form = Element_Form_Layout();
  EXPECT_EQ(form.Current, 1);
  const std::vector<std::pair<int, int>> places{{1, 1}, {1, 8}, {2, 8}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(form.Fields[i].Id, i);
    // A field is 45 blanks wide and Last = 0 marks it as empty. This width is why the 46th key in
    // a form rings.
    EXPECT_EQ(form.Fields[i].Text, std::wstring(45, L' '));
    EXPECT_EQ(form.Fields[i].Last, 0);
    EXPECT_EQ(std::make_pair(form.Fields[i].Line, form.Fields[i].Column), places[i]);
  }
}

TEST(Editor_Layout, SafeFileWords) {
  for (const char* good : {"plant", "my plant", "a.b", "x-1"}) EXPECT_TRUE(Safe_File_Word(good)) << good;
  // Refused are the empty word, a path separator, a leading dot or hyphen and a control character.
  // A blank inside a word is accepted here, though a PROGRAM's text is held to a stricter rule.
  for (const char* bad : {"", "../x", "a/b", ".hidden", "-rf", "a\tb"})
    EXPECT_FALSE(Safe_File_Word(bad)) << bad;
}

// ---------------------------------------------------------------------------------------------
// The agents, driven entry by entry

class Editor : public ::testing::Test {
 protected:
  explicit Editor(int lines = 67) : agency(lines, 240) {}

  // Joins a dummy name to the scratch folder and strips it again, which yields the folder's own
  // path for the editors' constructors.
  std::filesystem::path Folder() const { return (folder / "x").parent_path(); }

  // Both twins sit on the same application but use separate navigators, so an editor made after
  // one of the other kind starts without a tree.
  void Make(Twin_Enum twin) {
    if (twin == Twin_Enum::ENGINE)
      editor = std::make_unique<ENGINE_RECORD>(agency.app, Folder());
    else
      editor = std::make_unique<MASTER_RECORD>(agency.app, Folder());
  }
  void Type(std::wstring_view keys) {
    for (wchar_t c : keys) editor->Receive_Character.Call(c);
  }
  Element_Editor::State_View View() { return editor->View(); }
  // View is called for its effect only: it goes through the editor once more before the output is
  // read. Peek does not consume anything, so the replay starts at the last Take and shows only
  // what was drawn since then.
  agency_test::Screen Screen() {
    View();
    agency_test::Screen screen(agency.app.Term_Lines, 240);
    screen.Replay(agency.out.Peek());
    return screen;
  }
  // Counts all bells since the last Take, not just those of the last key. Tests therefore compare
  // with a running total.
  int Bells() { return Screen().Bells(); }
  std::vector<std::string> File_Lines(const std::string& name) {
    return model_test::Split_Lines(platform::Read_File(folder / name));
  }
  Q::Engine::Element_Navigator& Nav() {
    return editor->Mode == Q::Mode_Enum::ENGINEER ? agency.app.Engine_Navigator
                                                  : agency.app.Master_Navigator;
  }
  // A PROGRAM root named Demo whose text names the file "plant.txt".
  void Make_Program() {
    // Three line feeds: the first runs the command and opens the form, the second moves from the
    // name to the line, the third creates the element and saves it.
    Type(L"MAKE PROGRAM\nDemo\nplant\n");
  }

  model_test::Scratch_Folder folder;
  agency_test::Agency agency;
  std::unique_ptr<Element_Editor> editor;  // last: it ends first
};

TEST_F(Editor, MakeProgramWritesItsFileAndRedraws) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  EXPECT_EQ(Screen().Row(25).substr(2, 2), L"# ");  // no tree: the prompt alone
  Type(L"MAKE PROGRAM\n");
  EXPECT_EQ(View().Form_Kind, Element_Enum::PROGRAM);
  EXPECT_TRUE(Screen().Row(9).find(L"Name : ") != std::wstring::npos);  // W6 line 1
  Type(L"Demo\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "plant.txt"));  // the name only moves on
  Type(L"plant\n");
  const auto view = View();
  EXPECT_EQ(view.Form_Kind, Element_Enum::NONE);
  EXPECT_EQ(view.File_Name, std::optional<std::string>("plant.txt"));
  // One element takes seven lines here: kind, a number, the time in UTC, the name, the count of
  // children, the text and a last count. Later tests read the children's count from index 4.
  const auto lines = File_Lines("plant.txt");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "PROGRAM");
  EXPECT_EQ(lines[1], " 1");
  EXPECT_NO_THROW(platform::UTC_Time_Value(lines[2]));
  EXPECT_EQ((std::vector<std::string>(lines.begin() + 3, lines.end())),
            (std::vector<std::string>{"Demo", " 0", "plant", " 0"}));
  ASSERT_NE(Nav().Root, nullptr);
  EXPECT_EQ(Nav().Current, Nav().Root);

  const auto screen = Screen();
  EXPECT_EQ(screen.Row(25).substr(2, 6), L"Demo# ");
  EXPECT_EQ(screen.Row(8).substr(4, 38), L"PROGRAM          : Total  =  0 PROGRAM");
  EXPECT_EQ(screen.Row(22).substr(4, 6), L"SYSTEM");
  EXPECT_EQ(screen.Bells(), 0);
}

TEST_F(Editor, FormKeysBellsAndCancel) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Type(L"MAKE AXIOM\n\n");  // line feed on an empty field
  EXPECT_EQ(Bells(), 1);
  // 45 letters fill the field, so only the last of the 46 rings and the total becomes 2.
  Type(std::wstring(46, L'n'));  // the 46th rings
  EXPECT_EQ(Bells(), 2);
  // Two DELs leave 43 letters and the line feed moves on to the second field. Ctrl-A then gives up
  // the whole form.
  Type(L"\x7f\x7f\n");
  Type(std::wstring(1, L'\x01'));  // Ctrl-A: nothing created
  EXPECT_EQ(View().Form_Kind, Element_Enum::NONE);
  EXPECT_EQ(Nav().Root, nullptr);

  Type(L"MAKE nothing\n");  // no kind: nothing
  EXPECT_EQ(View().Form_Kind, Element_Enum::NONE);
  // Only a PROGRAM at the root takes its file name from its text. An AXIOM as the root has nowhere
  // to be saved, yet it stays in the tree.
  Type(L"MAKE AXIOM\nA\nline\n");  // no file name yet: kept unsaved, with the bell
  EXPECT_EQ(Bells(), 3);
  ASSERT_NE(Nav().Root, nullptr);
  EXPECT_EQ(*Nav().Root->Data.Name, L"A");
  EXPECT_TRUE(folder.Entries().empty());
}

TEST_F(Editor, WakeAfterSuspendDropsAnOpenFormWakeWhileRunningKeepsIt) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Type(L"MAKE SYSTEM\nS");
  editor->Wake.Call(0);
  EXPECT_EQ(View().Form_Kind, Element_Enum::SYSTEM);
  editor->Suspend.Call();
  editor->Wake.Call(0);
  EXPECT_EQ(View().Form_Kind, Element_Enum::NONE);
  // The cursor and paging keys have no effect in an editor, but their entries must still be served
  // or the caller would wait.
  for (auto* entry : {&editor->Page_Down, &editor->Page_Up, &editor->Line_Up, &editor->Line_Down,
                      &editor->Home, &editor->End_Key})
    entry->Call();
  EXPECT_EQ(View().Typed, L"");
  EXPECT_EQ(Nav().Root, nullptr);
}

TEST_F(Editor, ListRemoveShowsTheRemainingChildrenRenumbered) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  for (const wchar_t* name : {L"s1", L"s2", L"s3"})
    Type(std::wstring(L"MAKE SYSTEM\n") + name + L"\nline of " + name + L"\n");
  // The document of W10 stays on the screen after the redraw that closes the form.
  const auto document = Screen();
  // W10 starts at column 121, so its text begins at index 121. Each child's text fills one row
  // from row 2 on.
  EXPECT_EQ(document.Row(2).substr(121, 10), L"line of s1");
  EXPECT_EQ(document.Row(4).substr(121, 10), L"line of s3");
  Type(L"LIST\n");
  EXPECT_EQ(View().Output_Count, 3u);
  EXPECT_EQ(Screen().Row(45).substr(2, 11), L" 3 SYSTEM s");
  Type(L"REMOVE 2\n");
  const auto screen = Screen();
  EXPECT_EQ(screen.Row(43).substr(2, 12), L" 1 SYSTEM s1");
  EXPECT_EQ(screen.Row(44).substr(2, 12), L" 2 SYSTEM s3");
  EXPECT_EQ(screen.Row(45).substr(2, 12), std::wstring(12, L' '));  // no stale third line
  EXPECT_EQ(Nav().Root->Data.Child_Count, 2);
  // REMOVE does not save: the file still has the three.
  EXPECT_EQ(File_Lines("plant.txt")[4], " 3");

  // A word that is no number and a number below 1 are both ignored, so the two children stay.
  Type(L"REMOVE x\nREMOVE 0\n");
  EXPECT_EQ(Nav().Root->Data.Children.Length(), 2);
  Type(L"TREE\n");
  EXPECT_EQ(View().Output_Count, 4u);  // root, bar, two children
  // A second TREE replaces the listing instead of adding to it: the count stays 4, not 8.
  Type(L"TREE\n");
  EXPECT_EQ(View().Output_Count, 4u);
}

TEST_F(Editor, PrintedElementRemovedIsNoLongerShown) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  Type(L"MAKE MACHINE\nm1\nfirst\nMAKE MACHINE\nm2\nsecond\n");
  Type(L"PRINT 2\n");
  EXPECT_TRUE(View().Showing);
  EXPECT_TRUE(Screen().Shows(L"Machine : second"));
  Type(L"REMOVE 2\n");
  // Clears the earlier drawing, so the replay shows only what the wake itself draws. The bell
  // count starts again from 0 as well.
  agency.out.Take();
  editor->Wake.Call(0);
  EXPECT_FALSE(Screen().Shows(L"Machine : second"));
  EXPECT_EQ(Bells(), 0);

  Type(L"PRINT m1\n");  // by name
  EXPECT_TRUE(Screen().Shows(L"Machine : first"));
  agency.out.Take();
  // Without an argument ENGINE prints the root, while MASTER prints the current element, as a
  // later test shows.
  Type(L"PRINT\n");  // ENGINE prints the root
  EXPECT_TRUE(Screen().Shows(L"Project : plant"));
  // An unknown name, a number past the children, a word and a negative number leave the current
  // element alone, and none of them rings.
  Type(L"PRINT nobody\nSWITCH 9\nSWITCH abc\nSWITCH -1\n");
  EXPECT_EQ(Nav().Current, Nav().Root);
  EXPECT_EQ(Bells(), 0);
}

TEST_F(Editor, NavigationCommands) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Type(L"ROOT\nPARENT\n");  // no tree: nothing
  EXPECT_TRUE(Nav().Path.Is_Empty());
  Make_Program();
  Type(L"MAKE CLASS\nc1\nt\nSWITCH 1\n");
  EXPECT_EQ(*Nav().Current->Data.Name, L"c1");
  // The path holds the root and c1. It always ends at the current element, so the length tells the
  // depth.
  EXPECT_EQ(Nav().Path.Length(), 2);
  EXPECT_EQ(Screen().Row(25).substr(2, 4), L"c1# ");
  Type(L"MAKE AXIOM\nax\nt\nROOT\n");
  EXPECT_EQ(Nav().Current, Nav().Root);
  EXPECT_EQ(Nav().Path.Length(), 1);
  // The search goes below the children: ax hangs under c1, not under the root. The path gets c1 as
  // well, since PARENT comes back to it.
  Type(L"SEARCH ax\n");
  EXPECT_EQ(*Nav().Current->Data.Name, L"ax");
  EXPECT_TRUE(View().Showing);
  Type(L"PARENT\n");
  EXPECT_EQ(*Nav().Current->Data.Name, L"c1");
  Type(L"SEARCH Demo\n");  // the current element is not searched
  EXPECT_EQ(*Nav().Current->Data.Name, L"c1");
}

TEST_F(Editor, TypedLineRoomAndPromptTail) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();  // room 240 / 2 - 6 - 4 = 110
  // The prompt "Demo# " takes the 6 in this sum, so a longer element name leaves less room for
  // typing.
  Type(std::wstring(110, L'x'));
  EXPECT_EQ(Bells(), 0);
  Type(L"y");
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(View().Typed.size(), 110u);
  // W3 holds 57 columns: the prompt and the end of the line.
  const auto row = Screen().Row(25);
  // 59 columns less the frame are 57. The prompt takes 6 of them, which leaves 51 for the end of
  // the 110 typed characters.
  EXPECT_EQ(row.substr(2, 57), L"Demo# " + std::wstring(51, L'x'));
  // DEL takes one x away and the line feed runs a line that is no command: it is cleared without a
  // bell. The next DEL finds an empty line and rings.
  Type(L"\x7f\n");
  EXPECT_EQ(View().Typed, L"");
  Type(L"\x7f");
  EXPECT_EQ(Bells(), 2);
}

TEST_F(Editor, CtrlLLaysTheScreenOutAgainKeepingTheTypedLine) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  Type(L"MAKE MACHINE\nm1\nfirst\nPRINT 1\nLI");
  agency.out.Take();
  // Ctrl-L. With the output taken just before, everything on the replayed screen was drawn by this
  // one key; the printed machine is not drawn again.
  Type(std::wstring(1, L'\x0c'));
  const auto screen = Screen();
  EXPECT_FALSE(screen.Shows(L"Machine : first"));
  EXPECT_EQ(screen.Row(25).substr(2, 8), L"Demo# LI");
  EXPECT_EQ(screen.Row(8).substr(4, 38), L"PROGRAM          : Total  =  0 PROGRAM");
  EXPECT_EQ(View().Typed, L"LI");
}

TEST_F(Editor, LoadMissingFileNamesTheNextSave) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  // With no tree yet, a missing file is no error: its name is kept and the file comes into being
  // with the first element saved. The text "works" plays no part in the name, since the element is
  // a SYSTEM.
  Type(L"LOAD nofile\n");
  EXPECT_EQ(View().File_Name, std::optional<std::string>("nofile.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "nofile.txt"));
  Type(L"MAKE SYSTEM\nplant\nworks\n");
  EXPECT_EQ(File_Lines("nofile.txt")[0], "SYSTEM");
  EXPECT_EQ(File_Lines("nofile.txt")[3], "plant");
}

TEST_F(Editor, LoadOfAMalformedFileChangesNothing) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  // Same seven-line form as a saved element, but the second line is 0 where plant.txt has 1.
  std::ofstream(folder / "bad.txt") << "SYSTEM\n 0\n2024-05-02 08:30:00\nb\n 0\nt\n 0\n";
  Type(L"MAKE SYSTEM\ns\nt\n");  // Demo now holds one child, so LOAD reads into it
  const std::string with_child = platform::Read_File(folder / "plant.txt");
  Type(L"LOAD bad\n");
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(View().File_Name, std::optional<std::string>("plant.txt"));
  EXPECT_EQ(Nav().Root->Data.Children.Length(), 1);
  Type(L"ATTRIBUTE\nk\nv\n");  // the next save goes to the old file
  // Proof that the file name survived the failed load: the attribute changes plant.txt, and
  // bad.txt is not written to.
  EXPECT_NE(platform::Read_File(folder / "plant.txt"), with_child);
  EXPECT_EQ(platform::Read_File(folder / "bad.txt").substr(0, 6), "SYSTEM");

  // A parent path, a hidden name, an empty word and a subfolder: each rings once, which brings the
  // total from 1 to 5.
  for (const wchar_t* word : {L"LOAD ../plant\n", L"LOAD .hidden\n", L"LOAD \n", L"LOAD a/b\n"})
    Type(word);
  EXPECT_EQ(Bells(), 5);
  EXPECT_EQ(View().File_Name, std::optional<std::string>("plant.txt"));
}

TEST_F(Editor, LoadReadsATreeIntoAFreshEditor) {
  Make(Twin_Enum::MASTER);
  {
    // Builds the file with the model's own functions, without an editor. The navigator goes out of
    // scope with the block, so the editor can know the tree only from the file.
    Q::Engine::Element_Navigator build;
    auto root = Q::Engine::New_Element_From_Form(L"Demo", L"plant", 1, Element_Enum::PROGRAM);
    Q::Engine::Add_Element(build, root);
    Q::Engine::Add_Element(build,
                           Q::Engine::New_Element_From_Form(L"d", L"the text", 1, Element_Enum::DESCRIPTION));
    Q::Engine::Save_Element_Tree(root, folder / "plant.txt");
  }
  editor->Wake.Call(0);
  Type(L"LOAD plant\n");
  const auto view = View();
  EXPECT_EQ(view.File_Name, std::optional<std::string>("plant.txt"));
  EXPECT_EQ(view.Document_Count, 1u);
  ASSERT_NE(Nav().Root, nullptr);
  EXPECT_EQ(Nav().Current, Nav().Root);
  EXPECT_TRUE(Screen().Shows(L"the text"));  // the document in W10
}

TEST_F(Editor, LicenceElement) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  // A licence needs no form because its text comes from gpl.txt, so a missing file ends the
  // command at once.
  Type(L"MAKE LICENSE\n");  // no "gpl.txt": nothing added, back to the line
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(View().Form_Kind, Element_Enum::NONE);
  EXPECT_EQ(Nav().Root->Data.Children.Length(), 0);
  {
    std::ofstream gpl(folder / "gpl.txt");
    for (int i = 1; i <= 310; ++i) gpl << "line " << i << "\n";
  }
  Type(L"MAKE LICENSE\nMAKE LICENSE\n");
  EXPECT_EQ(Nav().Root->Data.Children.Length(), 2);
  const auto lines = File_Lines("plant.txt");
  EXPECT_EQ(lines[4], " 2");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "line 296"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "line 309"), 0);
  EXPECT_EQ(View().Form_Kind, Element_Enum::NONE);
  Type(L"PRINT 1\n");  // a licence prints into W4 and W5
  EXPECT_TRUE(Screen().Shows(L"line 308"));
}

TEST_F(Editor, AttributeForm) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  Type(L"ATTRIBUTE\n");
  EXPECT_EQ(View().Last_Command, Element_Cmd_Enum::ATTRIBUTE);
  EXPECT_TRUE(Screen().Shows(L"Image : Line : "));
  // The empty name rings and the form stays on that field, so "size" typed next is still taken as
  // the name.
  Type(L"\n");  // empty name field
  EXPECT_EQ(Bells(), 1);
  Type(L"size\n12\n");
  EXPECT_EQ(View().Last_Command, Element_Cmd_Enum::NULL_CMD);
  auto& table = Nav().Root->Data.Table;
  EXPECT_EQ(table.Attribute_Count, 1);
  // The kind follows from the typed value: 12 becomes an INT. It is saved with a blank in front,
  // hence "size= 12".
  EXPECT_EQ(table.Slot(1).Kind, Q::Attributes::Kind_Enum::INT);
  EXPECT_EQ(File_Lines("plant.txt").back(), "size= 12");

  // In this form Ctrl-A empties the fields and starts over, whereas in the MAKE form it closes.
  // The name read below is therefore "b" and not "ab".
  Type(L"ATTRIBUTE\nab\x7f\x01");  // DEL then Ctrl-A: back to the name field, form open
  EXPECT_EQ(View().Last_Command, Element_Cmd_Enum::ATTRIBUTE);
  Type(L"b\nc\n");
  EXPECT_EQ(*table.Slot(2).Name, "b");
  // Eight more fill the table's ten slots. All bear the name n, so an equal name takes a new slot
  // and does not replace the old one.
  for (int i = 3; i <= 10; ++i) Type(L"ATTRIBUTE\nn\nv\n");
  EXPECT_EQ(table.Attribute_Count, 10);
  const int bells = Bells();
  Type(L"ATTRIBUTE\neleven\n11\n");  // dropped with the bell; the form still closes
  EXPECT_EQ(Bells(), bells + 1);
  EXPECT_EQ(table.Attribute_Count, 10);
  EXPECT_EQ(View().Last_Command, Element_Cmd_Enum::NULL_CMD);
}

TEST_F(Editor, MasterPrintsAndListsTheCurrentElement) {
  Make(Twin_Enum::MASTER);
  editor->Wake.Call(0);
  Make_Program();
  Type(L"MAKE MACHINE\nm1\nfirst\nSWITCH 1\n");
  agency.out.Take();
  Type(L"PRINT\n");  // MASTER: the current element
  EXPECT_TRUE(Screen().Shows(L"Machine : first"));
  EXPECT_FALSE(Screen().Shows(L"Project : plant"));

  // ROOT moves away from the printed element and ends Showing, and the wake then has to bring the
  // listing and the print back.
  Type(L"ROOT\n");  // nothing shown now: the wake lists and shows
  agency.out.Take();
  editor->Wake.Call(0);
  const auto screen = Screen();
  EXPECT_EQ(screen.Row(43).substr(2, 17), L" +  1 PROGRAM Dem");
  EXPECT_TRUE(screen.Shows(L"Machine : first"));  // child 1 left printed
  EXPECT_TRUE(View().Showing);
}

TEST_F(Editor, TooWideTextIsCutAndTheEditorGoesOn) {
  {
    Q::Engine::Element_Navigator build;
    auto root = Q::Engine::New_Element_From_Form(L"Demo", L"plant", 1, Element_Enum::PROGRAM);
    Q::Engine::Add_Element(build, root);
    auto wide = Q::Engine::New_Element_From_Form(L"w", L"x", 1, Element_Enum::AXIOM);
    // Set directly on the element, since a form field takes only 45 characters and could not
    // produce so wide a text.
    wide->Data.Text = std::wstring(200, L'w');
    Q::Engine::Add_Element(build, wide);
    Q::Engine::Save_Element_Tree(root, folder / "wide.txt");
  }
  Make(Twin_Enum::MASTER);
  editor->Wake.Call(0);
  Type(L"LOAD wide\nPRINT 1\n");
  EXPECT_EQ(Bells(), 0);
  // W6 holds 57 columns inside its frame: the label and the first 49 characters.
  EXPECT_EQ(Screen().Row(9).substr(61, 58), L"Axiom : " + std::wstring(49, L'w') + L"|");
  Type(L"LIST\n");
  EXPECT_EQ(View().Output_Count, 1u);
}

// Texts typed at full length into the form print cut to W6, and the attributes follow in W7.
TEST_F(Editor, FullLengthFormTextsPrintCutWithTheirAttributes) {
  struct Case {
    Element_Enum Kind;
    std::wstring Label;
    std::size_t Length;
  };
  // Lengths around the cut at 57 columns: "Description : " has 14, so 44 letters lose one and 45
  // lose two. "System : " has 9, and 9 + 45 = 54 still fits.
  const std::vector<Case> cases{
      {Element_Enum::DESCRIPTION, L"Description : ", 44},
      {Element_Enum::DESCRIPTION, L"Description : ", 45},
      {Element_Enum::PRECONDITION, L"Precondition : ", 43},
      {Element_Enum::PRECONDITION, L"Precondition : ", 45},
      {Element_Enum::SYSTEM, L"System : ", 45},
  };
  for (Twin_Enum twin : {Twin_Enum::ENGINE, Twin_Enum::MASTER}) {
    editor.reset();
    // The first twin left this file behind, and a PROGRAM whose file already exists is refused, so
    // the second round would make nothing.
    std::filesystem::remove(folder / "plant.txt");
    Make(twin);
    editor->Wake.Call(0);
    Make_Program();
    int child = 0;
    for (const Case& c : cases) {
      const std::wstring kind = platform::From_Latin1(platform::Image(c.Kind));
      SCOPED_TRACE(platform::To_UTF8(kind) + " of " + std::to_string(c.Length));
      std::wstring text;
      for (std::size_t i = 0; i < c.Length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
      const std::wstring name(45, L'n');
      // One run of keys makes the element, steps into it and gives it two attributes, the second
      // with a name and a value of 45 characters each.
      Type(L"MAKE " + kind + L"\nd\n" + text + L"\nSWITCH " + std::to_wstring(++child) +
           L"\nATTRIBUTE\nsize\n12\nATTRIBUTE\n" + name + L"\n" + std::wstring(45, L'v') +
           L"\n");
      agency.out.Take();
      // PRINT 0 prints the current element in both twins. A plain PRINT would show the root in
      // ENGINE.
      Type(L"PRINT 0\n");
      const auto screen = Screen();
      EXPECT_EQ(screen.Bells(), 0);
      const std::wstring shown = (c.Label + text).substr(0, 57);
      // Cut to 57 characters, or filled up with blanks: 54 characters for SYSTEM get three. Either
      // way the frame must follow.
      EXPECT_EQ(screen.Row(9).substr(61, 58), shown + std::wstring(57 - shown.size(), L' ') + L"|");
      EXPECT_EQ(screen.Row(13).substr(61, 8), L"size= 12");
      EXPECT_EQ(screen.Row(14).substr(61, 58), name + L"=" + std::wstring(11, L'v') + L"|");
      // Back to the root, so that the next MAKE adds a sibling and `child` goes on numbering the
      // root's children.
      Type(L"PARENT\n");
    }
    EXPECT_EQ(Nav().Root->Data.Children.Length(), static_cast<std::int32_t>(cases.size()));
  }
}

// A number past the last child, however large, changes nothing.
TEST_F(Editor, NumbersBeyondTheChildrenChangeNothing) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  Type(L"MAKE SYSTEM\ns1\none\nMAKE SYSTEM\ns2\ntwo\n");
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and pick the first child. The longest
  // number does not even fit in 64 bits.
  for (const wchar_t* line : {L"SWITCH 3", L"SWITCH 4294967297", L"SWITCH 99999999999",
                              L"SWITCH 99999999999999999999999", L"REMOVE 3",
                              L"REMOVE 4294967297", L"REMOVE 99999999999", L"PRINT 4294967297"}) {
    agency.out.Take();
    Type(std::wstring(line) + L"\n");
    EXPECT_EQ(Nav().Current, Nav().Root) << platform::To_UTF8(line);
    EXPECT_EQ(Nav().Root->Data.Children.Length(), 2) << platform::To_UTF8(line);
    // This is the text a wrapped PRINT would show, since child 1 holds "one".
    EXPECT_FALSE(Screen().Shows(L"System : one")) << platform::To_UTF8(line);
  }
  Type(L"SWITCH 2\n");
  EXPECT_EQ(*Nav().Current->Data.Name, L"s2");
}

// A change whose save fails rings and is taken out again: the tree stays as its file has it.
TEST_F(Editor, AFailedSaveRingsAndTakesTheChangeBack) {
  {
    // Written before the file system starts to fail, so that MAKE LICENSE finds its text and gets
    // as far as the save.
    std::ofstream gpl(folder / "gpl.txt");
    for (int i = 1; i <= 310; ++i) gpl << "line " << i << "\n";
  }
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  const std::string file = platform::Read_File(folder / "plant.txt");
  {
    platform::Failing_File_System failing(0);
    // The failing file system is in force until the end of this block, and the MAKE after it finds
    // the ordinary one again.
    platform::Scoped_File_System scope(failing);
    for (const wchar_t* keys : {L"MAKE SYSTEM\ns\nt\n", L"MAKE LICENSE\n", L"ATTRIBUTE\nk\nv\n"}) {
      const int bells = Bells();
      Type(keys);
      EXPECT_EQ(Bells(), bells + 1) << platform::To_UTF8(keys);
      // Both counts are checked: Children is what the tree holds, Child_Count the number kept with
      // the element. An undo that missed one of them would leave the two apart.
      EXPECT_EQ(Nav().Root->Data.Children.Length(), 0) << platform::To_UTF8(keys);
      EXPECT_EQ(Nav().Root->Data.Child_Count, 0) << platform::To_UTF8(keys);
      EXPECT_EQ(Nav().Root->Data.Table.Attribute_Count, 0) << platform::To_UTF8(keys);
      EXPECT_EQ(platform::Read_File(folder / "plant.txt"), file) << platform::To_UTF8(keys);
    }
    Type(L"SWITCH 1\nLIST\n");
    EXPECT_EQ(View().Output_Count, 0u);
  }
  Type(L"MAKE SYSTEM\ns\nt\n");  // writes again once the file system works
  EXPECT_EQ(File_Lines("plant.txt")[4], " 1");
}

TEST_F(Editor, AFailedFirstSaveLeavesTheEditorEmpty) {
  Make(Twin_Enum::MASTER);
  editor->Wake.Call(0);
  {
    platform::Failing_File_System failing(0);
    platform::Scoped_File_System scope(failing);
    // The very first element, so taking it back means no root, no current element, an empty path
    // and no file name.
    Make_Program();
  }
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(Nav().Root, nullptr);
  EXPECT_EQ(Nav().Current, nullptr);
  EXPECT_TRUE(Nav().Path.Is_Empty());
  EXPECT_EQ(View().File_Name, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder / "plant.txt"));
  Make_Program();  // the same name can be taken now
  EXPECT_EQ(File_Lines("plant.txt")[3], "Demo");
}

// A PROGRAM's text becomes a file name: an unsafe name or one whose file exists makes nothing
// and leaves every file as it was.
TEST_F(Editor, ProgramTextMustNameANewSafeFile) {
  std::ofstream(folder / "qod-account.txt") << "login:digest\n";
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  int bells = 0;
  // The first name is refused because its file exists, the others for their characters. "my plant"
  // passes Safe_File_Word but not here, where a blank is refused too.
  for (const wchar_t* text : {L"qod-account", L"my plant", L"../plant", L".plant", L"-plant",
                              L"a/b", L"\x263A"}) {
    Type(std::wstring(L"MAKE PROGRAM\nDemo\n") + text + L"\n");
    // One bell for each refused name. The form closes with it, so the next round starts from the
    // command line again.
    EXPECT_EQ(Bells(), ++bells) << platform::To_UTF8(text);
    EXPECT_EQ(Nav().Root, nullptr) << platform::To_UTF8(text);
    EXPECT_EQ(View().File_Name, std::nullopt) << platform::To_UTF8(text);
    EXPECT_EQ(View().Form_Kind, Element_Enum::NONE) << platform::To_UTF8(text);
  }
  EXPECT_EQ(platform::Read_File(folder / "qod-account.txt"), "login:digest\n");
  EXPECT_EQ(folder.Entries().size(), 1u);

  // The refusals left nothing behind that would stop a good name from being taken.
  Make_Program();
  Type(L"MAKE PROGRAM\nsub\nqod-account\n");  // below the root it names no file
  EXPECT_EQ(Nav().Root->Data.Children.Length(), 1);
  EXPECT_EQ(View().File_Name, std::optional<std::string>("plant.txt"));
  EXPECT_EQ(platform::Read_File(folder / "qod-account.txt"), "login:digest\n");
}

// LOAD into a tree reads the file's elements under the current element; the editor keeps its
// own file, so the file read from is never written over.
TEST_F(Editor, LoadIntoATreeKeepsTheEditorsFile) {
  {
    Q::Engine::Element_Navigator build;
    auto root = Q::Engine::New_Element_From_Form(L"Other", L"other", 1, Element_Enum::SYSTEM);
    Q::Engine::Add_Element(build, root);
    Q::Engine::Save_Element_Tree(root, folder / "other.txt");
  }
  const std::string other = platform::Read_File(folder / "other.txt");
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  Type(L"MAKE MACHINE\nm\nt\n");  // the root now announces one child to read
  Type(L"LOAD other\n");
  EXPECT_EQ(Bells(), 0);
  EXPECT_EQ(View().File_Name, std::optional<std::string>("plant.txt"));
  ASSERT_EQ(Nav().Root->Data.Children.Length(), 2);
  // Element counts from 1, so the loaded element comes after the machine that was already there.
  EXPECT_EQ(*Nav().Root->Data.Children.Element(2)->Data.Name, L"Other");
  // Two commands that each save the tree. The loaded element must end up in plant.txt with the
  // rest, while other.txt keeps its bytes.
  Type(L"ATTRIBUTE\nk\nv\nMAKE AXIOM\na\nt\n");
  EXPECT_EQ(platform::Read_File(folder / "other.txt"), other);
  const auto lines = File_Lines("plant.txt");
  EXPECT_EQ(lines[3], "Demo");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Other"), lines.end());
}

// An attribute name with a blank or "=" would read back as another one: the form refuses it.
TEST_F(Editor, AttributeNamesThatWouldChangeOnReloadAreRefused) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  int bells = 0;
  // An equals sign, alone or inside, and a blank at any place: before, within or behind the name.
  for (const wchar_t* name : {L"k=v", L"my size", L"=", L"a ", L" a"}) {
    Type(std::wstring(L"ATTRIBUTE\n") + name + L"\n");
    EXPECT_EQ(Bells(), ++bells) << platform::To_UTF8(name);
    EXPECT_EQ(View().Last_Command, Element_Cmd_Enum::ATTRIBUTE);  // still on the name field
    // Ctrl-A clears the refused name but leaves the form open. Pressing it twice shows that it
    // also does no harm on an empty form.
    Type(std::wstring(1, L'\x01') + L"\x01");
    Type(L"x\n");  // Ctrl-A left the form open: a plain name goes through
    Type(L"1\n");
  }
  // Each of the five rounds ends with one accepted x, so five attributes have the same name and
  // every line with an equals sign reads "x= 1".
  EXPECT_EQ(Nav().Root->Data.Table.Attribute_Count, 5);
  for (const auto& line : File_Lines("plant.txt"))
    EXPECT_TRUE(line.find('=') == std::string::npos || line == "x= 1") << line;
}

// DEL on an empty field of either form changes nothing on the screen.
TEST_F(Editor, DelOnAnEmptyFieldDrawsNothing) {
  Make(Twin_Enum::ENGINE);
  editor->Wake.Call(0);
  Make_Program();
  // An empty name field in each form, and the empty second field of MAKE after a name was entered.
  for (const wchar_t* open : {L"MAKE SYSTEM\n", L"ATTRIBUTE\n", L"MAKE SYSTEM\nname\n"}) {
    Type(open);
    View();
    agency.out.Take();
    // View runs before the Take and again after the DEL, so no late drawing of an earlier key is
    // counted and none of this key is missed.
    Type(L"\x7f");
    View();
    EXPECT_EQ(agency.out.Peek(), "") << platform::To_UTF8(open);
    Type(std::wstring(1, L'\x01'));
    // Ctrl-A closes only the MAKE form. The attribute form has to be filled in, or the next
    // command would be typed into it.
    if (View().Last_Command == Element_Cmd_Enum::ATTRIBUTE) Type(L"a\nb\n");
  }
}

// Repeats the fixture with 48 lines, the height at which the window layout throws.
class Small_Terminal : public Editor {
 protected:
  Small_Terminal() : Editor(48) {}
};

TEST_F(Small_Terminal, WakeRingsAndDrawsNothing) {
  Make(Twin_Enum::ENGINE);
  agency.out.Take();
  editor->Wake.Call(0);
  // Exactly one bell and no other byte: the failed layout must stop the wake before any window is
  // drawn.
  EXPECT_EQ(agency.out.Peek(), "\a");
  Type(L"LIST\n");  // keys are still served: nothing can be drawn, each try rings
  View();
  // find_first_not_of gives npos when the output holds nothing but bells. The command is still
  // understood, as Last_Command shows.
  EXPECT_EQ(agency.out.Peek().find_first_not_of('\a'), std::string::npos);
  EXPECT_EQ(View().Last_Command, Element_Cmd_Enum::LIST);
}

}  // namespace
