// Voices (invoices the user pays, outvoices charged to a peer), the two accountants that hold
// them in memory, the operations that move voice amounts into a balance, and the seven-line
// voice file that is their durable record.
//
// Threads: the accountants, the balance and the voice files are shared by the agents and the
// order server's sessions; every operation here that touches them expects the caller to hold
// Q::Balance::Money_Lock() (see q-balance.hpp). A voice object of one's own needs no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/q-balance.hpp"
#include "model/q-books_journal.hpp"
#include "platform/fixed.hpp"
#include "platform/time.hpp"

namespace Q::Accountant {

using Q::Balance::Amount;  // 64-bit count of hundredths, -9_999_999_999.99 .. 9_999_999_999.99
using Q::Balance::BALANCE_RECORD;
// A unit price: 32-bit signed count of hundredths.
using Price = platform::Fixed<std::int32_t, 100, 2, INT32_MIN, INT32_MAX>;
// A VAT rate in percent: 32-bit unsigned count of hundredths.
using Rate = platform::Fixed<std::uint32_t, 100, 2, 0, UINT32_MAX>;

inline constexpr std::size_t Name_Length = 32;      // wide characters of every name field
inline constexpr std::int32_t Voice_Lines_Max = 256;  // Max_Lines of every voice made here
inline constexpr std::int32_t Max_Voices = 8092;      // capacity of each accountant table
inline constexpr std::int32_t Account_First = 10;
inline constexpr std::int32_t Account_Last = 899'999;
inline constexpr std::int32_t Account_Capital = 10;    // starting capital
inline constexpr std::int32_t Account_Purchases = 607; // invoices (DEAL_IN)
inline constexpr std::int32_t Account_Sales = 707;     // outvoices (DEAL_OUT)

// 32 blanks: the empty name field.
std::wstring Blank_Name();
// 1970-01-01 00:00:00 in the local time of the moment: the default date.
platform::Time Epoch_Local();

// One line of a voice. Made without values, both dates are the clock at that moment.
struct VOICE_LINE_RECORD {
  std::int32_t Number = 0;  // the line's number in its voice, the key of Remove_Line
  platform::Time First_Date = platform::Time::Clock();  // not shown, not saved
  platform::Time Second_Date = First_Date;              // not shown, not saved
  std::wstring Name = Blank_Name();  // 32 characters; names the stock the line moves
  std::int32_t Account_Num = 10;     // 10 .. 899_999
  Price Unit_HT;
  Rate TVA_Rate;
  float Quantity = 0.0f;
  Amount Total_HT;
  Amount Total_TVA;
  Amount Total_TTC;
  std::wstring Second_Name = Blank_Name();  // not shown, not saved

  // Every field equal; quantities compared as numbers.
  friend bool operator==(const VOICE_LINE_RECORD&, const VOICE_LINE_RECORD&) = default;
};

// The default line, dated 1970-01-01 00:00:00 local time.
const VOICE_LINE_RECORD& Null_Line();

// The root voice class. Lines are stored only as far as they are used, but a voice behaves as
// an array 1 .. Max_Lines whose slots beyond Line_Count hold Null_Line. The three header
// totals are the sums of the lines' totals (Add_Line and Remove_Line keep them so), except for
// a voice read from a file, which has no lines and keeps its stored totals.
class ABSTRACTED_VOICE {
 public:
  explicit ABSTRACTED_VOICE(std::int32_t Max_Lines = Voice_Lines_Max);
  virtual ~ABSTRACTED_VOICE() = default;
  ABSTRACTED_VOICE(const ABSTRACTED_VOICE&) = default;
  ABSTRACTED_VOICE& operator=(const ABSTRACTED_VOICE&) = default;
  ABSTRACTED_VOICE(ABSTRACTED_VOICE&&) = default;
  ABSTRACTED_VOICE& operator=(ABSTRACTED_VOICE&&) = default;

  std::int32_t Max_Lines;         // fixed when made; every voice of the system has 256
  std::int32_t Line_Count = 0;    // 0 .. Max_Lines; change it only through Add/Remove_Line
  std::int32_t Account_Num = 10;  // 10 .. 899_999
  std::int32_t Voice_Num = 0;     // not negative; given when the voice is saved
  Amount Total_HT;
  Amount Total_TVA;
  Amount Total_TTC;
  std::wstring Peer_Name = Blank_Name();  // 32 characters: supplier or client
  platform::Time Date = Epoch_Local();
  std::int32_t Last_Number = 0;  // Number of the last line the line editor added; not saved

