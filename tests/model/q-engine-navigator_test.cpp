/*
 * Checks a cursor over an element tree: a root, a current element and a path of the elements that
 * steps down have left. Trees are built by adding under the current element and stepping to
 * children by 1-based place; they are then walked, searched, loaded from text, given licence
 * elements and pruned. Loading is judged through the text form, by writing a tree, reading it back
 * and comparing. Failing calls are followed by checks of what stayed put, since root, current and
 * path must agree for the next step to work.
 */
#include "model/q-engine-navigator.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Engine;
using Q::Element_Enum;
using Q::Tree_Format::Wide_Input;
using Q::Tree_Format::Wide_Output;

// The fixed date makes the written text the same on each run. A LICENSE gets no Text because its
// content is held in Data.License, while saving the other kinds fails without a Text, hence the
// default.
Element_Access Named(Element_Enum kind, std::wstring name, std::wstring text = L"t") {
  Element_Access e = New_Element(kind);
  e->Data.Name = std::move(name);
  e->Data.Date = platform::UTC_Time_Value("2024-05-02 08:30:00");
  if (kind != Element_Enum::LICENSE) e->Data.Text = std::move(text);
  return e;
}

// Raw pointers make the comparison one of identity, so the two elements named X in the sample tree
// stay distinct. They own nothing and are valid only while the tree or a handle holds the
// elements.
std::vector<ELEMENT_CLASS*> Path_Of(const Element_Navigator& nav) {
  std::vector<ELEMENT_CLASS*> path;
  for (const auto& e : nav.Path) path.push_back(e.get());
  return path;
}

std::vector<std::wstring> Child_Names(const Element_Access& e) {
  std::vector<std::wstring> names;
  // A nameless element shows as "?" instead of throwing, so a failed comparison still lists the
  // remaining children.
  for (const auto& c : e->Data.Children) names.push_back(c->Data.Name.value_or(L"?"));
  return names;
}

std::vector<std::int32_t> Child_Numbers(const Element_Access& e) {
  std::vector<std::int32_t> numbers;
  for (const auto& c : e->Data.Children) numbers.push_back(c->Data.Number);
  return numbers;
}

// Two trees are taken as equal when this text is equal, which covers kinds, numbers, dates, names,
// counts, texts and attributes at once.
std::string Tree_Text(const Element_Access& root) {
  Wide_Output out;
  Save_Element_Subtree(root, out);
  return out.Content();
}

Wide_Input Input_Of(const std::string& utf8) {
  std::vector<std::wstring> lines;
  for (const auto& line : model_test::Split_Lines(utf8)) lines.push_back(platform::From_UTF8(line));
  return Wide_Input(std::move(lines));
}

// R { A { A1, A2 { X } }, B, C { X } }
struct Sample_Tree {
  // The handles share ownership with the tree, so a test can compare against an element or change
  // it without walking to it first.
  Element_Navigator Nav;
  Element_Access R, A, A1, A2, X1, B, C, X2;
  Sample_Tree() {
    R = Named(Element_Enum::PROGRAM, L"R");
    Add_Element(Nav, R);
    A = Named(Element_Enum::MACHINE, L"A");
    B = Named(Element_Enum::MACHINE, L"B");
    C = Named(Element_Enum::MACHINE, L"C");
    Add_Element(Nav, A);
    Add_Element(Nav, B);
    Add_Element(Nav, C);
    // Adding leaves the current element where it is, so A, B and C became siblings under R. The
    // step down to A is what makes A1 and A2 its children.
    Select_Child(Nav, 1);
    A1 = Named(Element_Enum::CLASS, L"A1");
    A2 = Named(Element_Enum::CLASS, L"A2");
    Add_Element(Nav, A1);
    Add_Element(Nav, A2);
    Select_Child(Nav, 2);
    X1 = Named(Element_Enum::AXIOM, L"X");
    Add_Element(Nav, X1);
    Select_Root(Nav);
    Select_Child(Nav, 3);
    X2 = Named(Element_Enum::AXIOM, L"X");
    Add_Element(Nav, X2);
    // Tests start at R with a path of one entry; those that count path entries rely on this.
    Select_Root(Nav);
  }
};

// ---------------------------------------------------------------------------------------------
// Walking

