// Start-up restores a full voice file (8092 voices of seven lines) into an accountant table.
// The floor is the bare cost of reading and decoding the same file into wide lines, which
// the restore must do anyway.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "model/q-accountant.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Accountant;

// A voice file of 8092 voices in a fresh folder, removed at the end.
class Full_File {
 public:
  Full_File() {
    std::string pattern = (std::filesystem::temp_directory_path() / "money_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    INVOICE_RECORD voice = Null_Invoice();
    voice.Total_HT = Amount::Value("1234.50");
    voice.Total_TVA = Amount::Value("246.90");
    voice.Total_TTC = Amount::Value("1481.40");
    voice.Date = platform::Time::Clock();
    std::string text;
    for (int i = 1; i <= Max_Voices; ++i) {
      voice.Voice_Num = i;
      text += Voice_Text(voice);
    }
    platform::Save_File(Path(), text);
  }
  ~Full_File() { std::filesystem::remove_all(folder_); }
  std::filesystem::path Path() const { return folder_ / "billed.txt"; }

 private:
  std::filesystem::path folder_;
};

void BM_Restore_8092_Voices(benchmark::State& state) {
  Full_File file;
  for (auto _ : state) {
    INVOICE_TABLE table(Max_Voices);
    benchmark::DoNotOptimize(Restore_Invoices(table, file.Path()));
  }
}
BENCHMARK(BM_Restore_8092_Voices)->Unit(benchmark::kMillisecond);

void BM_Restore_Floor_Read_Lines(benchmark::State& state) {
  Full_File file;
  for (auto _ : state) benchmark::DoNotOptimize(platform::Read_Wide_Lines(file.Path()));
}
BENCHMARK(BM_Restore_Floor_Read_Lines)->Unit(benchmark::kMillisecond);

}  // namespace