  // Slot N, 1 .. Max_Lines (Null_Line beyond Line_Count); Constraint_Error outside.
  const VOICE_LINE_RECORD& Voice_Lines(std::int32_t N) const;
  // Slot N, 1 .. Line_Count, for changing a used line in place (its totals are the caller's
  // to keep in step); Constraint_Error outside.
  VOICE_LINE_RECORD& Edit_Line(std::int32_t N);

  // Appends the line as line Line_Count + 1 and adds its totals into the voice's.
  // Constraint_Error (the voice unchanged) when the voice is full or a total would leave the
  // amount range.
  virtual void Add_Line(const VOICE_LINE_RECORD& Line);
  // Removes the first line whose Number is N; later lines move down keeping their Number.
  // Q::Errors::SPEC_ERROR "q-accountant:155" when N is 0 or beyond Line_Count; nothing happens
  // when no line has that Number.
  virtual void Remove_Line(std::int32_t N);

  // Max_Lines, every header field and every one of the Max_Lines slots equal.
  friend bool operator==(const ABSTRACTED_VOICE& A, const ABSTRACTED_VOICE& B);

 private:
  std::vector<VOICE_LINE_RECORD> lines_;  // slots 1 .. Line_Count
};

class ACCOUNTANT_RECORD;

// A voice that the user pays (account 607 by default when made from Null_Invoice).
class INVOICE_RECORD : public ABSTRACTED_VOICE {
 public:
  using ABSTRACTED_VOICE::ABSTRACTED_VOICE;
  // Appends the voice to a voice file (see Write_Voice); True when it was written whole. On
  // failure the file is as it was and False is returned; nothing is printed.
  virtual bool Save_Invoice(const std::filesystem::path& File_Name) const;
  // Copies the invoice into the accountant's next free invoice slot; silently nothing when
  // the table is full. Constraint_Error when the voice has not 256 lines.
  virtual void Add_Invoice(ACCOUNTANT_RECORD& Accountant) const;
  // Pays the invoice out of `Balance` (always Q::Balance::Balance): refreshes it from its
  // file; when Total_TTC is not zero and Available < Total_TTC, writes
  // "<Available><<Total_TTC>" (" 120.00< 250.00") and a line end to standard output and
  // returns False; otherwise TVA_Deductible += TTC - HT, Available -= TTC, True. The caller
  // writes the balance back. Constraint_Error on a sum out of range (balance unchanged).
  virtual bool Pay_Invoice(BALANCE_RECORD& Balance) const;
};

// A voice charged to a peer (account 707 by default when made from Null_Outvoice).
class OUTVOICE_RECORD : public ABSTRACTED_VOICE {
 public:
  using ABSTRACTED_VOICE::ABSTRACTED_VOICE;
  virtual bool Save_Outvoice(const std::filesystem::path& File_Name) const;
  virtual void Add_Outvoice(ACCOUNTANT_RECORD& Accountant) const;
  // TVA_Collected += Total_TVA; Receivable += Total_TTC; True. Constraint_Error on a sum out of
  // range, the balance then unchanged.
  virtual bool Book_Outvoice(BALANCE_RECORD& Balance) const;
};

const INVOICE_RECORD& Null_Invoice();    // 256 lines, Account_Num 607
const OUTVOICE_RECORD& Null_Outvoice();  // 256 lines, Account_Num 707

// A table 1 .. Capacity of voices of one class. Slots are made as they are written; a slot
// never written reads as a default voice (256 lines, Account_Num 10).
template <class Voice>
class VOICE_TABLE {
 public:
  explicit VOICE_TABLE(std::int32_t Capacity) : capacity_(Capacity) {}
  std::int32_t Last() const { return capacity_; }
  // Slot I, 1 .. Last; Constraint_Error outside.
  const Voice& operator()(std::int32_t I) const;
  Voice& operator()(std::int32_t I);
  // Drops the stored slots from I on (they read as default again).
  void Forget_From(std::int32_t I);

