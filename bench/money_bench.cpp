// Start-up restores a full voice file (8092 voices of seven lines) into an accountant table.
// The floor is the bare cost of reading and decoding the same file into wide lines, which
// the restore must do anyway.
//
// A MONEYBOX booking (an invoice of one line that updates a hardware stock, paid, numbered
// and committed to its files), against the floor of the same number of plain files of the
// same sizes, each written and synced once.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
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

// A fresh folder, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "money_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(folder_); }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The real file system, noting the size of every file written through it.
class Recording_File_System : public platform::File_System {
 public:
  std::unique_ptr<platform::Output_File> Open(const std::filesystem::path& path,
                                              bool append) override {
    return std::make_unique<File>(real_.Open(path, append), Sizes);
  }
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.Rename(from, to);
  }
  void Remove(const std::filesystem::path& path) override { real_.Remove(path); }
  std::vector<std::size_t> Sizes;

 private:
  class File : public platform::Output_File {
   public:
    File(std::unique_ptr<platform::Output_File> real, std::vector<std::size_t>& sizes)
        : real_(std::move(real)), sizes_(sizes) {}
    void Write(std::string_view bytes) override {
      size_ += bytes.size();
      real_->Write(bytes);
    }
    void Sync() override { real_->Sync(); }
    void Close() override {
      real_->Close();
      if (size_ > 0) sizes_.push_back(size_);
    }

   private:
    std::unique_ptr<platform::Output_File> real_;
    std::vector<std::size_t>& sizes_;
    std::size_t size_ = 0;
  };
  platform::Failing_File_System real_{static_cast<std::size_t>(-1)};
};

// The books of a booking bench: money enough, one hardware stock.
struct Books {
  Scratch scratch;
  ACCOUNTANT_RECORD accountant;
  Books() {
    Q::Balance::Money_Guard money;
    Q::Balance::Reset();
    Nimb::Stocks_Manager::Reset();
    Q::Balance::Set_Folder(scratch.Folder());
    Q::Balance::Balance.Available = Amount::Value("9000000000.00");
    Q::Balance::Write_Balance();
    Nimb::Stock::STOCK_RECORD disk;
    disk.Number = 1;
    disk.Name = Nimb::Stock::Name_Field(L"Disk");
    Nimb::Stocks_Manager::Add_Stock(Nimb::Stocks_Manager::Hard_Stocks(), disk);
    Nimb::Stocks_Manager::Save_Hard_Stocks(scratch.Folder());
  }
  void Book() {
    if (accountant.Invoice_Count >= Max_Voices - 1) accountant.Clear();
    INVOICE_RECORD invoice = Null_Invoice();
    VOICE_LINE_RECORD line = Null_Line();
    line.Name = Nimb::Stock::Name_Field(L"Disk");
    line.Account_Num = Account_Purchases;
    line.Unit_HT = Price::Value("10.50");
    line.Quantity = 0.01f;
    line.Total_HT = Amount::Value("0.11");
    line.Total_TVA = Amount::Value("0.02");
    line.Total_TTC = Amount::Value("0.13");
    invoice.Add_Line(line);
    Q::Balance::Money_Guard money;
    Pay_And_File_Invoice(invoice, scratch.Folder() / "billed.txt", accountant,
                         Stock_Move::HARD_IN);
  }
};

void BM_Booking_Invoice(benchmark::State& state) {
  Books books;
  for (auto _ : state) books.Book();
}
BENCHMARK(BM_Booking_Invoice)->Unit(benchmark::kMicrosecond);

// The floor: the files of one booking (their sizes as a booking writes them), each a plain
// file created, written, synced and closed.
void BM_Booking_Floor_Synced_Writes(benchmark::State& state) {
  std::vector<std::size_t> sizes;
  {
    Books books;
    Recording_File_System recording;
    platform::Scoped_File_System scope(recording);
    books.Book();
    sizes = recording.Sizes;
  }
  Scratch scratch;
  std::vector<std::string> contents;
  for (std::size_t size : sizes) contents.emplace_back(size, 'x');
  for (auto _ : state) {
    for (std::size_t i = 0; i < contents.size(); ++i) {
      const std::string file = (scratch.Folder() / ("f" + std::to_string(i))).string();
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, contents[i].data(), contents[i].size()) < 0 || ::fsync(fd) != 0)
        state.SkipWithError("write failed");
      if (fd >= 0) ::close(fd);
    }
  }
  state.counters["files"] = static_cast<double>(sizes.size());
}
BENCHMARK(BM_Booking_Floor_Synced_Writes)->Unit(benchmark::kMicrosecond);

}  // namespace
