/*
 * Checks the elements themselves: creating them by kind, freeing subtrees, their text form, and
 * their printing to windows and line sets. An element is saved as a block of lines, kind first,
 * and a tree as blocks in pre-order, whose child counts tell the reader where the next block
 * belongs. Most file tests write a block, compare it line by line and read it back. Printing tests
 * record what is drawn and compare position, colour and text. Helpers build trees by hand, so
 * numbers and child counts are theirs to keep right.
 */
#include "model/q-engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/q/q-errors.hpp"
#include "model/model_test_support.hpp"
#include "model/q-engine-navigator.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Engine;
using Q::Element_Enum;
using Q::Tree_Format::Wide_Input;
using Q::Tree_Format::Wide_Output;
using model_test::Drawn;
using model_test::White;

platform::Time Utc(std::string_view text) { return platform::UTC_Time_Value(text); }

// Serves both as the date given to elements and as the third line expected in their blocks, so it
// must keep the exact form that Save writes.
constexpr const char* Date_Line = "2024-05-02 08:30:00";

// Gives an element what Save requires: a name, and a Text for kinds other than LICENSE. A LICENSE
// still needs its line set from the test before it can be saved.
Element_Access Named(Element_Enum kind, std::wstring name, std::wstring text = L"t") {
  Element_Access e = New_Element(kind);
  e->Data.Name = std::move(name);
  e->Data.Date = Utc(Date_Line);
  if (kind != Element_Enum::LICENSE) e->Data.Text = std::move(text);
  return e;
}

// Appends child under parent, numbered by its place, as the editors do.
Element_Access Adopt(const Element_Access& parent, Element_Access child) {
  // The number is taken before the append, so the first child gets 0 + 1 = 1. Child_Count is a
  // separate field and has to be raised by hand to match Children.
  child->Data.Number = parent->Data.Children.Length() + 1;
  parent->Data.Children.Append(child);
  parent->Data.Child_Count += 1;
  return child;
}

// Covers the one element without its children, who show only in the count line; Tree_Text writes
// the whole subtree.
std::vector<std::string> Block(const ELEMENT_CLASS& item) {
  Wide_Output out;
  item.Save(out);
  return model_test::Split_Lines(out.Content());
}

std::string Tree_Text(const Element_Access& root) {
  Wide_Output out;
  Save_Element_Subtree(root, out);
  return out.Content();
}

// Takes lines rather than one text, so a case can state blank lines and the exact point where the
// input ends.
Wide_Input Input_Of(const std::vector<std::string>& lines) {
  std::vector<std::wstring> wide;
  for (const auto& line : lines) wide.push_back(platform::From_UTF8(line));
  return Wide_Input(std::move(wide));
}

std::shared_ptr<Q::Strings::WIDE_STRING_SET> License_Lines(int count) {
  // The capacity equals the count, so the set is exactly full; a count of 0 gives an empty set,
  // which is still different from having no set.
  auto set = std::make_shared<Q::Strings::WIDE_STRING_SET>(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) set->Add_Line(L"licence line " + std::to_wstring(i));
  return set;
}

std::vector<std::wstring> Set_Lines(const Q::Strings::WIDE_STRING_SET& set) {
  std::vector<std::wstring> lines;
  // Lines are numbered from 1 to Count, and Count is what the set holds now, not its capacity.
  for (std::size_t i = 1; i <= set.Count; ++i) lines.push_back(set.Line(i));
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Elements

TEST(Engine_Elements, FactoryGivesEachKindItsClassWithDefaults) {
  // In POSIX notation CET-1 means one hour ahead of UTC. The default date is midnight of
  // 1970-01-01 in local time, so its UTC value below depends on this zone being set first.
  model_test::Set_Time_Zone("CET-1");
  EXPECT_EQ(New_Element(Element_Enum::NONE), nullptr);
  // Value 0 is NONE, for which the factory gives null; 1 to 15 are the kinds that get an object.
  for (int k = 1; k < 16; ++k) {
    const auto kind = platform::Val<Element_Enum>(k);
    Element_Access e = New_Element(kind);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Kind, kind);
    EXPECT_EQ(e->Data.Kind, kind);
    EXPECT_EQ(e->Data.Number, 1);
    EXPECT_FALSE(e->Data.Name);
    EXPECT_EQ(e->Data.Date, Utc("1969-12-31 23:00:00"));  // local midnight, one hour ahead
    EXPECT_EQ(e->Data.Child_Count, 0);
    EXPECT_TRUE(e->Data.Children.Is_Empty());
    EXPECT_EQ(e->Data.Table.Attribute_Max, 10);
    EXPECT_EQ(e->Data.Table.Attribute_Count, 0);
    EXPECT_FALSE(e->Data.Text);
    EXPECT_FALSE(e->Data.License);
  }
  // The Kind field alone would not show that the factory picked the right class, so the dynamic
  // type is checked for two kinds.
  EXPECT_NE(dynamic_cast<MACHINE_CLASS*>(New_Element(Element_Enum::MACHINE).get()), nullptr);
  EXPECT_NE(dynamic_cast<LICENSE_CLASS*>(New_Element(Element_Enum::LICENSE).get()), nullptr);
}

