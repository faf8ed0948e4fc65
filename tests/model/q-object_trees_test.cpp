#include "model/q-object_trees.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <thread>

#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Object_Trees;
using namespace Q::Classes;
using Q::Tree_Format::Wide_Input;

Class_Access Named(Class_Access item, const std::wstring& name) {
  item->Data.Name = name;
  item->Data.Date = platform::UTC_Time_Value("2024-05-02 08:30:00");
  return item;
}
Class_Access Event(const std::wstring& name) { return Named(EVENT_CLASS::Create(), name); }

std::vector<Class_Access> Path_Of(const OBJECT_TREE_RECORD& tree) {
  return std::vector<Class_Access>(tree.Path.begin(), tree.Path.end());
}

std::vector<std::wstring> Names_Of(const Class_Access& obj) {
  std::vector<std::wstring> names;
  for (const auto& child : obj->Data.Children) names.push_back(child->Data.Name.value_or(L"?"));
  return names;
}

TEST(Object_Tree, AddSelectAndParent) {
  OBJECT_TREE_RECORD tree;
  auto a = Event(L"A"), b = Event(L"B"), c = Event(L"C");
  a->Data.Number = 9;
  Add_Object(tree, a);
  EXPECT_EQ(tree.Root, a);
  EXPECT_EQ(tree.Current, a);
  EXPECT_EQ(a->Data.Number, 1);
  EXPECT_EQ(Path_Of(tree), std::vector<Class_Access>{a});

  Add_Object(tree, b);
  Add_Object(tree, c);
  EXPECT_EQ(Names_Of(a), (std::vector<std::wstring>{L"B", L"C"}));
  EXPECT_EQ(b->Data.Number, 1);
  EXPECT_EQ(c->Data.Number, 2);
  EXPECT_EQ(a->Data.Child_Count, 2);
  EXPECT_EQ(tree.Current, a);

  EXPECT_FALSE(Select_Object_Child(tree, 3));
  EXPECT_FALSE(Select_Object_Child(tree, 0));
  EXPECT_EQ(tree.Current, a);
  EXPECT_TRUE(Select_Object_Child(tree, 2));
  EXPECT_EQ(tree.Current, c);
  EXPECT_EQ(Path_Of(tree), (std::vector<Class_Access>{a, a}));
  EXPECT_FALSE(Select_Object_Child(tree, 1));  // C has no children
  EXPECT_EQ(tree.Current, c);

  Parent_Object(tree);
  EXPECT_EQ(tree.Current, a);
  EXPECT_EQ(Path_Of(tree), std::vector<Class_Access>{a});
  Parent_Object(tree);
  EXPECT_EQ(tree.Current, a);
  EXPECT_EQ(Path_Of(tree), std::vector<Class_Access>{a});

  OBJECT_TREE_RECORD empty;
  EXPECT_FALSE(Select_Object_Child(empty, 1));
  Parent_Object(empty);
  EXPECT_FALSE(empty.Current);
  EXPECT_THROW(Add_Object(empty, nullptr), platform::Constraint_Error);
}

TEST(Object_Tree, RemoveReleasesTheSubtreeAndRenumbers) {
  OBJECT_TREE_RECORD tree;
  Add_Object(tree, Named(UNIVERSE_CLASS::Create(), L"R"));
  auto first = Event(L"1"), second = Event(L"2"), third = Event(L"3");
  Add_Object(tree, first);
  Add_Object(tree, second);
  Add_Object(tree, third);
  auto below = Event(L"below");
  first->Data.Children.Append(below);
  first->Data.Child_Count = 1;

  Class_Access kept_elsewhere = first;  // a selection that outlives the removal
  Remove_Object(tree, 1);
  EXPECT_EQ(Names_Of(tree.Root), (std::vector<std::wstring>{L"2", L"3"}));
  EXPECT_EQ(second->Data.Number, 1);
  EXPECT_EQ(third->Data.Number, 2);
  EXPECT_EQ(tree.Root->Data.Child_Count, 2);
  EXPECT_FALSE(kept_elsewhere->Data.Name);  // released, yet still a valid object
  EXPECT_FALSE(below->Data.Name);
  EXPECT_EQ(kept_elsewhere->Kind, Q::Class_Enum::EVENT);

  Remove_Object(tree, 4);
  EXPECT_EQ(tree.Root->Data.Children.Length(), 2);
  ASSERT_TRUE(Select_Object_Child(tree, 1));
  Remove_Object(tree, 1);  // childless current
  EXPECT_EQ(second->Data.Name, L"2");

  OBJECT_TREE_RECORD empty;
  EXPECT_THROW(Remove_Object(empty, 1), platform::Constraint_Error);
}

