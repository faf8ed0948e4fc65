// The PERSON date panel's voice list reads, sorts and walks the whole main book (8092 invoices
// and 8092 outvoices) on every call. Measured: the header copies, their sort by date and the
// walk that lists and totals them. Floor: sorting the 16184 bare dates and one pass over them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "agents/organizer/q-person-voice_list.hpp"
#include "model/q-accountant.hpp"

namespace {

using namespace Q::Accountant;

const platform::Time Base = platform::UTC_Time_Value("2024-01-01 00:00:00");

// A full book, dates spread over a year in random order, accounts 10 / 607 / 707.
ACCOUNTANT_RECORD& Full_Book() {
  static ACCOUNTANT_RECORD* books = [] {
    auto* b = new ACCOUNTANT_RECORD(Max_Voices);
    std::mt19937 random(21);
    std::uniform_int_distribution<std::int64_t> seconds(0, 365LL * 86400);
    const std::int32_t accounts[] = {10, 607, 707};
    auto fill = [&](ABSTRACTED_VOICE& v, std::int32_t i) {
      v.Voice_Num = i;
      v.Account_Num = accounts[i % 3];
      v.Total_HT = Amount::Value("100.00");
      v.Total_TVA = Amount::Value("20.00");
      v.Total_TTC = Amount::Value("120.00");
      v.Date = Base + std::chrono::seconds(seconds(random));
    };
    for (std::int32_t i = 1; i <= Max_Voices; ++i) fill(b->Invoices(i), i);
    for (std::int32_t i = 1; i <= Max_Voices; ++i) fill(b->Outvoices(i), i);
    b->Invoice_Count = b->Outvoice_Count = Max_Voices;
    return b;
  }();
  return *books;
}

const platform::Time From = Base + std::chrono::hours(24 * 180);

void BM_Person_Voice_List_Sort_And_Walk(benchmark::State& state) {
  const ACCOUNTANT_RECORD& books = Full_Book();
  for (auto _ : state) {
    VOICE_VECTORS voices = Q::Organizer::Sorted_Voice_Headers(books);
    auto view = Q::Agence::Activity::Make_View(voices, From, 40);
    benchmark::DoNotOptimize(view.To_Totals.Result);
  }
}
BENCHMARK(BM_Person_Voice_List_Sort_And_Walk)->Unit(benchmark::kMicrosecond);

void BM_Person_Voice_List_Floor_Dates(benchmark::State& state) {
  const ACCOUNTANT_RECORD& books = Full_Book();
  for (auto _ : state) {
    std::vector<platform::Time> dates;
    dates.reserve(2 * Max_Voices);
    for (std::int32_t i = 1; i <= books.Invoice_Count; ++i) dates.push_back(books.Invoices(i).Date);
    for (std::int32_t i = 1; i <= books.Outvoice_Count; ++i) dates.push_back(books.Outvoices(i).Date);
    std::sort(dates.begin(), dates.end());
    auto first = std::lower_bound(dates.begin(), dates.end(), From);
    benchmark::DoNotOptimize(first);
  }
}
BENCHMARK(BM_Person_Voice_List_Floor_Dates)->Unit(benchmark::kMicrosecond);

}  // namespace