TEST(Engine_Elements, FormTakesAtMost45CharactersAndNeedsATextKind) {
  // The limit counts characters, not bytes: 45 of U+263A would be 135 bytes in UTF-8 and must
  // still pass.
  const std::wstring name45(45, L'n'), line45(45, L'\x263A');
  // Taken before the call because the form stamps the element with the present time, which can
  // only be bounded, not predicted.
  const platform::Time before = platform::Time::Clock();
  Element_Access e = New_Element_From_Form(name45, line45, 3, Element_Enum::AXIOM);
  EXPECT_EQ(*e->Data.Name, name45);
  EXPECT_EQ(*e->Data.Text, line45);
  EXPECT_EQ(e->Data.Number, 3);
  EXPECT_GE(e->Data.Date, before);

  // One character more, 46, is refused rather than cut, for the name and for the text alike.
  EXPECT_THROW(New_Element_From_Form(name45 + L"n", L"x", 1, Element_Enum::AXIOM),
               Q::Errors::SPEC_ERROR);
  EXPECT_THROW(New_Element_From_Form(L"x", line45 + L"x", 1, Element_Enum::AXIOM),
               Q::Errors::SPEC_ERROR);
  // A LICENSE holds lines instead of a Text, and NONE has no element at all, so the form has
  // nowhere to put its text line.
  EXPECT_THROW(New_Element_From_Form(L"x", L"y", 1, Element_Enum::LICENSE), Q::Errors::SPEC_ERROR);
  EXPECT_THROW(New_Element_From_Form(L"x", L"y", 1, Element_Enum::NONE), Q::Errors::SPEC_ERROR);
}

TEST(Engine_Elements, ChildByIndex) {
  Element_Access root = Named(Element_Enum::SYSTEM, L"R");
  Element_Access a = Adopt(root, Named(Element_Enum::MACHINE, L"A"));
  // Index 0 stands for the element itself and is answered without looking into it, which is why
  // null with 0 gives null while null with 1 throws.
  EXPECT_EQ(Element_Child(root, 0), root);
  EXPECT_EQ(Element_Child(nullptr, 0), nullptr);
  EXPECT_EQ(Element_Child(root, 1), a);
  EXPECT_THROW(Element_Child(root, 2), platform::Constraint_Error);
  EXPECT_THROW(Element_Child(root, -1), platform::Constraint_Error);
  EXPECT_THROW(Element_Child(nullptr, 1), platform::Constraint_Error);
}

TEST(Engine_Elements, FreeEmptiesTheSubtreeButKeptHandlesStayValid) {
  Element_Access root = Named(Element_Enum::SYSTEM, L"R");
  Element_Access a = Adopt(root, Named(Element_Enum::MACHINE, L"A"));
  Element_Access a1 = Adopt(a, Named(Element_Enum::CLASS, L"A1"));
  a1->Data.Table.Slot(1) = Q::Attributes::Make("colour", "red");
  a1->Data.Table.Attribute_Count = 1;
  // Freeing the root must reach two levels down: a1 loses its name, text and attribute although
  // only a refers to it in the tree. The objects survive because the test still holds handles to
  // them.
  Free_Element(root);
  EXPECT_FALSE(a1->Data.Name);
  EXPECT_FALSE(a1->Data.Text);
  EXPECT_FALSE(a1->Data.Table.Slot(1).String_Value);
  EXPECT_FALSE(a->Data.Name);
  EXPECT_TRUE(root->Data.Children.Is_Empty());
  EXPECT_EQ(root->Data.Child_Count, 0);
  Free_Element(nullptr);
}

