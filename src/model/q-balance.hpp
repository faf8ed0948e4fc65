// The persistent money values: two balances, four voice counters and two flags, each in a file
// of its own in the money folder, read before each use and written after each change. Also the
// one money lock that serialises every read-change-write sequence on the books.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/fixed.hpp"

namespace Q::Balance {

// A signed decimal with two decimals, held as a 64-bit count of hundredths within
// -9_999_999_999.99 .. 9_999_999_999.99; every store is range checked (Constraint_Error).
using Amount = platform::Fixed<std::int64_t, 100, 2, -999'999'999'999, 999'999'999'999>;

struct BALANCE_RECORD {
  Amount Available;       // money at hand
  Amount Receivable;      // TTC of the outvoices booked since the last settling
  Amount TVA_Collected;   // VAT of those outvoices
  Amount TVA_Deductible;  // VAT of the invoices paid since the last settling
  friend bool operator==(const BALANCE_RECORD&, const BALANCE_RECORD&) = default;
};

// ---- The money lock.
// One lock for the whole of the books: `Balance`, the counters, both accountants, the voice
// files, `Hard_Stocks`/`Soft_Stocks` and their files. Whoever runs a sequence that reads and
// then changes any of them (read balance, pay or book, number, append, file, move stocks;
// settling; stock edits; load and save) holds it across the WHOLE sequence, so that two
// bookings never interleave: the MONEYBOX, ACTIVITY, STOCKS and BANK agents, the order
// server's sessions and the publishing dialog alike. The operations of the money units never
// take it themselves (they expect the caller to hold it), so a caller can chain them. Nothing
// is drawn on the terminal while it is held, and it is never taken while the draw lock is held.
// Not recursive.
std::mutex& Money_Lock();

// Holds the money lock for its scope.
class Money_Guard {
 public:
  Money_Guard() : lock_(Money_Lock()) {}
  Money_Guard(const Money_Guard&) = delete;
  Money_Guard& operator=(const Money_Guard&) = delete;

 private:
  std::scoped_lock<std::mutex> lock_;
};

// ---- Where the value files live.
// The folder `main` started in, set once at start-up (tests set their own); until it is set,
// the current directory at the first use. Caller holds the money lock.
void Set_Folder(const std::filesystem::path& Folder);
const std::filesystem::path& Folder();

// ---- The eight values in memory. Caller holds the money lock.
extern BALANCE_RECORD Balance;            // "q.balance.balance"
extern BALANCE_RECORD Main_Balance;       // "q.balance.main_balance"
extern std::int32_t Invoice_Num;          // "q.balance.invoice_num", last invoice numbered
extern std::int32_t Outvoice_Num;         // "q.balance.outvoice_num"
extern std::int32_t Main_Invoice_Num;     // "q.balance.main_invoice_num"
extern std::int32_t Main_Outvoice_Num;    // "q.balance.main_outvoice_num"
extern bool Initialized;                  // "q.balance.initialized"
extern bool Created;                      // "q.balance.created"

// Read_X: when the file is missing nothing changes; else the value is read from the start of
// the file. A short file raises platform::End_Error; a balance field out of range or a
// negative counter raises platform::Constraint_Error (the fields read before it are kept).
// Write_X: the value's image replaces the file through a temporary file and a rename
// (platform::Io_Error on failure, the previous file kept). Caller holds the money lock.
void Read_Balance();
void Write_Balance();
void Read_Main_Balance();
void Write_Main_Balance();
void Read_Invoice_Num();
void Write_Invoice_Num();
void Read_Outvoice_Num();
void Write_Outvoice_Num();
void Read_Main_Invoice_Num();
void Write_Main_Invoice_Num();
void Read_Main_Outvoice_Num();
void Write_Main_Outvoice_Num();
void Read_Initialized();
void Write_Initialized();
void Read_Created();
void Write_Created();

// The numbering rule without its write: rereads the counter and returns it + 1 (the number
// of the next voice). Constraint_Error when the counter is at 2_147_483_647. The caller
// writes the counter (Commit_*) only after the voice has reached its file, so a voice that
// failed to be saved never uses up a number. Caller holds the money lock.
std::int32_t Next_Invoice_Num();
std::int32_t Next_Outvoice_Num();
// Invoice_Num := Number; Write_Invoice_Num (and the twin).
void Commit_Invoice_Num(std::int32_t Number);
void Commit_Outvoice_Num(std::int32_t Number);

// The files of the values that a booking changes, in Folder(), and the images Write_X puts in
// them: for a caller that writes them as part of one larger commit.
inline constexpr const char* Balance_File = "q.balance.balance";
inline constexpr const char* Invoice_Num_File = "q.balance.invoice_num";
inline constexpr const char* Outvoice_Num_File = "q.balance.outvoice_num";
std::string Balance_Image(const BALANCE_RECORD& Value);  // 32 bytes
std::string Counter_Image(std::int32_t Value);           // 4 bytes

// Puts every value in memory back to its initial state (tests).
void Reset();

}  // namespace Q::Balance
