// Loading and saving the organizer's tree file against the floor of the same bytes read and
// written plainly, in the same run. Counters: the ratio to the floor, and the heap bytes the
// loaded tree holds per object.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "model/q-classes.hpp"
#include "model/q-object_trees.hpp"
#include "model/q-tree_format.hpp"
#include "platform/files.hpp"
#include "platform/time.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace Q::Classes;
using namespace Q::Object_Trees;

// A tree of `count` small objects: a root, 100 events under it, the rest spread under those
// (short names, no attributes), as a busy organizer holds them.
Class_Access Make_Tree(int count) {
  OBJECT_TREE_RECORD tree;
  auto root = UNIVERSE_CLASS::Create();
  Add_Object(tree, root);
  int made = 1;
  for (int i = 0; i < 100 && made < count; ++i, ++made) {
    auto event = EVENT_CLASS::Create();
    event->Data.Name = L"Event " + std::to_wstring(i);
    Add_Object(tree, event);
  }
  for (int i = 0; made < count; ++i, ++made) {
    tree.Current = root;
    Select_Object_Child(tree, 1 + i % 100);
    auto content = CONTENT_CLASS::Create();
    content->Data.Name = L"Item " + std::to_wstring(i);
    content->Define = L"note";
    Add_Object(tree, content);
  }
  return root;
}

struct Fixture {
  fs::path file;
  std::string bytes;
  Fixture(int count) {
    file = fs::temp_directory_path() / ("tree_bench_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(count) + ".txt");
    Save_Class_Tree(Make_Tree(count), file);
    bytes = platform::Read_File(file);
  }
  ~Fixture() { fs::remove(file); }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Organizer_Load(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Fixture fixture(count);
  double load = 0, floor = 0, per_object = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(platform::Read_File(fixture.file));
    floor += Seconds(Clock::now() - start);

    const auto heap_before = mallinfo2().uordblks;
    start = Clock::now();
    OBJECT_TREE_RECORD tree;
    auto in = Q::Tree_Format::Wide_Input::Open(fixture.file);
    Load_Object_Tree(tree, in);
    load += Seconds(Clock::now() - start);
    state.PauseTiming();
    {
      auto drop = std::move(in);  // the file's bytes are not the tree's
    }
    per_object = static_cast<double>(mallinfo2().uordblks - heap_before) / count;
    tree = OBJECT_TREE_RECORD{};
    state.ResumeTiming();
  }
  state.counters["load_over_read"] = load / floor;
  state.counters["bytes_per_object"] = per_object;
  state.counters["file_bytes_per_object"] = static_cast<double>(fixture.bytes.size()) / count;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Organizer_Load)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Organizer_Save(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Fixture fixture(count);
  OBJECT_TREE_RECORD tree;
  auto in = Q::Tree_Format::Wide_Input::Open(fixture.file);
  Load_Object_Tree(tree, in);
  const fs::path target = fixture.file.string() + ".saved";
  double save = 0, floor = 0;
  for (auto _ : state) {
    // The floor: the same bytes through the same whole-file save (temporary file, sync,
    // rename), so that the ratio is the cost of turning the tree into text.
    auto start = Clock::now();
    platform::Save_File(target, fixture.bytes);
    floor += Seconds(Clock::now() - start);
    start = Clock::now();
    Save_Class_Tree(tree.Root, target);
    save += Seconds(Clock::now() - start);
  }
  fs::remove(target);
  state.counters["save_over_write"] = save / floor;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Organizer_Save)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