// A chain far deeper than any stack allows for recursion: writing, walking and dropping it are
// loops; reading refuses what lies deeper than the limit, all or nothing.
TEST(Engine_Elements, DeepChainsAreWalkedWithoutRecursionAndReadWithinTheLimit) {
  auto chain = [](int depth) {
    Element_Access root = Named(Element_Enum::SYSTEM, L"R");
    Element_Access at = root;
    // Moving on to the new element each time makes a single line of descent, with depth levels
    // below the root.
    for (int i = 0; i < depth; ++i) at = Adopt(at, Named(Element_Enum::CLASS, L"C"));
    return root;
  };
  auto input = [](const std::string& text) {
    std::vector<std::wstring> wide;
    for (const auto& line : model_test::Split_Lines(text)) wide.push_back(platform::From_UTF8(line));
    return Wide_Input(wide);
  };

  Element_Access deep = chain(200000);
  const std::string text = Tree_Text(deep);
  Q::Strings::WIDE_STRING_SET texts(4);
  // The result is the number of lines the set holds, capped by its capacity of 4, although the
  // walk passes 200000 elements.
  EXPECT_EQ(Collect_Element_Texts(deep, texts, 0), 4u);
  Element_Navigator nav;
  Wide_Input too_deep = input(text);
  // The depth is checked while reading, before the navigator is touched, so root and path stay
  // empty.
  EXPECT_THROW(Load_Element_Subtree(nav, too_deep), platform::Constraint_Error);
  EXPECT_EQ(nav.Root, nullptr);
  EXPECT_TRUE(nav.Path.Is_Empty());
  Free_Element(deep);
  deep = chain(200000);
  // This is the last handle. Plain shared ownership would destroy each child from within its
  // parent's destructor, nesting 200000 calls.
  deep.reset();  // dropped in a loop

  // Exactly the limit below the root must still load, which fixes the boundary as inclusive.
  const std::string limit = Tree_Text(chain(Element_Depth_Limit));
  Wide_Input within = input(limit);
  Load_Element_Subtree(nav, within);
  ASSERT_NE(nav.Root, nullptr);
  EXPECT_EQ(Tree_Text(nav.Root), limit);
  // A name that does not occur forces the search through the whole chain instead of stopping
  // early.
  EXPECT_FALSE(Search_Element(nav, L"nowhere"));
  Q::Strings::WIDE_STRING_SET lines(4);
  EXPECT_EQ(Print_Element_Tree(nav.Root, lines, 0), 4u);
}

// ---------------------------------------------------------------------------------------------
// Element blocks

TEST(Engine_Files, MachineBlockIsEightLinesByteForByte) {
  // The eight lines are kind, number, date, name, child count, text, attribute count and one line
  // per attribute. Non-negative numbers carry a leading blank in the sign's place, and so does the
  // numeric attribute value in "tons= 40".
  Element_Access press = Named(Element_Enum::MACHINE, L"Press", L"hydraulic");
  press->Data.Number = 2;
  press->Data.Table.Slot(1) = Q::Attributes::Make("tons", "40");
  press->Data.Table.Attribute_Count = 1;
  Adopt(press, Named(Element_Enum::CLASS, L"Tool"));
  const std::vector<std::string> expected{"MACHINE", " 2", Date_Line, "Press", " 1",
                                          "hydraulic", " 1", "tons= 40"};
  EXPECT_EQ(Block(*press), expected);
}

