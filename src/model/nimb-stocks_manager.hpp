// The two stock tables of the run (hardware and software), the operations that look stocks up
// by name or number and move their quantities, and the two stock files of 88-byte records.
//
// Threads: the tables are shared by the agents and the order server's sessions; every
// operation here expects the caller to hold Q::Balance::Money_Lock() (see q-balance.hpp).
// A table of one's own (a copy to try moves on) needs no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/nimb-stock.hpp"
#include "platform/errors.hpp"

namespace Nimb::Stocks_Manager {

using Nimb::Stock::STOCK_RECORD;

// The table is empty or holds no stock with the key; the message is "nimb-stocks_manager:N".
PLATFORM_DECLARE_ERROR(NOT_AN_STOCK, "NIMB.STOCKS_MANAGER.NOT_AN_STOCK");

inline constexpr std::int32_t Stocks_Limit = 2048;  // no table, and no stock number, beyond
inline constexpr std::int32_t Record_Size = 88;     // bytes of a stock file record

// A bounded table 1 .. Max_Stocks; slots beyond Stock_Count hold Null_Stock. Copyable, so a
// caller can try a series of moves on a copy and keep it only when all of them passed.
class STOCK_TABLE {
 public:
  explicit STOCK_TABLE(std::int32_t Max_Stocks);  // 0 .. 2048, Constraint_Error otherwise
  std::int32_t Max_Stocks() const { return max_; }
  std::int32_t Stock_Count() const { return static_cast<std::int32_t>(stocks_.size()); }
  // Stock I, 1 .. Max_Stocks (Null_Stock beyond Stock_Count); Constraint_Error outside.
  const STOCK_RECORD& Stocks(std::int32_t I) const;
  // Stock I, 1 .. Stock_Count, for changing in place; Constraint_Error outside.
  STOCK_RECORD& Edit_Stock(std::int32_t I);
  // The first stock of that name (a name of other length is taken as its 32-character
  // field), or null.
  const STOCK_RECORD* Find(std::wstring_view Name) const;
  // Empties the table.
  void Clear() { stocks_.clear(); }
  friend bool operator==(const STOCK_TABLE&, const STOCK_TABLE&) = default;

 private:
  friend void Add_Stock(STOCK_TABLE&, const STOCK_RECORD&);
  friend void Remove_Stock(STOCK_TABLE&, std::int32_t);
  std::int32_t max_;
  std::vector<STOCK_RECORD> stocks_;
};

// Appends a copy. SPEC_ERROR "nimb-stocks_manager:31" at 2048 stocks; Constraint_Error when
// the table is full (the 129th hardware stock). Names and numbers are not checked for unity.
void Add_Stock(STOCK_TABLE& Table, const STOCK_RECORD& Stock);
// Adds Stock.Quantity to the first stock of the same Name and takes Stock's Unit_HT and
// TVA_Rate (Number and Name stay). NOT_AN_STOCK ":44" (empty) or ":66" (no such name);
// SPEC_ERROR ":61" above 100_000.0; Constraint_Error below -100_000.0.
void Update_Stock(STOCK_TABLE& Table, const STOCK_RECORD& Stock);
// Removes the first stock with that Number; later ones move down. NOT_AN_STOCK ":77" / ":91".
void Remove_Stock(STOCK_TABLE& Table, std::int32_t Number);
// Quantity += X of the first stock with that Number. NOT_AN_STOCK ":101" / ":121"; SPEC_ERROR
// ":116" above 100_000.0; Constraint_Error below -100_000.0.
void Add_To_Stock(STOCK_TABLE& Table, std::int32_t Number, float X);
// Quantity += X of the first stock of that Name. NOT_AN_STOCK ":133" / ":153"; SPEC_ERROR
// ":148" above 100_000.0 (100_000.0 itself passes); Constraint_Error below -100_000.0.
void Stock_In(STOCK_TABLE& Table, std::wstring_view Name, float X);
// Quantity -= X of the first stock of that Name. NOT_AN_STOCK ":164" / ":180"; SPEC_ERROR
// ":175" at or below -100_000.0; Constraint_Error above 100_000.0.
void Stock_Out(STOCK_TABLE& Table, std::wstring_view Name, float X);
// Whether a stock of that Name is in the table.
bool Is_Stock(const STOCK_TABLE& Table, std::wstring_view Name);
// Every failure above leaves the table unchanged; sums are computed in 32-bit floating point.

// ---- The two tables of the run and their counters (caller holds the money lock).
STOCK_TABLE& Hard_Stocks();  // 128 stocks, "hardstock.txt"
STOCK_TABLE& Soft_Stocks();  // 256 stocks, "softstock.txt"
// The last Number given to a new stock of each table, 0 .. 2048. Load_Stocks raises each to
// the highest Number it loaded, so that a new stock never takes a loaded stock's number.
extern std::int32_t Hard_Number;
extern std::int32_t Soft_Number;
// Counter := Counter + 1 and returns it; Constraint_Error (counter unchanged) beyond 2048.
std::int32_t Next_Number(std::int32_t& Counter);

// The 88-byte record of a stock: an 8-byte type word, Number, Name (32 UCS-2 characters),
// Quantity (IEEE single), Unit_HT, TVA_Rate; little-endian.
std::string Stock_Image(const STOCK_RECORD& Stock);
STOCK_RECORD Stock_Value(std::string_view Record);  // Record holds 88 bytes

// Reads every whole record of File into Table from slot 1 (bytes after the last whole record
// are ignored) and returns how many. Constraint_Error when the file holds more records than
// the table ("hardstock.txt: 11352 bytes, record 129 of 129 beyond ..."); platform::Io_Error
// when it cannot be read. On failure the table is unchanged.
std::int32_t Load_Table(STOCK_TABLE& Table, const std::filesystem::path& File);
// The table's stocks as records, in table order: the content of its stock file.
std::string Table_Image(const STOCK_TABLE& Table);
// Writes the table's stocks as records, through a temporary file and a rename (Io_Error on
// failure, the previous file kept).
void Save_Table(const STOCK_TABLE& Table, const std::filesystem::path& File);

inline constexpr const char* Hard_File = "hardstock.txt";
inline constexpr const char* Soft_File = "softstock.txt";

// Loads "hardstock.txt" and "softstock.txt" of Folder, each unless it is missing (a folder or
// a device of that name is refused by Load_Table, naming it), and raises Hard_Number and
// Soft_Number to their highest numbers. A failure reaches the caller with the tables as they
// were.
void Load_Stocks(const std::filesystem::path& Folder);
// Saves one table into its file of Folder. A table that is empty is saved as an empty file
// when its file exists (so a deletion stays deleted) and creates no file otherwise. Io_Error
// on failure, the previous file kept. Every change of a table is saved so, at once.
void Save_Hard_Stocks(const std::filesystem::path& Folder);
void Save_Soft_Stocks(const std::filesystem::path& Folder);
// Both, each tried on its own; the first failure is raised after both were tried.
void Save_Stocks(const std::filesystem::path& Folder);

// Empties both tables and zeroes both counters (tests).
void Reset();

}  // namespace Nimb::Stocks_Manager
