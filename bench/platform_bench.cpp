/*
 * Times two text conversions, UTF-8 to wide and decimal to fixed-point, and reports the first as a
 * byte rate too.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/fixed.hpp"
#include "platform/wide.hpp"

namespace {

using Amount = platform::Fixed<std::int64_t, 100, 2, -99999999999, 99999999999>;

void BM_From_UTF8(benchmark::State& state) {
  std::string text;
  while (text.size() < 4096) text += "Facture n\xC2\xB0 12 \xE2\x80\x94 caf\xC3\xA9 4,50 \xE2\x82\xAC\n";
  for (auto _ : state) benchmark::DoNotOptimize(platform::From_UTF8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_From_UTF8);

void BM_Fixed_Value(benchmark::State& state) {
  const char* texts[] = {" 12.50", "-999999.99", "1234", "0.07"};
  std::size_t i = 0;
  // The mask cycles i through 0, 1, 2, 3, 0; it fits because there are four texts, a power of two.
  for (auto _ : state) benchmark::DoNotOptimize(Amount::Value(texts[i++ & 3]).Count());
}
BENCHMARK(BM_Fixed_Value);

}  // namespace