TEST(Engine_Files, LicenseWritesAttributeCountThenLinesThenAttributes) {
  Element_Access licence = Named(Element_Enum::LICENSE, L"License");
  licence->Data.License = License_Lines(13);
  licence->Data.Table.Slot(1) = Q::Attributes::Make("year", "2007");
  licence->Data.Table.Slot(2) = Q::Attributes::Make("kind", "GPL");
  licence->Data.Table.Attribute_Count = 2;
  // A licence differs from the other kinds from the sixth line on: attribute count, line count,
  // the lines, then the attributes. The reader has to remember the 2 while it reads 13 lines, so
  // the order of the two counts matters.
  std::vector<std::string> expected{"LICENSE", " 1", Date_Line, "License", " 0", " 2", " 13"};
  for (int i = 1; i <= 13; ++i) expected.push_back("licence line " + std::to_string(i));
  expected.push_back("year= 2007");
  expected.push_back("kind=GPL");
  EXPECT_EQ(Block(*licence), expected);

  // The expected text itself is the input, so the reader is tested against the written format and
  // not merely against Save.
  Wide_Input in = Input_Of(expected);
  Element_Access back = Load_Element(in);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Kind, Element_Enum::LICENSE);
  EXPECT_EQ(Set_Lines(*back->Data.License), Set_Lines(*licence->Data.License));
  EXPECT_EQ(back->Data.Table.Attribute_Count, 2);
  EXPECT_EQ(Block(*back), expected);

  Element_Access empty = Named(Element_Enum::LICENSE, L"Empty");
  // An empty set is saved as a count of 0 with no lines after it, while a licence without a set
  // cannot be saved.
  empty->Data.License = License_Lines(0);
  EXPECT_EQ(Block(*empty),
            (std::vector<std::string>{"LICENSE", " 1", Date_Line, "Empty", " 0", " 0", " 0"}));
}

TEST(Engine_Files, EveryTextKindReadsBackEqual) {
  for (int k = 1; k < 16; ++k) {
    const auto kind = platform::Val<Element_Enum>(k);
    if (kind == Element_Enum::LICENSE) continue;
    // The leading blanks would be lost if the name were trimmed on reading, and the empty text
    // must come back as present but empty, not as absent.
    Element_Access e = Named(kind, L"  \x263A name", L"");  // blanks and wide characters kept
    e->Data.Number = 4;
    e->Data.Table.Slot(1) = Q::Attributes::Make("ok", "true");
    e->Data.Table.Attribute_Count = 1;
    const auto lines = Block(*e);
    Wide_Input in = Input_Of(lines);
    Element_Access back = Load_Element(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kind, kind);
    // typeid on a reference to a polymorphic object gives its dynamic class, so this compares the
    // classes the factory chose and not the handle types.
    const auto& loaded = *back;
    const auto& made = *e;
    EXPECT_EQ(typeid(loaded), typeid(made));
    EXPECT_EQ(*back->Data.Name, L"  \x263A name");
    EXPECT_EQ(*back->Data.Text, L"");
    EXPECT_EQ(Block(*back), lines);
    // The reader must consume the block exactly; a line left over would be taken for the start of
    // the next element in a tree.
    EXPECT_TRUE(in.End_Of_File());
  }
}

TEST(Engine_Files, SaveFailsWithoutNameTextOrLicence) {
  Element_Access e = New_Element(Element_Enum::AXIOM);
  Wide_Output out;
  EXPECT_THROW(e->Save(out), platform::Constraint_Error);
  e->Data.Name = L"n";
  // The name is now there, so this failure comes from the missing text. The licence below fails in
  // the same way for want of its line set.
  EXPECT_THROW(e->Save(out), platform::Constraint_Error);
  Element_Access licence = Named(Element_Enum::LICENSE, L"L");
  EXPECT_THROW(licence->Save(out), platform::Constraint_Error);
  EXPECT_THROW(Save_Element_Subtree(nullptr, out), platform::Constraint_Error);
}

struct Read_Case {
  const char* Label;
  std::vector<std::string> Lines;
  // True expects a Constraint_Error; false expects a SYSTEM element named "S", so a case meant to
  // succeed has to use that kind and name.
  bool Fails;
};