TEST(Engine_Navigator, AddElementMakesTheRootThenAppendsUnderCurrent) {
  Element_Navigator nav;
  Element_Access r = Named(Element_Enum::PROGRAM, L"R");
  // A stray number shows that becoming the root overwrites it with 1.
  r->Data.Number = 7;
  Add_Element(nav, r);
  EXPECT_EQ(nav.Root, r);
  EXPECT_EQ(nav.Current, r);
  EXPECT_EQ(r->Data.Number, 1);
  EXPECT_EQ(Path_Of(nav), std::vector<ELEMENT_CLASS*>{r.get()});

  Element_Access a = Named(Element_Enum::AXIOM, L"a"), b = Named(Element_Enum::AXIOM, L"b");
  Add_Element(nav, a);
  Add_Element(nav, b);
  EXPECT_EQ(b->Data.Number, 2);
  EXPECT_EQ(r->Data.Child_Count, 2);
  // Current stays on r after both additions; otherwise b would have landed under a, with number 1
  // instead of 2.
  EXPECT_EQ(nav.Current, r);
  EXPECT_EQ(nav.Path.Length(), 1);
  EXPECT_THROW(Add_Element(nav, nullptr), platform::Constraint_Error);
}

TEST(Engine_Navigator, ChildParentAndRoot) {
  Sample_Tree t;
  auto& nav = t.Nav;
  EXPECT_TRUE(Select_Child(nav, 1));
  EXPECT_EQ(nav.Current, t.A);
  // The path starts with the root itself, and a step down appends the element being left. One step
  // from R therefore gives R twice, and the length is the depth plus one.
  EXPECT_EQ(Path_Of(nav), (std::vector<ELEMENT_CLASS*>{t.R.get(), t.R.get()}));
  Select_Parent(nav);
  EXPECT_EQ(nav.Current, t.R);
  EXPECT_EQ(Path_Of(nav), std::vector<ELEMENT_CLASS*>{t.R.get()});
  // At the root there is nothing to go back to: the call keeps the first path entry, so repeated
  // calls cannot empty the path.
  Select_Parent(nav);
  EXPECT_EQ(nav.Current, t.R);
  EXPECT_EQ(nav.Path.Length(), 1);

  // A place past the last child is an ordinary "no" that leaves current and path alone, unlike
  // place 0 below, which throws.
  EXPECT_FALSE(Select_Child(nav, 4));  // three children
  EXPECT_TRUE(Select_Child(nav, 1));
  EXPECT_FALSE(Select_Child(nav, 3));  // two children
  EXPECT_EQ(nav.Current, t.A);
  EXPECT_EQ(nav.Path.Length(), 2);
  EXPECT_TRUE(Select_Child(nav, 2));
  EXPECT_TRUE(Select_Child(nav, 1));
  EXPECT_FALSE(Select_Child(nav, 1));  // a leaf
  EXPECT_EQ(nav.Current, t.X1);
  Select_Root(nav);
  EXPECT_EQ(nav.Current, t.R);
  EXPECT_EQ(Path_Of(nav), std::vector<ELEMENT_CLASS*>{t.R.get()});

  EXPECT_THROW(Select_Child(nav, 0), platform::Constraint_Error);
  EXPECT_EQ(nav.Path.Length(), 2);  // the entry stays, as the step down had begun

  Element_Navigator empty;
  EXPECT_FALSE(Select_Child(empty, 1));
  Select_Root(empty);  // no tree: nothing
  EXPECT_TRUE(empty.Path.Is_Empty());
  EXPECT_EQ(empty.Current, nullptr);
  Select_Parent(empty);
  EXPECT_EQ(empty.Current, nullptr);
}