// The children after the removed one drop by one; numbers read from a hand-edited file that
// are not places drop the same way, but never below 1.
TEST(Object_Tree, RemoveLowersTheLaterNumbers) {
  struct Case {
    std::vector<std::int32_t> numbers;
    std::int32_t removed;
    std::vector<std::int32_t> after;
  };
  const Case cases[] = {
      {{1, 2, 3}, 2, {1, 2}},
      {{1, 2, 3}, 3, {1, 2}},
      {{5, 6, 7}, 1, {5, 6}},  // kept as read, lowered by one
      {{1, 1, 4}, 1, {1, 3}},  // a 1 stays 1
  };
  for (const auto& c : cases) {
    OBJECT_TREE_RECORD tree;
    Add_Object(tree, Named(UNIVERSE_CLASS::Create(), L"R"));
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      auto child = Event(L"c");
      Add_Object(tree, child);
      child->Data.Number = c.numbers[i];
    }
    Remove_Object(tree, c.removed);
    std::vector<std::int32_t> after;
    for (const auto& child : tree.Root->Data.Children) after.push_back(child->Data.Number);
    EXPECT_EQ(after, c.after) << "removed " << c.removed << " of " << c.numbers.size();
    EXPECT_EQ(tree.Root->Data.Child_Count, static_cast<std::int32_t>(c.after.size()));
  }
}

TEST(Object_Tree, SearchDescendsToTheFirstHit) {
  OBJECT_TREE_RECORD tree;
  auto root = Named(UNIVERSE_CLASS::Create(), L"Top");
  Add_Object(tree, root);
  auto k1 = Event(L"K1"), k2 = Event(L"K2"), g = Event(L"Goal"), other = Event(L"Other");
  Add_Object(tree, k1);
  Add_Object(tree, k2);
  k1->Data.Children.Append(other);
  k2->Data.Children.Append(g);

  for (const std::wstring miss : {L"goal", L"Goal ", L"Top", L""}) {
    auto result = Search_Objects(tree, miss, 0);
    EXPECT_FALSE(result.Found) << platform::To_UTF8(miss);
    EXPECT_EQ(result.Count, 4);  // every object below Current looked at
    EXPECT_EQ(tree.Current, root);
    EXPECT_EQ(Path_Of(tree), std::vector<Class_Access>{root});
  }

  auto result = Search_Objects(tree, L"Goal", 10);
  EXPECT_TRUE(result.Found);
  EXPECT_EQ(result.Count, 13);  // K1, Other and K2 did not match
  EXPECT_EQ(tree.Current, g);
  EXPECT_EQ(Path_Of(tree), (std::vector<Class_Access>{root, root, k2}));

  OBJECT_TREE_RECORD empty;
  EXPECT_THROW(Search_Objects(empty, L"x", 0), platform::Constraint_Error);
}

