// The path search expands every node into a default object set: sixteen new objects per call.
// The floor is the bare cost of sixteen heap objects of the smallest kind, made the same way.
#include <benchmark/benchmark.h>

#include <array>

#include "model/work-classes.hpp"
#include "model/work-sets.hpp"

namespace {

using namespace Work::Classes;

void BM_Default_Object_Set(benchmark::State& state) {
  auto event = EVENT_OBJ::Create();
  event->Data.Text = std::make_shared<const std::string>("Dentist");
  for (auto _ : state) benchmark::DoNotOptimize(Work::Sets::Default_Object_Set(event));
}
BENCHMARK(BM_Default_Object_Set);

void BM_Sixteen_Objects_Floor(benchmark::State& state) {
  for (auto _ : state) {
    std::array<Object_Access, 16> objects;
    for (auto& object : objects) object = NOTE_OBJ::Create();
    benchmark::DoNotOptimize(objects);
  }
}
BENCHMARK(BM_Sixteen_Objects_Floor);

}  // namespace
