/*
 * Keeps two in-memory tables of stocks, hardware and software, and moves them to and from
 * fixed-size binary records on disk. Edits look a stock up by name or number, compute the new
 * quantity, check its range and only then store it, so a refused edit leaves the table as it was.
 * Loading fills temporary tables first and then replaces the shared ones, raising the number
 * counters to match. The tables and counters are shared state with no locking here, and
 * Load_Stocks should precede the first Next_Number so that numbers already on file are not given
 * out again.
 */
#include "model/nimb-stocks_manager.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "lib/q/q-errors.hpp"
#include "platform/binary.hpp"
#include "platform/files.hpp"

namespace Nimb::Stocks_Manager {

using Q::Errors::SPEC_ERROR;

// Last number given out for each table; Next_Number increments before returning, so 0 means the
// first stock gets 1.
std::int32_t Hard_Number = 0;
std::int32_t Soft_Number = 0;

STOCK_TABLE::STOCK_TABLE(std::int32_t Max_Stocks) : max_(Max_Stocks) {
  if (Max_Stocks < 0 || Max_Stocks > Stocks_Limit) throw platform::Constraint_Error();
}

// Positions run from 1 to the capacity, not the count. With 3 stocks in a table of 128, position 3
// is a real stock, 4 to 128 read as the null stock, and 0 or 129 throws.
const STOCK_RECORD& STOCK_TABLE::Stocks(std::int32_t I) const {
  if (I < 1 || I > max_) throw platform::Constraint_Error();
  if (I <= Stock_Count()) return stocks_[static_cast<std::size_t>(I - 1)];
  return Nimb::Stock::Null_Stock();
}

// Stricter than Stocks: only filled positions are accepted, since the null stock is shared and
// must not be written to.
STOCK_RECORD& STOCK_TABLE::Edit_Stock(std::int32_t I) {
  if (I < 1 || I > Stock_Count()) throw platform::Constraint_Error();
  return stocks_[static_cast<std::size_t>(I - 1)];
}

// Pads or cuts the name to 32 characters before comparing, so a short name matches its
// blank-padded field and names differing only after character 32 are the same key. The first match
// in table order wins.
const STOCK_RECORD* STOCK_TABLE::Find(std::wstring_view Name) const {
  std::wstring key = Nimb::Stock::Name_Field(Name);
  for (const auto& stock : stocks_)
    if (stock.Name == key) return &stock;
  return nullptr;
}

namespace {

STOCK_RECORD* Find_Name(STOCK_TABLE& table, std::wstring_view name) {
  // The cast is sound because the caller's table is itself not const; it lets the lookup rule live
  // in Find alone.
  return const_cast<STOCK_RECORD*>(std::as_const(table).Find(name));
}

STOCK_RECORD* Find_Number(STOCK_TABLE& table, std::int32_t number) {
  for (std::int32_t i = 1; i <= table.Stock_Count(); ++i)
    if (table.Stocks(i).Number == number) return &table.Edit_Stock(i);
  return nullptr;
}

// Sum of a quantity and a move, in 32-bit floating point, with the checks of an increase:
// above the top is the named limit, below the bottom a constraint failure.
float Raised(float quantity, float x, const char* limit_message) {
  float q = quantity + x;
  // The negated comparison also catches NaN, which a plain "greater than" test would let through.
  // For example, 99,990 plus 20 gives 100,010 and is refused with the limit message.
  if (!(q <= Nimb::Stock::Quantity_Last)) throw SPEC_ERROR(limit_message);
  if (q < Nimb::Stock::Quantity_First) throw platform::Constraint_Error();
  return q;
}

}  // namespace

// Duplicate names or numbers are not checked; a later duplicate stays hidden behind the first one
// in lookups.
void Add_Stock(STOCK_TABLE& Table, const STOCK_RECORD& Stock) {
  if (Table.Stock_Count() == Stocks_Limit) throw SPEC_ERROR("nimb-stocks_manager:31");
  // A table smaller than the overall limit fills up here: the hardware table refuses its 129th
  // stock with a constraint failure.
  if (Table.Stock_Count() + 1 > Table.Max_Stocks()) throw platform::Constraint_Error();
  Table.stocks_.push_back(Stock);
}

// Adds the given quantity to the stored one but replaces price and rate: 10 in stock updated with
// 5 becomes 15 at the new price. The stored Number is kept, and Stock.Number is ignored.
void Update_Stock(STOCK_TABLE& Table, const STOCK_RECORD& Stock) {
  if (Table.Stock_Count() == 0) throw NOT_AN_STOCK("nimb-stocks_manager:44");
  STOCK_RECORD* found = Find_Name(Table, Stock.Name);
  if (!found) throw NOT_AN_STOCK("nimb-stocks_manager:66");
  // Computed before any field is written, so a range failure leaves price and rate untouched too.
  float q = Raised(found->Quantity, Stock.Quantity, "nimb-stocks_manager:61");
  found->Quantity = q;
  found->Unit_HT = Stock.Unit_HT;
  found->TVA_Rate = Stock.TVA_Rate;
}

void Remove_Stock(STOCK_TABLE& Table, std::int32_t Number) {
  if (Table.Stock_Count() == 0) throw NOT_AN_STOCK("nimb-stocks_manager:77");
  auto it = std::find_if(Table.stocks_.begin(), Table.stocks_.end(),
                         [&](const STOCK_RECORD& s) { return s.Number == Number; });
  if (it == Table.stocks_.end()) throw NOT_AN_STOCK("nimb-stocks_manager:91");
  // Closes the gap, so every later stock moves down one position; positions must not be kept
  // across a removal, but numbers stay valid.
  Table.stocks_.erase(it);
}

void Add_To_Stock(STOCK_TABLE& Table, std::int32_t Number, float X) {
  if (Table.Stock_Count() == 0) throw NOT_AN_STOCK("nimb-stocks_manager:101");
  STOCK_RECORD* found = Find_Number(Table, Number);
  if (!found) throw NOT_AN_STOCK("nimb-stocks_manager:121");
  found->Quantity = Raised(found->Quantity, X, "nimb-stocks_manager:116");
}

void Stock_In(STOCK_TABLE& Table, std::wstring_view Name, float X) {
  if (Table.Stock_Count() == 0) throw NOT_AN_STOCK("nimb-stocks_manager:133");
  STOCK_RECORD* found = Find_Name(Table, Name);
  if (!found) throw NOT_AN_STOCK("nimb-stocks_manager:153");
  found->Quantity = Raised(found->Quantity, X, "nimb-stocks_manager:148");
}

void Stock_Out(STOCK_TABLE& Table, std::wstring_view Name, float X) {
  if (Table.Stock_Count() == 0) throw NOT_AN_STOCK("nimb-stocks_manager:164");
  STOCK_RECORD* found = Find_Name(Table, Name);
  if (!found) throw NOT_AN_STOCK("nimb-stocks_manager:180");
  float q = found->Quantity - X;
  // The lower bound is exclusive here, unlike in Raised: taking 100,000 from an empty stock gives
  // exactly -100,000 and is refused. NaN fails this test as well.
  if (!(q > Nimb::Stock::Quantity_First)) throw SPEC_ERROR("nimb-stocks_manager:175");
  // Reached when a negative X raises the quantity past the top.
  if (q > Nimb::Stock::Quantity_Last) throw platform::Constraint_Error();
  found->Quantity = q;
}

bool Is_Stock(const STOCK_TABLE& Table, std::wstring_view Name) {
  return Table.Find(Name) != nullptr;
}

STOCK_TABLE& Hard_Stocks() {
  static STOCK_TABLE table(128);
  return table;
}

STOCK_TABLE& Soft_Stocks() {
  static STOCK_TABLE table(256);
  return table;
}

// Throws once the counter stands at the limit, leaving it unchanged; numbers of removed stocks are
// not reused.
std::int32_t Next_Number(std::int32_t& Counter) {
  if (Counter >= Stocks_Limit) throw platform::Constraint_Error();
  Counter += 1;
  return Counter;
}

namespace {
// The type word of every record this program writes; readers ignore it.
constexpr std::string_view Type_Word = "NIMBSTCK";
}  // namespace

// Field order and widths are the file format: Stock_Value must read them in the same order, and
// the length must equal Record_Size, by which Load_Table slices the file. Price and rate are
// stored as counts of hundredths, so 12.50 is written as 1250.
std::string Stock_Image(const STOCK_RECORD& Stock) {
  platform::Binary_Writer w;
  w.Put_Bytes(Type_Word);
  w.Put_I32(Stock.Number);
  w.Put_Fixed_Wide_Text(Stock.Name, Nimb::Stock::Name_Length);
  w.Put_Float(Stock.Quantity);
  w.Put_I32(static_cast<std::int32_t>(Stock.Unit_HT.Count()));
  w.Put_U32(static_cast<std::uint32_t>(Stock.TVA_Rate.Count()));
  return w.Take();
}

STOCK_RECORD Stock_Value(std::string_view Record) {
  platform::Memory_Source source(Record);
  platform::Binary_Reader r(source);
  // Skips the type word without checking it, to reach the number behind it.
  r.Get_Bytes(Type_Word.size());
  STOCK_RECORD stock;
  stock.Number = r.Get_I32();
  stock.Name = r.Get_Fixed_Wide_Text(Nimb::Stock::Name_Length);
  stock.Quantity = r.Get_Float();
  stock.Unit_HT = Nimb::Stock::Price::From_Count(r.Get_I32());
  stock.TVA_Rate = Nimb::Stock::Rate::From_Count(r.Get_U32());
  return stock;
}

std::int32_t Load_Table(STOCK_TABLE& Table, const std::filesystem::path& File) {
  std::string bytes = platform::Read_File(File);
  // Whole records only: bytes left over after the last full record are not read.
  std::size_t records = bytes.size() / Record_Size;
  // Named with its size and the first record that has no slot, as the table is full there.
  if (records > static_cast<std::size_t>(Table.Max_Stocks()))
    throw platform::Constraint_Error(
        File.filename().string() + ": " + std::to_string(bytes.size()) + " bytes, record " +
        std::to_string(Table.Max_Stocks() + 1) + " of " + std::to_string(records) +
        " beyond the " + std::to_string(Table.Max_Stocks()) + " stocks of the table (" +
        std::to_string(Record_Size) + " bytes a record)");
  // Filled separately so that a record that fails to decode leaves the caller's table as it was.
  STOCK_TABLE loaded(Table.Max_Stocks());
  for (std::size_t i = 0; i < records; ++i)
    Add_Stock(loaded, Stock_Value(std::string_view(bytes).substr(i * Record_Size, Record_Size)));
  Table = std::move(loaded);
  return Table.Stock_Count();
}

std::string Table_Image(const STOCK_TABLE& Table) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(Table.Stock_Count()) * Record_Size);
  for (std::int32_t i = 1; i <= Table.Stock_Count(); ++i) bytes += Stock_Image(Table.Stocks(i));
  return bytes;
}