TEST(Object_Tree, FindNamedObjectLooksAtOneLevel) {
  auto root = Event(L"Same");
  auto unnamed = EVENT_CLASS::Create();
  auto child = Event(L"Child");
  auto same = Event(L"Same");
  child->Data.Children.Append(Event(L"Grandchild"));
  root->Data.Children.Append(unnamed);
  root->Data.Children.Append(child);
  root->Data.Children.Append(same);

  EXPECT_EQ(Find_Named_Object(root, L"Same"), root);
  EXPECT_EQ(Find_Named_Object(root, L"Child"), child);
  EXPECT_EQ(Find_Named_Object(root, L"Grandchild"), nullptr);
  EXPECT_EQ(Find_Named_Object(nullptr, L"Same"), nullptr);
}

TEST(Object_Tree, TreeLinesOfASubtree) {
  auto r = Named(UNIVERSE_CLASS::Create(), L"R");
  auto a = Event(L"A"), b = Event(L"B"), c = Event(L"C");
  a->Data.Number = 1;
  b->Data.Number = 2;
  r->Data.Children.Append(a);
  r->Data.Children.Append(b);
  a->Data.Children.Append(c);

  Q::Strings::WIDE_STRING_SET lines(100);
  EXPECT_EQ(Object_Tree_Lines(r, lines, 0), 6u);
  const std::wstring date = L" 2024-05-02 08:30:00";
  const std::vector<std::wstring> expected = {
      L" +  1 UNIVERSE R" + date, L" | ",  L"  +  1 EVENT A" + date,
      L"    | ",                  L"     +  1 EVENT C" + date, L"  +  2 EVENT B" + date};
  for (std::size_t i = 1; i <= expected.size(); ++i)
    EXPECT_EQ(lines.Line(i), expected[i - 1]) << i;

  Q::Strings::WIDE_STRING_SET single(10);
  EXPECT_EQ(Object_Tree_Lines(c, single, 0), 1u);
  EXPECT_EQ(Object_Tree_Lines(nullptr, single, 1), 1u);
  EXPECT_EQ(single.Count, 1u);
}