TEST(Engine_Files, ReadingOneElement) {
  // A first line that is no kind is passed over once, so a blank before SYSTEM is accepted, but a
  // second bad line fails. Kind names match in any case and with blanks around them. Numbers start
  // at 1, child counts at 0.
  const std::vector<Read_Case> cases{
      {"lower-case kind", {"system", " 1", Date_Line, "S", " 0", "t", " 0"}, false},
      {"kind with blanks", {"  system  ", " 1", Date_Line, "S", " 0", "t", " 0"}, false},
      {"blank line skipped once", {"", "SYSTEM", " 1", Date_Line, "S", " 0", "t", " 0"}, false},
      {"two bad kind lines", {"", "nothing", " 1"}, true},
      {"number 0", {"SYSTEM", " 0", Date_Line, "S", " 0", "t", " 0"}, true},
      {"number 1", {"SYSTEM", " 1", Date_Line, "S", " 0", "t", " 0"}, false},
      {"negative child count", {"SYSTEM", " 1", Date_Line, "S", "-1", "t", " 0"}, true},
      {"bad date", {"SYSTEM", " 1", "2024-13-02 08:30:00", "S", " 0", "t", " 0"}, true},
      {"attribute without =", {"SYSTEM", " 1", Date_Line, "S", " 0", "t", " 1", "a 1"}, true},
      {"NONE before more lines", {"NONE", "SYSTEM"}, true},
      {"licence count above the bound",
       {"LICENSE", " 1", Date_Line, "L", " 0", " 0", " 132073"}, true},
  };
  for (const auto& c : cases) {
    Wide_Input in = Input_Of(c.Lines);
    if (c.Fails) {
      // The label is printed on failure, since the cases share this line and could not be told
      // apart otherwise.
      EXPECT_THROW(Load_Element(in), platform::Constraint_Error) << c.Label;
    } else {
      Element_Access e = Load_Element(in);
      ASSERT_NE(e, nullptr) << c.Label;
      EXPECT_EQ(e->Kind, Element_Enum::SYSTEM) << c.Label;
      EXPECT_EQ(*e->Data.Name, L"S") << c.Label;
    }
  }
}

TEST(Engine_Files, ElevenAttributesFailAfterTenAreStored) {
  // Index 6 holds the attribute count, which is changed further down to make the boundary case of
  // ten.
  std::vector<std::string> lines{"AXIOM", " 1", Date_Line, "A", " 0", "t", " 11"};
  for (int i = 1; i <= 11; ++i) lines.push_back("a" + std::to_string(i) + "=" + std::to_string(i));
  Element_Access e = New_Element(Element_Enum::AXIOM);
  Wide_Input in = Input_Of(lines);
  // Load starts at the number line, as the kind has to be known before the element can be made.
  // Load_Element reads that first line itself, so here the test must skip it.
  in.Get_Line();
  EXPECT_THROW(e->Load(in), platform::Constraint_Error);
  // Attributes are stored as they are read, so the ten that fit stay in the table when the
  // eleventh fails.
  EXPECT_EQ(e->Data.Table.Attribute_Count, 10);
  EXPECT_EQ(*e->Data.Table.Slot(10).Name, "a10");
  EXPECT_TRUE(in.End_Of_File());  // the eleventh line was read before the failure

  lines.pop_back();
  lines[6] = " 10";
  Wide_Input ten = Input_Of(lines);
  EXPECT_EQ(Load_Element(ten)->Data.Table.Attribute_Count, 10);
}

TEST(Engine_Files, EndsOfFile) {
  Wide_Input empty = Input_Of({});
  EXPECT_EQ(Load_Element(empty), nullptr);

  Wide_Input kind_only = Input_Of({"MACHINE"});
  Element_Access defaults = Load_Element(kind_only);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->Kind, Element_Enum::MACHINE);
  EXPECT_FALSE(defaults->Data.Name);

  // The same bad line throws when others follow it, as in the cases above; as the last line it
  // simply means there is no element.
  Wide_Input bad_last = Input_Of({"nothing"});
  EXPECT_EQ(Load_Element(bad_last), nullptr);

  Wide_Input none_last = Input_Of({"NONE"});
  EXPECT_EQ(Load_Element(none_last), nullptr);

  // Input ending inside a block is not an error: fields read so far are kept and the rest keep
  // their defaults, here the missing text.
  Wide_Input cut = Input_Of({"MACHINE", " 3", Date_Line, "Cut"});
  Element_Access part = Load_Element(cut);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Data.Number, 3);
  EXPECT_EQ(*part->Data.Name, L"Cut");
  EXPECT_FALSE(part->Data.Text);

  // One attribute and three lines are announced, one line is there. The set holds that line, and
  // the attribute count reports what was stored, 0, not the announced 1.
  Wide_Input cut_licence = Input_Of({"LICENSE", " 1", Date_Line, "L", " 0", " 1", " 3", "x"});
  Element_Access licence = Load_Element(cut_licence);
  EXPECT_EQ(Set_Lines(*licence->Data.License), std::vector<std::wstring>{L"x"});
  EXPECT_EQ(licence->Data.Table.Attribute_Count, 0);
}

