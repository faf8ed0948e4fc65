// Loading and saving the organizer's tree file against the floor of the same bytes read and
// written plainly, in the same run. Counters: the ratio to the floor, the first (cold) load of
// each run, and the heap bytes the loaded tree holds per object.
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

// glibc hands the top of the heap back to the kernel when a large block is freed (the last
// tree, the file's bytes), and the next load then pays a fresh page fault for every page it
// touches again: with 200,000 objects that is most of the time measured. Keeping freed memory
// for the run makes every iteration measure the load itself; the first load of each run,
// on a heap given back first, shows what a load costs in a fresh process.
class Keep_Freed_Memory {
 public:
  Keep_Freed_Memory() {
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest: well above the files here
  }
  // glibc's starting values (setting them turns its sliding thresholds off for good).
  ~Keep_Freed_Memory() {
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  }
  Keep_Freed_Memory(const Keep_Freed_Memory&) = delete;
  Keep_Freed_Memory& operator=(const Keep_Freed_Memory&) = delete;
};

void BM_Organizer_Load(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Fixture fixture(count);
  ::malloc_trim(0);  // the first load starts as in a fresh process
  Keep_Freed_Memory keep;
  double load = 0, floor = 0, per_object = 0, cold_load = -1, cold_read = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(platform::Read_File(fixture.file));
    const double this_read = Seconds(Clock::now() - start);

    const auto heap_before = mallinfo2().uordblks;
    start = Clock::now();
    OBJECT_TREE_RECORD tree;
    auto in = Q::Tree_Format::Wide_Input::Open(fixture.file);
    Load_Object_Tree(tree, in);
    const double this_load = Seconds(Clock::now() - start);
    if (cold_load < 0) {
      cold_load = this_load;
      cold_read = this_read;
    } else {
      load += this_load;
      floor += this_read;
    }
    state.PauseTiming();
    {
      auto drop = std::move(in);  // the file's bytes are not the tree's
    }
    per_object = static_cast<double>(mallinfo2().uordblks - heap_before) / count;
    tree = OBJECT_TREE_RECORD{};
    // The small blocks just freed wait in glibc's fast lists until a large request merges
    // them; make that request here, so that neither the next read nor the next load pays for
    // this tree's release.
    ::free(::malloc(64 * 1024));
    state.ResumeTiming();
  }
  // The ratio over the warm loads; the cold one on its own.
  state.counters["load_over_read"] = load / floor;
  state.counters["read_ms"] = floor * 1000 / static_cast<double>(state.iterations() - 1);
  state.counters["load_ms"] = load * 1000 / static_cast<double>(state.iterations() - 1);
  state.counters["cold_load_ms"] = cold_load * 1000;
  state.counters["cold_load_over_read"] = cold_load / cold_read;
  state.counters["bytes_per_object"] = per_object;
  state.counters["file_bytes_per_object"] = static_cast<double>(fixture.bytes.size()) / count;
  state.SetItemsProcessed(state.iterations() * count);
}
// A fixed count: timed by the clock, the larger tree would stop after its cold load.
BENCHMARK(BM_Organizer_Load)->Arg(100000)->Arg(200000)->Iterations(11)->Unit(benchmark::kMillisecond);

void BM_Organizer_Save(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Fixture fixture(count);
  OBJECT_TREE_RECORD tree;
  auto in = Q::Tree_Format::Wide_Input::Open(fixture.file);
  Load_Object_Tree(tree, in);
  const fs::path target = fixture.file.string() + ".saved";
  Keep_Freed_Memory keep;  // as for the load, and whatever ran before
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