// Writes a tree with Save_Class_Tree and rebuilds it from the file.
TEST(Object_Tree, LoadRebuildsWhatWasSaved) {
  model_test::Scratch_Folder folder;
  const auto file = folder / "q-organizer.txt";
  auto r = Named(UNIVERSE_CLASS::Create(), L"R");
  auto a = Named(PROFILE_CLASS::Create(), L"A");
  auto b = Named(PROFILE_CLASS::Create(), L"B");
  auto c = Event(L"C");
  auto d = Event(L"D");
  OBJECT_TREE_RECORD built;
  Add_Object(built, r);
  Add_Object(built, a);
  Add_Object(built, b);
  ASSERT_TRUE(Select_Object_Child(built, 1));
  Add_Object(built, c);
  ASSERT_TRUE(Select_Object_Child(built, 1));
  Add_Object(built, d);  // R{A{C{D}},B}: a grandchild with a child of its own
  Save_Class_Tree(built.Root, file);

  OBJECT_TREE_RECORD tree;
  auto in = Wide_Input::Open(file);
  Load_Object_Tree(tree, in);
  ASSERT_TRUE(tree.Root);
  EXPECT_EQ(tree.Current, tree.Root);
  EXPECT_EQ(tree.Profile_Count, 2);
  EXPECT_EQ(Names_Of(tree.Root), (std::vector<std::wstring>{L"A", L"B"}));
  const auto& loaded_a = tree.Root->Data.Children.Element(1);
  EXPECT_EQ(Names_Of(loaded_a), std::vector<std::wstring>{L"C"});
  EXPECT_EQ(Names_Of(loaded_a->Data.Children.Element(1)), std::vector<std::wstring>{L"D"});
  EXPECT_EQ(Path_Of(tree), std::vector<Class_Access>{tree.Root});
  EXPECT_TRUE(in.End_Of_File());

  // Into a tree that has a root, Current's announced children are read and appended: here
  // one child, the saved tree R{A{C{D}},B} with its subtree.
  OBJECT_TREE_RECORD grown;
  Add_Object(grown, Named(UNIVERSE_CLASS::Create(), L"Top"));
  Add_Object(grown, Event(L"Old"));
  Wide_Input none({});
  Load_Object_Tree(grown, none);  // one announced, none in the file: nothing read
  EXPECT_EQ(Names_Of(grown.Root), std::vector<std::wstring>{L"Old"});
  grown.Current->Data.Child_Count = 1;
  auto more = Wide_Input::Open(file);
  Load_Object_Tree(grown, more);
  EXPECT_EQ(Names_Of(grown.Root), (std::vector<std::wstring>{L"Old", L"R"}));
  EXPECT_EQ(Names_Of(grown.Root->Data.Children.Element(2)),
            (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(grown.Profile_Count, 2);
  EXPECT_EQ(grown.Current, grown.Root);
}

TEST(Object_Tree, LoadFailsWhereAnObjectIsMissing) {
  OBJECT_TREE_RECORD empty;
  Wide_Input nothing({});
  EXPECT_THROW(Load_Object_Tree(empty, nothing), platform::Constraint_Error);
  EXPECT_FALSE(empty.Root);
  EXPECT_FALSE(empty.Current);

  auto lines = [](std::initializer_list<const wchar_t*> texts) {
    std::vector<std::wstring> v;
    for (auto t : texts) v.push_back(t);
    return v;
  };
  // Where a child should start, a NONE line that is not the last, or two lines naming no
  // kind: refused, with the line where reading stopped.
  struct Bad {
    std::vector<std::wstring> tail;
    const char* message;
  } bad[] = {
      {lines({L"NONE", L"x"}), "line 7: NONE before the end of the file"},
      {lines({L"", L"?"}), "line 8: no kind of object"},
      {lines({L"EVENT", L" 0"}), "line 8: integer out of range"},
      {lines({L"EVENT", L" 1", L"yesterday"}), "line 9: not a date (YYYY-MM-DD HH:MM:SS)"},
  };
  for (const Bad& b : bad) {
    auto file_lines = lines({L"UNIVERSE", L" 1", L"2024-05-02 08:30:00", L"R", L" 2", L" 0"});
    file_lines.insert(file_lines.end(), b.tail.begin(), b.tail.end());
    OBJECT_TREE_RECORD refused;
    Wide_Input in(file_lines);
    try {
      Load_Object_Tree(refused, in);
      ADD_FAILURE() << b.message << ": not refused";
    } catch (const platform::Constraint_Error& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
    EXPECT_EQ(refused.Current, refused.Root);
  }

  // The last object announces a child and the file ends: nothing more was expected.
  OBJECT_TREE_RECORD ends;
  Wide_Input last(lines({L"UNIVERSE", L" 1", L"2024-05-02 08:30:00", L"R", L" 1", L" 0",
                         L"UNIVERSE", L" 1", L"2024-05-02 08:30:00", L"A", L" 3", L" 0"}));
  Load_Object_Tree(ends, last);
  const auto& a = ends.Root->Data.Children.Element(1);
  EXPECT_EQ(a->Data.Child_Count, 3);
  EXPECT_TRUE(a->Data.Children.Is_Empty());
}

// The file ends part way through the tree, at places a killed save or a full disk leave it:
// what is there loads, the announced rest is not waited for.
TEST(Object_Tree, CutFileLoadsWhatItHolds) {
  const std::vector<std::wstring> whole = {
      L"UNIVERSE", L" 1", L"2024-05-02 08:30:00", L"R", L" 2", L" 0",
      L"EVENT", L" 1", L"2024-05-02 08:30:00", L"A", L" 1",
      L"2024-05-03 09:00:00", L" 1800.000000000", L"Here", L"Meet", L" 0",
      L"CONTENT", L" 1", L"2024-05-02 08:30:00", L"C", L" 0", L"Define", L" 12.50", L" 0",
      L"UNIVERSE", L" 2", L"2024-05-02 08:30:00", L"B", L" 0", L" 0"};
  struct Case {
    std::size_t lines;
    std::vector<std::wstring> top;  // the root's children
    std::size_t under_a;            // A's children
  } cases[] = {
      {10, {L"A"}, 0},     // cut right after A's name
      {16, {L"A"}, 0},     // after A's last line: its child announced, never come
      {20, {L"A"}, 1},     // after C's name
      {30, {L"A", L"B"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    OBJECT_TREE_RECORD tree;
    Wide_Input in(std::vector<std::wstring>(whole.begin(), whole.begin() + c.lines));
    Load_Object_Tree(tree, in);
    ASSERT_TRUE(tree.Root);
    EXPECT_EQ(tree.Current, tree.Root);
    EXPECT_EQ(Names_Of(tree.Root), c.top);
    EXPECT_EQ(tree.Root->Data.Children.Element(1)->Data.Children.Length(),
              static_cast<std::int32_t>(c.under_a));
  }
}

// Fields a file does not hold take the defaults of the moment of the load: the local epoch of
// the zone in force, and fresh attribute slots stamped with a clock reading taken during it.
TEST(Object_Tree, ObjectsReadTakeTheDefaultsOfTheirLoad) {
  const std::vector<std::wstring> file = {
      L"UNIVERSE", L" 1", L"2024-05-02 08:30:00", L"R", L" 2", L" 0",
      L"CONTENT", L" 1", L"2024-05-02 08:30:00", L"C", L" 0", L"Define", L" 12.50", L" 0",
      L"PROFILE"};  // cut right after the kind line: a default profile
  for (const char* zone : {"CET-1", "UTC0"}) {
    SCOPED_TRACE(zone);
    model_test::Set_Time_Zone(zone);
    const platform::Time local_epoch = platform::Time::Of_Local(1970, 1, 1);
    OBJECT_TREE_RECORD tree;
    Wide_Input in(file);
    const auto before = platform::Time::Clock();
    Load_Object_Tree(tree, in);
    const auto after = platform::Time::Clock();
    ASSERT_EQ(tree.Root->Data.Children.Length(), 2);
    const auto content = tree.Root->Data.Children.Element(1);
    const auto profile = std::dynamic_pointer_cast<PROFILE_CLASS>(tree.Root->Data.Children.Element(2));
    ASSERT_TRUE(profile);
    EXPECT_EQ(content->Data.Date, platform::UTC_Time_Value("2024-05-02 08:30:00"));
    EXPECT_EQ(content->Data.Event_Date, local_epoch);
    EXPECT_EQ(profile->Data.Date, local_epoch);
    EXPECT_EQ(profile->Born, local_epoch);
    EXPECT_EQ(profile->Data.Class, Q::Class_Enum::PROFILE);
    EXPECT_EQ(tree.Profile_Count, 1);
    for (const auto& item : {tree.Root, content, Class_Access(profile)}) {
      EXPECT_EQ(item->Data.Table.Attribute_Max, 10);
      const platform::Time stamp = item->Data.Table.Slot(10).Date_Value;
      EXPECT_GE(stamp, before);
      EXPECT_LE(stamp, after);
    }
  }
}

TEST(Object_Tree, HugeCountOrDeepNestingIsNeitherReservedNorACrash) {
  auto object = [](std::vector<std::wstring>& file, const wchar_t* name, const wchar_t* count) {
    for (const wchar_t* line : {L"UNIVERSE", L" 1", L"2024-05-02 08:30:00", name, count, L" 0"})
      file.push_back(line);
  };
  // A count no file can hold, two children behind it.
  std::vector<std::wstring> huge;
  object(huge, L"R", L" 2000000000");
  object(huge, L"A", L" 0");
  object(huge, L"B", L" 0");
  OBJECT_TREE_RECORD counted;
  Wide_Input huge_in(huge);
  Load_Object_Tree(counted, huge_in);
  EXPECT_EQ(Names_Of(counted.Root), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(counted.Root->Data.Child_Count, 2000000000);

  // Such counts nested as deep as allowed: room is set aside only as far as the file could
  // hold children, once for the whole file, not again at every level (which would take
  // hundreds of megabytes for this 70 KB file).
  std::vector<std::wstring> chain;
  for (int i = 0; i < Depth_Limit; ++i) object(chain, L"n", L" 2000000000");
  object(chain, L"leaf", L" 0");
  // Heap in use, large blocks (mapped on their own) included.
  auto heap = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  const auto heap_before = heap();
  OBJECT_TREE_RECORD chained;
  Wide_Input chain_in(chain);
  Load_Object_Tree(chained, chain_in);
  EXPECT_LT(heap() - heap_before, std::size_t{16} << 20);
  Class_Access last = chained.Root;
  for (int i = 0; i < Depth_Limit; ++i) last = last->Data.Children.Element(1);
  EXPECT_EQ(*last->Data.Name, L"leaf");

  // Each object the only child of the one before: as deep as allowed, then 300,000 levels.
  for (int depth : {Depth_Limit, 300000}) {
    SCOPED_TRACE(depth);
    std::vector<std::wstring> deep;
    for (int i = 0; i < depth; ++i) object(deep, L"n", L" 1");
    object(deep, L"leaf", L" 0");
    OBJECT_TREE_RECORD tree;
    Wide_Input in(deep);
    if (depth == Depth_Limit) {
      Load_Object_Tree(tree, in);
      Class_Access last = tree.Root;
      for (int i = 0; i < depth; ++i) last = last->Data.Children.Element(1);
      EXPECT_EQ(*last->Data.Name, L"leaf");
      continue;
    }
    try {
      Load_Object_Tree(tree, in);
      ADD_FAILURE() << "not refused";
    } catch (const platform::Constraint_Error& e) {
      // Refused once the object at the limit, which announces a child, has been read.
      EXPECT_EQ(std::string(e.what()),
                "line " + std::to_string(6 * Depth_Limit + 6) + ": objects nested deeper than " +
                    std::to_string(Depth_Limit) + " levels");
    }
    EXPECT_EQ(tree.Current, tree.Root);
  }
}

// Server sessions add objects while an agent walks and saves the tree: under the tree's one
// lock every save is a whole, readable tree and no addition is lost.
TEST(Shared_Tree, ChangesWalksAndSavesDoNotInterleave) {
  model_test::Scratch_Folder folder;
  const auto file = folder / "q-organizer.txt";
  Shared_Object_Tree tree;
  tree.With_Lock([](OBJECT_TREE_RECORD& t) { Add_Object(t, Named(UNIVERSE_CLASS::Create(), L"R")); });

  constexpr int Writers = 3, Per_Writer = 40;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < Writers; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < Per_Writer; ++i)
        tree.With_Lock([&](OBJECT_TREE_RECORD& t) {
          Add_Object(t, Event(L"w" + std::to_wstring(w) + L"-" + std::to_wstring(i)));
        });
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 20; ++i) {
      tree.Save(file);
      auto in = Wide_Input::Open(file);
      OBJECT_TREE_RECORD copy;
      Load_Object_Tree(copy, in);
      auto walked = tree.With_Lock([](const OBJECT_TREE_RECORD& t) {
        Q::Strings::WIDE_STRING_SET lines(1000);
        return Object_Tree_Lines(t.Root, lines, 0);
      });
      if (copy.Root->Data.Children.Length() != copy.Root->Data.Child_Count || walked < 1)
        failed = true;
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_FALSE(failed);
  auto snapshot = tree.Snapshot();
  EXPECT_EQ(snapshot.Root->Data.Children.Length(), Writers * Per_Writer);
  EXPECT_EQ(snapshot.Root->Data.Child_Count, Writers * Per_Writer);
  for (int i = 1; i <= snapshot.Root->Data.Children.Length(); ++i)
    ASSERT_EQ(snapshot.Root->Data.Children.Element(i)->Data.Number, i);
}

}  // namespace