TEST(Engine_Files, ChildCountLineCountsTheChildrenHeld) {
  Element_Access root = Named(Element_Enum::SYSTEM, L"R");
  Adopt(root, Named(Element_Enum::MACHINE, L"A"));
  Adopt(root, Named(Element_Enum::MACHINE, L"B"));
  // The field is set wrong on purpose. Writing 3 would make a reader take whatever block follows
  // as a third child, so Save counts the children held.
  root->Data.Child_Count = 3;
  EXPECT_EQ(Block(*root)[4], " 2");
}

TEST(Engine_Files, HalfWrittenSaveLeavesThePreviousFile) {
  model_test::Scratch_Folder folder;
  const auto file = folder / "plant.txt";
  Element_Access root = Named(Element_Enum::PROGRAM, L"Demo", L"plant");
  Save_Element_Tree(root, file);
  const std::string previous = platform::Read_File(file);
  // Twenty more children make the new text much longer than the saved one, so a partial overwrite
  // could not pass for the previous content.
  for (int i = 0; i < 20; ++i) Adopt(root, Named(Element_Enum::AXIOM, L"Axiom " + std::to_wstring(i)));

  // The limit is half the length of the new text, which puts the failure in the middle of the
  // writing.
  platform::Failing_File_System failing(Tree_Text(root).size() / 2);
  {
    // The failing file system is in place only within this block, so the checks after it read the
    // real folder.
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Save_Element_Tree(root, file), platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(file), previous);
  // The old file being the one entry also shows that no partly written file is left beside it.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"plant.txt"});

  // Nothing writable: the file is not touched at all.
  EXPECT_THROW(Save_Element_Tree(nullptr, file), platform::Constraint_Error);
  // The nameless element comes last in the tree, so the fault is met after the other blocks have
  // been produced. The file must be unchanged even then.
  Adopt(root, New_Element(Element_Enum::CLASS));  // no name
  EXPECT_THROW(Save_Element_Tree(root, file), platform::Constraint_Error);
  EXPECT_EQ(platform::Read_File(file), previous);

  // A subtree that can be saved does replace the file, which shows that the unchanged results
  // above come from the failures.
  Save_Element_Tree(root->Data.Children.Element(1), file);
  EXPECT_NE(platform::Read_File(file), previous);
}

// ---------------------------------------------------------------------------------------------
// Printing

const Window_Type Header_Window{10, 20, 7, 60};  // interior (1, 1) is terminal (11, 21)

Drawn At(const Window_Type& win, int line, int column, int color, std::wstring text) {
  // Interior positions count from 1 while the window's own line and column are its border, so a
  // plain sum is right: (1, 2) in Header_Window is terminal (11, 22).
  return Drawn{win.Line + line, win.Column + column, color, std::move(text)};
}