 private:
  std::int32_t capacity_;
  std::vector<Voice> slots_;
};

using INVOICE_TABLE = VOICE_TABLE<INVOICE_RECORD>;
using OUTVOICE_TABLE = VOICE_TABLE<OUTVOICE_RECORD>;

class ACCOUNTANT_RECORD {
 public:
  explicit ACCOUNTANT_RECORD(std::int32_t Max_Voices_Given = ::Q::Accountant::Max_Voices)
      : Max_Voices(Max_Voices_Given), Invoices(Max_Voices_Given), Outvoices(Max_Voices_Given) {}
  const std::int32_t Max_Voices;
  std::int32_t Invoice_Count = 0;   // 0 .. Max_Voices: Invoices (1 .. Invoice_Count)
  std::int32_t Outvoice_Count = 0;  // 0 .. Max_Voices
  INVOICE_TABLE Invoices;
  OUTVOICE_TABLE Outvoices;
  // Back to empty (tests and start-up).
  void Clear();
};

// The agents' accounts (billed.txt, charged.txt, balance `Balance`) and the main accounts
// (main_billed.txt, main_charged.txt, `Main_Balance`), 8092 voices a table, for the whole run.
ACCOUNTANT_RECORD& Accountant();
ACCOUNTANT_RECORD& Main_Accountant();

// Pay_Invoice's test against `Balance`, without paying (prints the same line when short).
bool Can_Pay_Invoice(const INVOICE_RECORD& Invoice);
// Closes the period: R := Receivable - TVA_Collected + TVA_Deductible; Available += R; the
// three others := 0. Constraint_Error on a sum out of range, the balance then unchanged. The
// accountant is not used.
void Settle_Balance(BALANCE_RECORD& Balance, const ACCOUNTANT_RECORD& Accountant);
// Remove the first voice whose Voice_Num is Number; later ones move down. Nothing when none.
void Remove_Invoice(ACCOUNTANT_RECORD& Accountant, std::int32_t Number);
void Remove_Outvoice(ACCOUNTANT_RECORD& Accountant, std::int32_t Number);

// Reads a whole voice file into the table from slot 1 and returns the count read. A malformed
// or truncated voice (Constraint_Error, End_Error) or a voice beyond the table's last slot
// (Constraint_Error) ends the restore with the failure; the voices read before stay.
// Io_Error when the file cannot be read.
std::int32_t Restore_Invoices(INVOICE_TABLE& Table, const std::filesystem::path& File_Name);
std::int32_t Restore_Outvoices(OUTVOICE_TABLE& Table, const std::filesystem::path& File_Name);

// The seven lines of a voice, each ended by a line feed, UTF-8: Voice_Num, Account_Num
// (integer images), Total_HT, Total_TVA, Total_TTC (decimal images), Peer_Name (32
// characters), Date (UTC "YYYY-MM-DD HH:MM:SS").
std::string Voice_Text(const ABSTRACTED_VOICE& Voice);
// Appends Voice_Text to the file (created when missing) in one write. When the write fails the
// part written is cut back (a file it created is removed) and platform::Io_Error is raised,
// so the file always holds whole voices.
void Write_Voice(const ABSTRACTED_VOICE& Voice, const std::filesystem::path& File_Name);
// A voice file being read, line by line: its bytes are held, each line decoded when read.
class Voice_Reader {
 public:
  explicit Voice_Reader(const std::filesystem::path& File_Name);  // Io_Error when unreadable
  bool End_Of_File() const { return next_ >= content_.size(); }
  // The lines of the file, counted up to Limit.
  std::size_t Line_Count(std::size_t Limit = SIZE_MAX) const;
  // End_Error at the end; platform::Encoding_Error (the line consumed) when it is not UTF-8.
  std::wstring Get_Line();
  // The number of lines read so far: the line being read, or where reading stopped.
  std::size_t Line() const { return line_; }
  // "name:line: " for a message about the line where reading stopped.
  std::string Where() const;
  const std::string& Name() const { return name_; }