TEST(Engine_Navigator, SearchFindsDescendantsOnlyFirstInPreOrderExactCase) {
  Sample_Tree t;
  auto& nav = t.Nav;
  EXPECT_FALSE(Search_Element(nav, L"R"));  // not the current element itself
  EXPECT_FALSE(Search_Element(nav, L"x"));  // case counts
  EXPECT_EQ(nav.Current, t.R);
  EXPECT_EQ(nav.Path.Length(), 1);

  EXPECT_TRUE(Search_Element(nav, L"X"));
  EXPECT_EQ(nav.Current, t.X1);  // under A, before the one under C
  // A search that succeeds builds the same path as stepping would: R, then the elements left on
  // the way, R, A and A2. That is why Select_Parent works directly afterwards.
  EXPECT_EQ(Path_Of(nav), (std::vector<ELEMENT_CLASS*>{t.R.get(), t.R.get(), t.A.get(), t.A2.get()}));
  Select_Parent(nav);
  EXPECT_EQ(nav.Current, t.A2);

  Select_Root(nav);
  Select_Child(nav, 3);
  EXPECT_TRUE(Search_Element(nav, L"X"));
  EXPECT_EQ(nav.Current, t.X2);
  // The search starts from X2, now current, so an element elsewhere in the tree is out of its
  // reach.
  EXPECT_FALSE(Search_Element(nav, L"A1"));  // not below X2

  Select_Root(nav);
  t.B->Data.Name.reset();
  EXPECT_TRUE(Search_Element(nav, L"A1"));  // found before the nameless B is met
  Select_Root(nav);
  // Pre-order runs A, A1, A2, X, B, C, so looking for C must compare the nameless B first and
  // throws there. The position is still R.
  EXPECT_THROW(Search_Element(nav, L"C"), platform::Constraint_Error);
  EXPECT_EQ(nav.Current, t.R);

  Element_Navigator empty;
  EXPECT_THROW(Search_Element(empty, L"R"), platform::Constraint_Error);
}