TEST(Engine_Printing, HeaderAndBodyByKind) {
  model_test::Recording_Windows screen;
  const Window_Type body{20, 20, 6, 60};
  Element_Access cls = Named(Element_Enum::CLASS, L"Tool", L"cutter");
  cls->Data.Number = 3;
  cls->Print(Header_Window, body, screen.Windows());
  const std::vector<Drawn> expected{
      At(Header_Window, 1, 2, White, L"Class : CLASS"),
      At(Header_Window, 2, 2, White, L"Index :  3"),
      At(Header_Window, 3, 2, White, L"Name : Tool"),
      At(Header_Window, 4, 2, White, L"Created : 2024-05-02 08:30:00"),
      At(body, 1, 1, White, L"Class : cutter"),
  };
  EXPECT_EQ(screen.Drawings(), expected);

  screen.Clear();
  Element_Access description = New_Element(Element_Enum::DESCRIPTION);
  description->Print(Header_Window, body, screen.Windows());
  ASSERT_EQ(screen.Drawings().size(), 5u);
  EXPECT_EQ(screen.Drawings()[2], At(Header_Window, 3, 2, White, L"Name : "));
  // A description without text still draws its label, in colour 33 rather than White, whereas a
  // program without text, below, draws no body line.
  EXPECT_EQ(screen.Drawings()[4], At(body, 1, 1, 33, L"Description : "));

  screen.Clear();
  Element_Access program = New_Element(Element_Enum::PROGRAM);  // no text: no body line
  program->Print(Header_Window, body, screen.Windows());
  EXPECT_EQ(screen.Drawings().size(), 4u);

  screen.Clear();
  // Made directly because the factory returns null for NONE.
  NONE_CLASS none;
  none.Print(Header_Window, body, screen.Windows());
  EXPECT_TRUE(screen.Drawings().empty());
}

TEST(Engine_Printing, LicenceLinesNeedTheirRoom) {
  model_test::Recording_Windows screen;
  Element_Access licence = Named(Element_Enum::LICENSE, L"License");
  licence->Data.License = License_Lines(13);
  // Height 14 leaves 14 - 2 = 12 rows for 13 lines. Lines are drawn until the room runs out, so 4
  // header lines and 12 licence lines are on the screen when it throws.
  EXPECT_THROW(licence->Print(Header_Window, Window_Type{20, 20, 14, 60}, screen.Windows()),
               Q::Ansi::Windows::METRIC_ERROR);
  EXPECT_EQ(screen.Drawings().size(), 4u + 12u);
  EXPECT_EQ(screen.Drawings().back(), (Drawn{20 + 12, 21, 33, L"licence line 12"}));
  screen.Clear();
  // One row more, 15 - 2 = 13, is exactly enough.
  licence->Print(Header_Window, Window_Type{20, 20, 15, 60}, screen.Windows());
  EXPECT_EQ(screen.Drawings().size(), 4u + 13u);
}

TEST(Engine_Printing, TreeListingOfPlant) {
  Element_Access plant = Named(Element_Enum::SYSTEM, L"Plant");
  Element_Access press = Adopt(plant, Named(Element_Enum::MACHINE, L"Press"));
  Adopt(press, Named(Element_Enum::CLASS, L"Tool"));
  Adopt(plant, Named(Element_Enum::MACHINE, L"Saw"));
  Q::Strings::WIDE_STRING_SET lines(100);
  // Four elements give four lines, and Plant and Press, which have children, are each followed by
  // a connector line: 4 + 2 = 6.
  EXPECT_EQ(Print_Element_Tree(plant, lines, 0), 6u);
  const std::wstring date = L" 2024-05-02 08:30:00";
  const std::vector<std::wstring> expected{
      L" +  1 SYSTEM Plant" + date, L" | ",
      L"  +  1 MACHINE Press" + date, L"    | ",
      L"     +  1 CLASS Tool" + date, L"  +  2 MACHINE Saw" + date,
  };
  EXPECT_EQ(Set_Lines(lines), expected);

  Q::Strings::WIDE_STRING_SET alone(10);
  EXPECT_EQ(Print_Element_Tree(plant->Data.Children.Element(2), alone, 0), 1u);
  // A null element adds nothing, so the result stays at the one line already there.
  EXPECT_EQ(Print_Element_Tree(nullptr, alone, 1), 1u);

  // A set too small keeps the end of the listing.
  Q::Strings::WIDE_STRING_SET small(2);
  // The result is the two lines held, not the six produced. Older lines give way to newer ones,
  // leaving Tool and Saw.
  EXPECT_EQ(Print_Element_Tree(plant, small, 0), 2u);
  EXPECT_EQ(Set_Lines(small), (std::vector<std::wstring>{expected[4], expected[5]}));

  Adopt(plant, New_Element(Element_Enum::AXIOM));  // no name: the listing stops there
  Q::Strings::WIDE_STRING_SET cut(100);
  EXPECT_THROW(Print_Element_Tree(plant, cut, 0), platform::Constraint_Error);
  // The nameless element is the last child of plant, so the six lines of the full listing were
  // already added and stay in the set.
  EXPECT_EQ(cut.Count, 6u);
}