 private:
  std::string content_;
  std::string name_;
  std::size_t next_ = 0;
  std::size_t line_ = 0;
};
// Reads seven lines into the voice's header fields. Constraint_Error on a line that breaks its
// rule (the voice then unchanged), End_Error when the file ends inside the voice.
void Read_Voice(ABSTRACTED_VOICE& Voice, Voice_Reader& File);

// The target takes every field and line of the source and keeps its own class. Constraint_Error
// (target unchanged) when their Max_Lines differ.
void Copy_Voice(ABSTRACTED_VOICE& Target, const ABSTRACTED_VOICE& Source);
void Assign_Voice(ABSTRACTED_VOICE& Target, const ABSTRACTED_VOICE& Source);

// ---- Whole booking sequences: what the MONEYBOX agent, the order server and the publishing
// dialog run to pay or book a voice. The caller holds Q::Balance::Money_Lock() across the call
// (and draws nothing while it holds it). File_Name is a voice file of the money folder
// (Q::Balance::Folder()). Each is all or nothing:
//   1. checks, before anything changes: room in the accountant's table, and every stock move
//      of `Moves` tried on copies of the tables (the name present for a sale, every quantity
//      within -100_000 .. 100_000, room in the table, Hard_Number / Soft_Number at most 2048).
//      A failed check raises its failure (Q::Errors::SPEC_ERROR, NOT_AN_STOCK,
//      platform::Constraint_Error) and nothing is paid, numbered, written or moved;
//   2. Read_Balance and Pay_Invoice / Book_Outvoice in memory;
//   3. the voice is dated now, takes the account of its first line (10 with no line) and the
//      number counter + 1;
//   4. the voice's append, the counter, the balance and the stock tables it moves reach their
//      files in one commit (q-books_journal.hpp) that a crash cannot split. A failed write
//      undoes the commit and raises platform::Io_Error: no file and no table changed (the
//      balance in memory is put back), so the voice can be tried again and is booked once;
//   5. only then the memory follows: the counter, the voice filed in the accountant, the stock
//      tables. The voice argument then holds the voice as filed (number, date, account); the
//      caller resets its working copy.
// Stock moves of a voice's lines, each line's Name, Quantity, Unit_HT and TVA_Rate:
enum class Stock_Move {
  NONE,      // no stock changes
  HARD_IN,   // purchase: Update_Stock in Hard_Stocks, or a new stock numbered from Hard_Number
  HARD_OUT,  // sale: Stock_Out of Hard_Stocks (a name not there fails the check)
  SOFT_IN,   // starting capital: Stock_In of Soft_Stocks, or a new stock from Soft_Number
};

// Returns false, with nothing changed, when Pay_Invoice refuses (money at hand short; its line
// is printed); true when paid and filed. Failures as above. More_Files (names relative to the
// money folder) are rewritten in the same commit, after the books' own files: what the
// purchase brings with it (publishing: the catalogue, the item count, the order-model source).
bool Pay_And_File_Invoice(INVOICE_RECORD& Invoice, const std::filesystem::path& File_Name,
                          ACCOUNTANT_RECORD& Accountant, Stock_Move Moves,
                          std::vector<Q::Books_Journal::File_Change> More_Files = {});
// Books and files an outvoice (booking never refuses). With Settle, the balance is settled
// (Settle_Balance) before it is written, so the booked amount becomes money at hand.
void Book_And_File_Outvoice(OUTVOICE_RECORD& Outvoice, const std::filesystem::path& File_Name,
                            ACCOUNTANT_RECORD& Accountant, Stock_Move Moves, bool Settle);
// The order server's booking of a paid order: the outvoice (totals set, no line) is filed under
// account 707, and one unit of each stock named by Items (a name blank-padded to 32) is taken
// out of Hard_Stocks in the same commit. A name that no stock has, or a quantity out of range,
// fails the check of step 1 (NOT_AN_STOCK, SPEC_ERROR, Constraint_Error): nothing is booked.
// Io_Error as above.
void Book_And_File_Payment(OUTVOICE_RECORD& Outvoice, const std::filesystem::path& File_Name,
                           ACCOUNTANT_RECORD& Accountant, const std::vector<std::wstring>& Items);

// Start-up, before any money file is restored (caller holds the money lock): sets the money
// folder, finishes or rolls back a booking that a crash cut short (q-books_journal.hpp), and
// raises each voice counter to the highest number of its voice file ("billed.txt",
// "charged.txt"), so that no number can be given twice. Returns the line that tells the user
// what the recovery did ("q-books.journal: outvoice 233 finished in charged.txt"), empty when
// nothing was pending. platform::Io_Error when a file cannot be read or written, or the journal
// cannot be applied (q-books_journal.hpp).
std::string Recover_Books(const std::filesystem::path& Folder);

// A growable vector of voices (copies of the header and lines), indexed from 1.
class VOICE_VECTORS {
 public:
  std::int32_t Length() const { return static_cast<std::int32_t>(items_.size()); }
  bool Is_Empty() const { return items_.empty(); }
  void Append(const ABSTRACTED_VOICE& Voice) { items_.push_back(Voice); }
  // Element Index, 1 .. Length; platform::Constraint_Error outside.
  const ABSTRACTED_VOICE& Element(std::int32_t Index) const {
    if (Index < 1 || Index > Length()) throw platform::Constraint_Error();
    return items_[static_cast<std::size_t>(Index - 1)];
  }
  void Clear() { items_.clear(); }

  // For walking and sorting in place (std::stable_sort on Date, earliest first).
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<ABSTRACTED_VOICE> items_;
};

}  // namespace Q::Accountant