TEST(Engine_Navigator, ChildByName) {
  Sample_Tree t;
  // The element itself is compared before its direct children, so asking R for "R" gives R back,
  // whereas Search_Element leaves its starting element out.
  EXPECT_EQ(Element_Child_By_Name(t.R, L"R"), t.R);
  EXPECT_EQ(Element_Child_By_Name(t.R, L"B"), t.B);
  EXPECT_EQ(Element_Child_By_Name(t.R, L"A1"), nullptr);  // a grandchild
  EXPECT_EQ(Element_Child_By_Name(nullptr, L"R"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reading files into the navigator

TEST(Engine_Navigator, RoundTripLeavesTheRootCurrent) {
  Element_Access root = Named(Element_Enum::PROGRAM, L"root");
  Element_Navigator build;
  Add_Element(build, root);
  Add_Element(build, Named(Element_Enum::MACHINE, L"A"));
  Add_Element(build, Named(Element_Enum::MACHINE, L"B"));
  Select_Child(build, 1);
  Add_Element(build, Named(Element_Enum::CLASS, L"A1"));
  const std::string text = Tree_Text(root);
  EXPECT_EQ(model_test::Split_Lines(text)[0], "PROGRAM");

  Element_Navigator nav;
  // Reading stops once the announced child counts are filled, here two under the root and one
  // under A. The extra block is cut short and would show up in the counts if it were read.
  Wide_Input in = Input_Of(text + "SYSTEM\n 1\n");  // lines after the tree are ignored
  Load_Element_Subtree(nav, in);
  ASSERT_NE(nav.Root, nullptr);
  EXPECT_EQ(nav.Current, nav.Root);
  EXPECT_EQ(nav.Path.Length(), 1);
  EXPECT_EQ(Child_Names(nav.Root), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(Child_Names(nav.Root->Data.Children.Element(1)), std::vector<std::wstring>{L"A1"});
  EXPECT_EQ(Tree_Text(nav.Root), text);
}

// Announced counts decide where blocks go. A wants two children, so it takes A1 and then B,
// although B was numbered 2 as if under the root. The root is left with one child of its three,
// and the counts are set to what is really held.
TEST(Engine_Navigator, ChildCountsMatchWhatIsHeldAfterAShortFile) {
  // The root announces three children, its first child two; the file holds A { A1 } and B.
  const std::string date = "2024-05-02 08:30:00";
  const std::string text = "PROGRAM\n 1\n" + date + "\nroot\n 3\nt\n 0\n" +
                           "MACHINE\n 1\n" + date + "\nA\n 2\nt\n 0\n" +
                           "CLASS\n 1\n" + date + "\nA1\n 0\nt\n 0\n" +
                           "MACHINE\n 2\n" + date + "\nB\n 4\n";
  Element_Navigator nav;
  Wide_Input in = Input_Of(text);
  Load_Element_Subtree(nav, in);
  ASSERT_NE(nav.Root, nullptr);
  const auto& root = nav.Root;
  EXPECT_EQ(root->Data.Child_Count, 1);
  const auto& a = root->Data.Children.Element(1);
  EXPECT_EQ(a->Data.Child_Count, 2);
  EXPECT_EQ(Child_Names(a), (std::vector<std::wstring>{L"A1", L"B"}));
  EXPECT_EQ(a->Data.Children.Element(2)->Data.Child_Count, 0);  // cut inside its block
  // Every walk stays within what is held.
  EXPECT_FALSE(Select_Child(nav, 2));
  Q::Strings::WIDE_STRING_SET lines(100);
  // Two lines come from the texts of A and A1; B was cut off before its text line and adds none.
  EXPECT_EQ(Collect_Element_Texts(root, lines, 0), 2u);
}

TEST(Engine_Navigator, MalformedFileChangesNothing) {
  Sample_Tree t;
  auto& nav = t.Nav;
  // With A current, a successful load would append below A, so a partial result would show in the
  // text of t.R.
  Select_Child(nav, 1);
  const std::string before = Tree_Text(t.R);
  const std::string date = "2024-05-02 08:30:00";
  // The file's root, then a child whose number line is 0.
  Wide_Input bad = Input_Of("PROGRAM\n 1\n" + date + "\nf\n 1\nt\n 0\n" + "AXIOM\n 0\n" + date +
                            "\nx\n 0\nt\n 0\n");
  // The first block, f, is well formed and the fault lies in its child. Nothing of f may be
  // attached either: the load takes effect as a whole or not at all.
  EXPECT_THROW(Load_Element_Subtree(nav, bad), platform::Constraint_Error);
  EXPECT_EQ(Tree_Text(t.R), before);
  EXPECT_EQ(nav.Current, t.A);
  EXPECT_EQ(nav.Path.Length(), 2);

  Element_Navigator fresh;
  // The same fault in an empty navigator, where a partial load would have left a root behind.
  Wide_Input bad2 = Input_Of("PROGRAM\n 1\n" + date + "\nf\n 1\nt\n 0\n" + "AXIOM\n 0\n");
  EXPECT_THROW(Load_Element_Subtree(fresh, bad2), platform::Constraint_Error);
  EXPECT_EQ(fresh.Root, nullptr);
  EXPECT_EQ(fresh.Current, nullptr);
  EXPECT_TRUE(fresh.Path.Is_Empty());
}

TEST(Engine_Navigator, LoadIntoAnExistingTreeAppendsAsManyAsCurrentAnnounces) {
  Sample_Tree t;
  auto& nav = t.Nav;
  Select_Child(nav, 1);  // A holds two children, so two elements are read
  Element_Access other = Named(Element_Enum::SYSTEM, L"F1");
  // Three elements are offered and two are taken, the number A held when the load began; F3 stays
  // unread.
  const std::string text = Tree_Text(other) + Tree_Text(Named(Element_Enum::SYSTEM, L"F2")) +
                           Tree_Text(Named(Element_Enum::SYSTEM, L"F3"));
  Wide_Input in = Input_Of(text);
  Load_Element_Subtree(nav, in);
  EXPECT_EQ(Child_Names(t.A), (std::vector<std::wstring>{L"A1", L"A2", L"F1", L"F2"}));
  EXPECT_EQ(t.A->Data.Child_Count, 4);
  EXPECT_EQ(nav.Current, t.A);
}

TEST(Engine_Navigator, ElementFiles) {
  model_test::Scratch_Folder folder;
  Element_Navigator nav;
  // The stream is closed before the load, so the file exists and is empty. That counts as no tree,
  // while a missing file is an error.
  std::ofstream(folder / "empty.txt").close();
  Load_Element_File(nav, folder / "empty.txt");
  EXPECT_EQ(nav.Root, nullptr);
  EXPECT_TRUE(nav.Path.Is_Empty());
  EXPECT_THROW(Load_Element_File(nav, folder / "missing.txt"), platform::Io_Error);

  // The temporary stream is destroyed at the end of this statement, which flushes the line before
  // the file is read.
  std::ofstream(folder / "last.txt") << "SYSTEM\n";
  Load_Element_File(nav, folder / "last.txt");
  ASSERT_NE(nav.Root, nullptr);
  EXPECT_EQ(nav.Root->Kind, Element_Enum::SYSTEM);
  EXPECT_FALSE(nav.Root->Data.Name);  // defaults, not loaded
}

// ---------------------------------------------------------------------------------------------
// Licence element and removal

void Write_Licence(const std::filesystem::path& file, int lines) {
  // Binary mode keeps the line ends and the single byte \xE9 as written. That byte alone is not
  // valid UTF-8, so the licence reader has to take bytes as characters.
  std::ofstream out(file, std::ios::binary);
  for (int i = 1; i <= lines; ++i) {
    out << "gpl " << i;
    if (i == 300) out << " \xE9";  // a Latin-1 byte: one character of that code
    out << "\n";
  }
}

TEST(Engine_Navigator, LicenceElementHoldsLines296To308) {
  model_test::Scratch_Folder folder;
  Write_Licence(folder / "gpl.txt", 310);
  Element_Navigator nav;
  Add_License_Element(nav, folder / "gpl.txt");  // no tree: nothing
  EXPECT_EQ(nav.Root, nullptr);

  Add_Element(nav, Named(Element_Enum::PROGRAM, L"Demo"));
  Add_Element(nav, Named(Element_Enum::AXIOM, L"a"));
  Add_License_Element(nav, folder / "gpl.txt");
  // A second call adds a second licence and does not replace the first, giving children 2 and 3
  // behind the axiom.
  Add_License_Element(nav, folder / "gpl.txt");
  const auto& root = nav.Root;
  ASSERT_EQ(root->Data.Children.Length(), 3);
  EXPECT_EQ(root->Data.Child_Count, 3);
  for (int i : {2, 3}) {
    const auto& licence = root->Data.Children.Element(i);
    EXPECT_EQ(licence->Kind, Element_Enum::LICENSE);
    EXPECT_EQ(*licence->Data.Name, L"License");
    EXPECT_EQ(licence->Data.Number, i);
    ASSERT_EQ(licence->Data.License->Count, 13u);
    EXPECT_EQ(licence->Data.License->Line(1), L"gpl 296");
    EXPECT_EQ(licence->Data.License->Line(5), L"gpl 300 \xE9");
    EXPECT_EQ(licence->Data.License->Line(13), L"gpl 308");
    EXPECT_FALSE(licence->Data.Text);
  }

  Write_Licence(folder / "short.txt", 307);
  // With 307 lines the last one wanted is missing. The error comes before anything is appended, so
  // the root keeps three children; 308 lines, tried below, are just enough.
  EXPECT_THROW(Add_License_Element(nav, folder / "short.txt"), platform::End_Error);
  EXPECT_THROW(Add_License_Element(nav, folder / "none.txt"), platform::Io_Error);
  EXPECT_EQ(root->Data.Children.Length(), 3);

  Write_Licence(folder / "exact.txt", 308);
  Add_License_Element(nav, folder / "exact.txt");
  EXPECT_EQ(root->Data.Children.Length(), 4);
}

TEST(Engine_Navigator, RemovingAChildRenumbersTheOnesBehind) {
  Element_Navigator nav;
  Add_Element(nav, Named(Element_Enum::PROGRAM, L"R"));
  for (const wchar_t* name : {L"c1", L"c2", L"c3", L"c4"})
    Add_Element(nav, Named(Element_Enum::AXIOM, name));
  // This handle outlives the removal, which empties the element's data but cannot destroy the
  // object while the handle is held.
  Element_Access removed = nav.Root->Data.Children.Element(2);
  Remove_Child(nav, 2);
  EXPECT_EQ(Child_Names(nav.Root), (std::vector<std::wstring>{L"c1", L"c3", L"c4"}));
  // The numbers follow the places again: c3 goes from 3 to 2 and c4 from 4 to 3.
  EXPECT_EQ(Child_Numbers(nav.Root), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(nav.Root->Data.Child_Count, 3);
  EXPECT_FALSE(removed->Data.Name);  // released, and still a valid handle

  // Places outside 1 to 3 are ignored here, where Select_Child throws for 0. Place 4 was valid
  // before the removal.
  for (int bad : {0, -1, 4}) Remove_Child(nav, bad);
  EXPECT_EQ(nav.Root->Data.Children.Length(), 3);
  Element_Navigator empty;
  Remove_Child(empty, 1);
}

}  // namespace