void Save_Table(const STOCK_TABLE& Table, const std::filesystem::path& File) {
  platform::Save_File(File, Table_Image(Table));
}

namespace {

std::int32_t Highest_Number(const STOCK_TABLE& table) {
  std::int32_t high = 0;
  for (std::int32_t i = 1; i <= table.Stock_Count(); ++i)
    high = std::max(high, table.Stocks(i).Number);
  // Capped so that a large number in a file cannot push the counter past the limit Next_Number
  // tests.
  return std::min(high, Stocks_Limit);
}

bool Is_Regular(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Only a missing file is absent: anything else of that name (a folder, a device, a file that
// cannot be read) is read, and refused by the reader with its name and why.
namespace {
bool Is_Present(const std::filesystem::path& path) {
  std::error_code ec;
  // Errors other than "not found" give another file type, so an unreadable path still counts as
  // present.
  const auto status = std::filesystem::status(path, ec);
  return status.type() != std::filesystem::file_type::not_found;
}
}  // namespace

void Load_Stocks(const std::filesystem::path& Folder) {
  // Both files are read before either table changes, so a bad file changes nothing.
  STOCK_TABLE hard(Hard_Stocks().Max_Stocks());
  STOCK_TABLE soft(Soft_Stocks().Max_Stocks());
  bool has_hard = Is_Present(Folder / Hard_File);
  bool has_soft = Is_Present(Folder / Soft_File);
  if (has_hard) Load_Table(hard, Folder / Hard_File);
  if (has_soft) Load_Table(soft, Folder / Soft_File);
  if (has_hard) {
    Hard_Stocks() = std::move(hard);
    // Only ever raises the counter: with the counter at 5 and 9 the highest number loaded, the
    // next stock gets 10; with the counter at 12 it gets 13.
    Hard_Number = std::max(Hard_Number, Highest_Number(Hard_Stocks()));
  }
  if (has_soft) {
    Soft_Stocks() = std::move(soft);
    Soft_Number = std::max(Soft_Number, Highest_Number(Soft_Stocks()));
  }
}

namespace {

void Save_One(const STOCK_TABLE& table, const std::filesystem::path& file) {
  // An empty table creates no file, but it does overwrite an existing one; otherwise stocks
  // removed in memory would come back at the next load.
  if (table.Stock_Count() > 0 || Is_Regular(file)) Save_Table(table, file);
}

}  // namespace

void Save_Hard_Stocks(const std::filesystem::path& Folder) {
  Save_One(Hard_Stocks(), Folder / Hard_File);
}

void Save_Soft_Stocks(const std::filesystem::path& Folder) {
  Save_One(Soft_Stocks(), Folder / Soft_File);
}

void Save_Stocks(const std::filesystem::path& Folder) {
  // A failed hardware save must not keep the software table from its file.
  std::exception_ptr first;
  for (auto save : {&Save_Hard_Stocks, &Save_Soft_Stocks}) {
    try {
      save(Folder);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  // Rethrown only after both saves were tried; if both failed, the hardware error is the one
  // reported.
  if (first) std::rethrow_exception(first);
}

// Clears the counters together with the tables, so numbering starts again at 1; files on disk are
// not touched.
void Reset() {
  Hard_Stocks().Clear();
  Soft_Stocks().Clear();
  Hard_Number = 0;
  Soft_Number = 0;
}

}  // namespace Nimb::Stocks_Manager