TEST(Engine_Printing, ChildTotals) {
  model_test::Recording_Windows screen;
  // Height 17 leaves 15 rows, one for each kind other than NONE.
  const Window_Type win{7, 2, 17, 60};
  Print_Child_Totals(nullptr, win, screen.Windows());
  EXPECT_EQ(screen.Drawings(), std::vector<Drawn>{At(win, 1, 3, White, L"el = null")});

  screen.Clear();
  Element_Access root = Named(Element_Enum::PROGRAM, L"Demo");
  Adopt(root, Named(Element_Enum::PROGRAM, L"P1"));
  Adopt(root, Named(Element_Enum::PROGRAM, L"P2"));
  // A NONE child belongs to no row, so it must neither be counted nor upset the other totals.
  Adopt(root, std::make_shared<NONE_CLASS>());
  Adopt(root, Named(Element_Enum::SYSTEM, L"S"));
  Print_Child_Totals(root, win, screen.Windows());
  ASSERT_EQ(screen.Drawings().size(), 15u);
  // The name is padded to 16 characters, 7 + 9 here and 6 + 10 for SYSTEM. The total is 2 because
  // children are counted but the root, also a PROGRAM, is not. Kinds without children still get a
  // row with 0.
  EXPECT_EQ(screen.Drawings()[0],
            At(win, 1, 3, White, L"PROGRAM" + std::wstring(9, L' ') + L" : Total  =  2 PROGRAM"));
  EXPECT_EQ(screen.Drawings()[2],
            At(win, 3, 3, White, L"LICENSE" + std::wstring(9, L' ') + L" : Total  =  0 LICENSE"));
  EXPECT_EQ(screen.Drawings()[14],
            At(win, 15, 3, White, L"SYSTEM" + std::wstring(10, L' ') + L" : Total  =  1 SYSTEM"));

  // Height 16 leaves 14 rows, one short of the 15 kinds.
  EXPECT_THROW(Print_Child_Totals(root, Window_Type{7, 2, 16, 60}, screen.Windows()),
               Q::Ansi::Windows::METRIC_ERROR);
}

TEST(Engine_Summaries, DocumentSkipsNoneSubtreesAndAddsLicenceLines) {
  Element_Access root = Named(Element_Enum::PROGRAM, L"Demo", L"root text");
  Element_Access none = Adopt(root, std::make_shared<NONE_CLASS>());
  // This axiom has a text of its own, so its absence from the result shows that the walk does not
  // go below a NONE element.
  Adopt(none, Named(Element_Enum::AXIOM, L"hidden", L"hidden text"));
  Element_Access d = Adopt(root, Named(Element_Enum::DESCRIPTION, L"D", L"described"));
  Adopt(d, Named(Element_Enum::AXIOM, L"A", L"axiom text"));
  Element_Access licence = Adopt(root, Named(Element_Enum::LICENSE, L"License"));
  licence->Data.License = License_Lines(2);
  Adopt(root, Named(Element_Enum::MAIN, L"M", L"main text"));

  Q::Strings::WIDE_STRING_SET lines(1024);
  // Five lines: one each from D, A and M and two from the licence, in pre-order. The starting
  // element's own text is left out, so "root text" does not appear.
  EXPECT_EQ(Collect_Element_Texts(root, lines, 0), 5u);
  EXPECT_EQ(Set_Lines(lines), (std::vector<std::wstring>{L"described", L"axiom text",
                                                         L"licence line 1", L"licence line 2",
                                                         L"main text"}));
  Q::Strings::WIDE_STRING_SET none_added(4);
  // A is a leaf with a text, but as the starting element it adds nothing.
  EXPECT_EQ(Collect_Element_Texts(d->Data.Children.Element(1), none_added, 0), 0u);
}

}  // namespace
