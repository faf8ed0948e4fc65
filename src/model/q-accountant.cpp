/*
 * Keeps purchase invoices and sales outvoices in memory tables and books them to the folder of
 * account files. A booking tries its stock moves on copies, changes the balance in memory, then
 * hands the voice, its counter, the balance and the changed stock tables to the journal as one
 * commit; the counter, voice table and stock tables in memory follow once that commit has
 * succeeded. If the commit throws, the old balance is put back. On disk a voice is seven text
 * lines, which the restore functions read back. At start-up, Recover_Books settles an interrupted
 * commit before it compares the number counters with the voices on file.
 */
#include "model/q-accountant.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "lib/q/q-errors.hpp"
#include "model/nimb-stocks_manager.hpp"
#include "model/q-books_journal.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/terminal.hpp"
#include "platform/wide.hpp"

namespace Q::Accountant {

std::wstring Blank_Name() { return std::wstring(Name_Length, L' '); }

platform::Time Epoch_Local() { return platform::Time::Of_Local(1970, 1, 1); }

// Built once on the first call and then shared, so callers may hold the reference for the rest of
// the run. Voice_Lines hands it out for unused slots.
const VOICE_LINE_RECORD& Null_Line() {
  static const VOICE_LINE_RECORD line = [] {
    VOICE_LINE_RECORD l;
    l.First_Date = l.Second_Date = Epoch_Local();
    return l;
  }();
  return line;
}

// ---- Voices.

ABSTRACTED_VOICE::ABSTRACTED_VOICE(std::int32_t Max_Lines_Given) : Max_Lines(Max_Lines_Given) {
  if (Max_Lines_Given < 0) throw platform::Constraint_Error();
}

// Reading is allowed up to Max_Lines, not just Line_Count. In a voice with room for 10 lines and 2
// in use, 1 and 2 give stored lines, 3 to 10 give Null_Line, and 0 or 11 throws. The test against
// lines_.size() keeps the index valid even where Line_Count says more than is stored.
const VOICE_LINE_RECORD& ABSTRACTED_VOICE::Voice_Lines(std::int32_t N) const {
  if (N < 1 || N > Max_Lines) throw platform::Constraint_Error();
  if (static_cast<std::size_t>(N) <= lines_.size() && N <= Line_Count)
    return lines_[static_cast<std::size_t>(N - 1)];
  return Null_Line();
}

// Stricter than Voice_Lines: an unused slot throws, because the shared Null_Line must not be
// handed out for writing. The voice's totals do not follow a change made through this reference;
// the caller has to keep them in step.
VOICE_LINE_RECORD& ABSTRACTED_VOICE::Edit_Line(std::int32_t N) {
  if (N < 1 || N > Line_Count || static_cast<std::size_t>(N) > lines_.size())
    throw platform::Constraint_Error();
  return lines_[static_cast<std::size_t>(N - 1)];
}

void ABSTRACTED_VOICE::Add_Line(const VOICE_LINE_RECORD& Line) {
  if (Line_Count >= Max_Lines) throw platform::Constraint_Error();
  // Every sum is checked before anything changes, so a failure leaves the voice whole.
  Amount ht = Total_HT + Line.Total_HT;
  Amount ttc = Total_TTC + Line.Total_TTC;
  Amount tva = Total_TVA + Line.Total_TVA;
  // Brings the stored lines to exactly Line_Count, so that the line pushed next lands in slot
  // Line_Count + 1 even if the two had drifted apart.
  lines_.resize(static_cast<std::size_t>(Line_Count));
  lines_.push_back(Line);
  Line_Count += 1;
  Total_HT = ht;
  Total_TTC = ttc;
  Total_TVA = tva;
}

void ABSTRACTED_VOICE::Remove_Line(std::int32_t N) {
  if (N == 0 || N > Line_Count) throw Q::Errors::SPEC_ERROR("q-accountant:155");
  std::size_t used = std::min(lines_.size(), static_cast<std::size_t>(Line_Count));
  for (std::size_t i = 0; i < used; ++i) {
    if (lines_[i].Number != N) continue;
    // The three differences are worked out before the line is erased, so an amount out of range
    // throws with the line, the count and the totals still agreeing.
    Amount ht = Total_HT - lines_[i].Total_HT;
    Amount tva = Total_TVA - lines_[i].Total_TVA;
    Amount ttc = Total_TTC - lines_[i].Total_TTC;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    Line_Count -= 1;
    Total_HT = ht;
    Total_TVA = tva;
    Total_TTC = ttc;
    return;
  }
}

// Capacity counts as part of the value: two voices with the same lines but different Max_Lines are
// unequal. Lines are compared in order, so the same lines in another order are unequal too.
bool operator==(const ABSTRACTED_VOICE& A, const ABSTRACTED_VOICE& B) {
  if (A.Max_Lines != B.Max_Lines || A.Line_Count != B.Line_Count ||
      A.Account_Num != B.Account_Num || A.Voice_Num != B.Voice_Num ||
      A.Total_HT != B.Total_HT || A.Total_TVA != B.Total_TVA || A.Total_TTC != B.Total_TTC ||
      A.Peer_Name != B.Peer_Name || A.Date != B.Date || A.Last_Number != B.Last_Number)
    return false;
  // Slots beyond Line_Count are Null_Line on both sides.
  for (std::int32_t n = 1; n <= A.Line_Count && n <= A.Max_Lines; ++n)
    if (!(A.Voice_Lines(n) == B.Voice_Lines(n))) return false;
  return true;
}

// An empty voice with the purchases account already set. Remove_Invoice writes it over the slot
// freed at the end of the table.
const INVOICE_RECORD& Null_Invoice() {
  static const INVOICE_RECORD voice = [] {
    INVOICE_RECORD v(Voice_Lines_Max);
    v.Account_Num = Account_Purchases;
    return v;
  }();
  return voice;
}

const OUTVOICE_RECORD& Null_Outvoice() {
  static const OUTVOICE_RECORD voice = [] {
    OUTVOICE_RECORD v(Voice_Lines_Max);
    v.Account_Num = Account_Sales;
    return v;
  }();
  return voice;
}

// Both voices must have the same Max_Lines, so a copy never changes the target's capacity. The
// qualified assignment copies only the base part, which lets an invoice and an outvoice be copied
// into each other.
void Copy_Voice(ABSTRACTED_VOICE& Target, const ABSTRACTED_VOICE& Source) {
  if (&Target == &Source) return;
  if (Target.Max_Lines != Source.Max_Lines) throw platform::Constraint_Error();
  Target.ABSTRACTED_VOICE::operator=(Source);
}

void Assign_Voice(ABSTRACTED_VOICE& Target, const ABSTRACTED_VOICE& Source) {
  Copy_Voice(Target, Source);
}

// ---- Tables and accountants.

template <class Voice>
const Voice& VOICE_TABLE<Voice>::operator()(std::int32_t I) const {
  if (I < 1 || I > capacity_) throw platform::Constraint_Error();
  // A const table cannot grow, so a slot within the capacity that was not made yet reads as one
  // shared blank voice.
  if (static_cast<std::size_t>(I) <= slots_.size()) return slots_[static_cast<std::size_t>(I - 1)];
  static const Voice blank(Voice_Lines_Max);
  return blank;
}

// Makes slots on demand: asking for slot 5 when 2 exist creates 3, 4 and 5. The accountant's
// counts are separate and do not change, so a slot that exists is not necessarily one in use.
template <class Voice>
Voice& VOICE_TABLE<Voice>::operator()(std::int32_t I) {
  if (I < 1 || I > capacity_) throw platform::Constraint_Error();
  // One default voice copied into every new slot: making each one anew reads the time zone.
  if (static_cast<std::size_t>(I) > slots_.size())
    slots_.resize(static_cast<std::size_t>(I), Voice(Voice_Lines_Max));
  return slots_[static_cast<std::size_t>(I - 1)];
}

template <class Voice>
void VOICE_TABLE<Voice>::Forget_From(std::int32_t I) {
  if (I < 1) I = 1;
  if (static_cast<std::size_t>(I - 1) < slots_.size())
    slots_.erase(slots_.begin() + (I - 1), slots_.end());
}

// The member templates are defined here and not in the header, so other sources can link only to
// the kinds instantiated here. A new kind of voice needs its own line.
template class VOICE_TABLE<INVOICE_RECORD>;
template class VOICE_TABLE<OUTVOICE_RECORD>;

void ACCOUNTANT_RECORD::Clear() {
  Invoice_Count = 0;
  Outvoice_Count = 0;
  Invoices.Forget_From(1);
  Outvoices.Forget_From(1);
}

ACCOUNTANT_RECORD& Accountant() {
  static ACCOUNTANT_RECORD accountant(Max_Voices);
  return accountant;
}

// A separate record from the one Accountant() returns: a voice added to one does not appear in the
// other.
ACCOUNTANT_RECORD& Main_Accountant() {
  static ACCOUNTANT_RECORD accountant(Max_Voices);
  return accountant;
}

namespace {

// A full table drops the voice without an error. The booking functions therefore test the count
// before they touch the balance or the files, so that a voice on file also finds its slot in
// memory. The count rises last, so a refused copy leaves the table's contents as they were.
template <class Voice, class Table>
void Add_Voice(const Voice& voice, std::int32_t max_voices, std::int32_t& count, Table& table) {
  if (count >= max_voices) return;
  Voice& slot = table(count + 1);
  if (voice.Max_Lines != slot.Max_Lines) throw platform::Constraint_Error();
  slot.ABSTRACTED_VOICE::operator=(voice);
  count += 1;
}

// Removes the first voice with that number and closes the gap, keeping the order. With 4 voices
// and the second removed, slots 3 and 4 move to 2 and 3, slot 4 becomes the null voice and the
// count drops to 3. An unknown number changes nothing.
template <class Voice, class Table>
void Remove_Voice(std::int32_t number, std::int32_t& count, Table& table, const Voice& null) {
  for (std::int32_t i = 1; i <= count; ++i) {
    if (table(i).Voice_Num != number) continue;
    for (std::int32_t j = i; j < count; ++j) table(j).ABSTRACTED_VOICE::operator=(table(j + 1));
    table(count).ABSTRACTED_VOICE::operator=(null);
    count -= 1;
    return;
  }
}

void Print_Short(Amount available, Amount ttc) {
  platform::Write_Output(available.Image() + "<" + ttc.Image() + "\n");
}

// Turns a failure of any kind into false; the reason is lost, so a caller that needs it should use
// Write_Voice itself.
bool Save(const ABSTRACTED_VOICE& voice, const std::filesystem::path& file) {
  try {
    Write_Voice(voice, file);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool INVOICE_RECORD::Save_Invoice(const std::filesystem::path& File_Name) const {
  return Save(*this, File_Name);
}

void INVOICE_RECORD::Add_Invoice(ACCOUNTANT_RECORD& Accountant) const {
  Add_Voice(*this, Accountant.Max_Voices, Accountant.Invoice_Count, Accountant.Invoices);
}

// Returns false, with the shortage printed, when Available is below the total; an exact match
// pays, and a zero total skips the test. With 500 available, a voice of 100 before VAT and 120
// with it leaves 380 available and adds 20 to the deductible VAT. Both new sums are computed
// before either is stored, so an overflow leaves the balance whole.
bool INVOICE_RECORD::Pay_Invoice(BALANCE_RECORD& Balance) const {
  if (Total_TTC != Amount()) {
    Q::Balance::Read_Balance();
    if (Balance.Available < Total_TTC) {
      Q::Balance::Read_Balance();
      Print_Short(Balance.Available, Total_TTC);
      return false;
    }
  }
  Q::Balance::Read_Balance();
  Amount deductible = Balance.TVA_Deductible + (Total_TTC - Total_HT);
  Amount available = Balance.Available - Total_TTC;
  Balance.TVA_Deductible = deductible;
  Balance.Available = available;
  return true;
}

bool OUTVOICE_RECORD::Save_Outvoice(const std::filesystem::path& File_Name) const {
  return Save(*this, File_Name);
}

void OUTVOICE_RECORD::Add_Outvoice(ACCOUNTANT_RECORD& Accountant) const {
  Add_Voice(*this, Accountant.Max_Voices, Accountant.Outvoice_Count, Accountant.Outvoices);
}

// A sale leaves Available alone: the money waits in Receivable, and its VAT in TVA_Collected,
// until Settle_Balance moves them.
bool OUTVOICE_RECORD::Book_Outvoice(BALANCE_RECORD& Balance) const {
  Amount collected = Balance.TVA_Collected + Total_TVA;
  Amount receivable = Balance.Receivable + Total_TTC;
  Balance.TVA_Collected = collected;
  Balance.Receivable = receivable;
  return true;
}

// The same test as in Pay_Invoice without booking anything. It reserves no money, so Pay_Invoice
// tests again.
bool Can_Pay_Invoice(const INVOICE_RECORD& Invoice) {
  if (Invoice.Total_TTC == Amount()) return true;
  Q::Balance::Read_Balance();
  if (Q::Balance::Balance.Available < Invoice.Total_TTC) {
    Print_Short(Q::Balance::Balance.Available, Invoice.Total_TTC);
    return false;
  }
  return true;
}

// Turns what is owed into available money, net of VAT. With Receivable 120, TVA_Collected 20 and
// TVA_Deductible 5, r is 105, so 1000 available becomes 1105. The three sources are then zeroed,
// so that a second settlement adds nothing. The sums come first, so an overflow changes nothing.
void Settle_Balance(BALANCE_RECORD& Balance, const ACCOUNTANT_RECORD&) {
  Amount r = Balance.Receivable - Balance.TVA_Collected + Balance.TVA_Deductible;
  Amount available = Balance.Available + r;
  Balance.Available = available;
  Balance.TVA_Collected = Amount();
  Balance.TVA_Deductible = Amount();
  Balance.Receivable = Amount();
}

void Remove_Invoice(ACCOUNTANT_RECORD& Accountant, std::int32_t Number) {
  Remove_Voice(Number, Accountant.Invoice_Count, Accountant.Invoices, Null_Invoice());
}

void Remove_Outvoice(ACCOUNTANT_RECORD& Accountant, std::int32_t Number) {
  Remove_Voice(Number, Accountant.Outvoice_Count, Accountant.Outvoices, Null_Outvoice());
}

// ---- The voice file.

std::string Voice_Text(const ABSTRACTED_VOICE& Voice) {
  // The order of the seven lines is a contract with Read_Voice, the count of 7 is built into
  // Restore, and Recovery_Line takes the first line as the number; change them together. The
  // voice's own lines are not written, only its totals, so they cannot be restored from this text.
  std::wstring name = Voice.Peer_Name;
  name.resize(Name_Length, L' ');  // the line is always 32 characters, or it would not read back
  std::string text;
  text.reserve(128);
  text += platform::Image(std::int64_t{Voice.Voice_Num});
  text += '\n';
  text += platform::Image(std::int64_t{Voice.Account_Num});
  text += '\n';
  text += Voice.Total_HT.Image();
  text += '\n';
  text += Voice.Total_TVA.Image();
  text += '\n';
  text += Voice.Total_TTC.Image();
  text += '\n';
  text += platform::To_UTF8(name);
  text += '\n';
  text += platform::UTC_Image(Voice.Date);
  text += '\n';
  return text;
}

void Write_Voice(const ABSTRACTED_VOICE& Voice, const std::filesystem::path& File_Name) {
  std::string text = Voice_Text(Voice);
  std::error_code ec;
  // The state before the append is noted first, because it decides how a failure is undone. If a
  // 300-byte file fails after 40 more bytes, it is cut back to 300; a file that did not exist is
  // removed.
  bool existed = std::filesystem::is_regular_file(File_Name, ec);
  std::uintmax_t size = 0;
  if (existed) {
    size = std::filesystem::file_size(File_Name, ec);
    if (ec) throw platform::Io_Error("cannot read the size of " + File_Name.string());
  }
  try {
    platform::Append_File(File_Name, text);
  } catch (...) {
    // Cut back what went down, so the file holds whole voices only.
    try {
      if (existed)
        platform::Current_File_System().Truncate(File_Name, size);
      else
        platform::Current_File_System().Remove(File_Name);
    } catch (const platform::Error&) {
      // The append's own failure is the one to report.
    }
    // The inner handler has ended here, so this rethrows the append's error and not one from the
    // clean-up.
    throw;
  }
}

// The whole file is read at once, so a file that cannot be read fails here and not halfway through
// a voice.
Voice_Reader::Voice_Reader(const std::filesystem::path& File_Name)
    : content_(platform::Read_File(File_Name)), name_(File_Name.filename().string()) {}

// Counts from the start of the file, wherever reading stands. A last line without a line feed
// counts too: "a\nb" and "a\nb\n" both give 2, and an empty file gives 0.
std::size_t Voice_Reader::Line_Count(std::size_t Limit) const {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < content_.size() && lines < Limit; ++lines) {
    const std::size_t end = content_.find('\n', at);
    at = end == std::string::npos ? content_.size() : end + 1;
  }
  return lines;
}

std::wstring Voice_Reader::Get_Line() {
  if (End_Of_File()) throw platform::End_Error();
  const std::string_view rest = std::string_view(content_).substr(next_);
  const std::size_t end = rest.find('\n');
  // The position and the line number advance before the text is converted, so when the conversion
  // fails, Where() already names the bad line.
  next_ += end == std::string_view::npos ? rest.size() : end + 1;
  line_ += 1;
  return platform::From_UTF8(rest.substr(0, end));
}

std::string Voice_Reader::Where() const { return name_ + ":" + std::to_string(line_) + ": "; }

namespace {

std::string Narrow(const std::wstring& line) { return platform::To_Latin1(line); }

// The value a line holds, or the reason it is refused.
template <class Read>
auto Field(const char* what, Read read) {
  // Only a Constraint_Error is reworded. An End_Error from Get_Line passes through as it is, which
  // Restore needs to tell a file cut short from a bad value.
  try {
    return read();
  } catch (const platform::Constraint_Error&) {
    throw platform::Constraint_Error(what);
  }
}

}  // namespace

// Reads into locals and stores them only after the seventh line has passed, so a refused voice
// leaves the target as it was. Line_Count, Last_Number and the stored lines are not touched.
void Read_Voice(ABSTRACTED_VOICE& Voice, Voice_Reader& File) {
  std::int64_t num = Field("not a voice number (an integer, at least 0)",
                           [&] { return platform::Integer_Value(Narrow(File.Get_Line())); });
  // The number is parsed as 64 bits and tested before the cast, since a value above INT32_MAX
  // would otherwise be narrowed into a different number.
  if (num < 0 || num > INT32_MAX)
    throw platform::Constraint_Error("not a voice number (an integer, at least 0)");
  std::int64_t account = Field("not an account number (10 .. 899999)",
                               [&] { return platform::Integer_Value(Narrow(File.Get_Line())); });
  if (account < Account_First || account > Account_Last)
    throw platform::Constraint_Error("not an account number (10 .. 899999)");
  auto amount = [&](const char* what) {
    return Field(what, [&] { return Amount::Value(Narrow(File.Get_Line())); });
  };
  Amount ht = amount("not an amount before VAT (12.50)");
  Amount tva = amount("not an amount of VAT (12.50)");
  Amount ttc = amount("not an amount with VAT (12.50)");
  std::wstring name = File.Get_Line();
  // The length must match exactly, padding included; an editor that strips trailing spaces makes
  // the file unreadable here.
  if (name.size() != Name_Length)
    throw platform::Constraint_Error("a peer name of " + std::to_string(name.size()) +
                                     " characters, " + std::to_string(Name_Length) +
                                     " expected");
  platform::Time date = Field("not a date (YYYY-MM-DD HH:MM:SS)", [&] {
    return platform::UTC_Time_Value(Narrow(File.Get_Line()));
  });
  Voice.Voice_Num = static_cast<std::int32_t>(num);
  Voice.Account_Num = static_cast<std::int32_t>(account);
  Voice.Total_HT = ht;
  Voice.Total_TVA = tva;
  Voice.Total_TTC = ttc;
  Voice.Peer_Name = std::move(name);
  Voice.Date = date;
}

namespace {

// Every refusal names the file and the line: "billed.txt:12: not a date (...)". The error
// keeps its kind, so that a file cut inside a voice is still an end of file to the caller.
template <class Table>
std::int32_t Restore(Table& table, const std::filesystem::path& file) {
  Voice_Reader reader(file);
  // The slots the file fills are made at once (counting lines no further than the table holds).
  std::size_t voices = (reader.Line_Count(7 * static_cast<std::size_t>(table.Last())) + 6) / 7;
  // Rounding up gives a cut voice its slot as well: 30 lines make (30 + 6) / 7 = 5 voices, the
  // fifth incomplete. Asking for the highest slot creates the lower ones with it. An empty file
  // skips this, as slot 0 would throw.
  if (voices > 0) table(static_cast<std::int32_t>(std::min<std::size_t>(voices, table.Last())));
  std::int32_t i = 0;
  try {
    while (!reader.End_Of_File()) {
      i += 1;
      if (i > table.Last())
        throw platform::Constraint_Error("more than " + std::to_string(table.Last()) +
                                         " voices");
      // Voices go straight into the table, so after a failure the slots already read stay filled
      // although no count is returned.
      Read_Voice(table(i), reader);
    }
  } catch (const platform::End_Error&) {
    throw platform::End_Error(reader.Name() + ": ends after line " +
                              std::to_string(reader.Line()) + ", inside voice " +
                              std::to_string(i) + " (7 lines a voice)");
  } catch (const platform::Constraint_Error& error) {
    // The first line of the voice too many is where reading stopped.
    const std::string where =
        i > table.Last() ? reader.Name() + ":" + std::to_string(reader.Line() + 1) + ": "
                         : reader.Where();
    throw platform::Constraint_Error(where + error.what());
  } catch (const platform::Encoding_Error& error) {
    throw platform::Encoding_Error(reader.Where() + error.what());
  }
  return i;
}

}  // namespace

std::int32_t Restore_Invoices(INVOICE_TABLE& Table, const std::filesystem::path& File_Name) {
  return Restore(Table, File_Name);
}

std::int32_t Restore_Outvoices(OUTVOICE_TABLE& Table, const std::filesystem::path& File_Name) {
  return Restore(Table, File_Name);
}

}  // namespace Q::Accountant

// ---- Booking sequences.

namespace Q::Accountant {

namespace {

namespace Stocks = Nimb::Stocks_Manager;

// The tables and counters as they will be after the moves; made before anything changes.
struct Stock_Plan {
  // Copies of the shared tables, so the caller must hold the money lock from here until Commit; a
  // change made in between would be overwritten. The counters are copied along, so an abandoned
  // plan uses up no stock numbers.
  Stocks::STOCK_TABLE Hard = Stocks::Hard_Stocks();
  Stocks::STOCK_TABLE Soft = Stocks::Soft_Stocks();
  std::int32_t Hard_Number = Stocks::Hard_Number;
  std::int32_t Soft_Number = Stocks::Soft_Number;

  // Moves the tables out, so a plan can be committed only once, and File_Voice must take its
  // comparisons and file images from it beforehand.
  void Commit() {
    Stocks::Hard_Stocks() = std::move(Hard);
    Stocks::Soft_Stocks() = std::move(Soft);
    Stocks::Hard_Number = Hard_Number;
    Stocks::Soft_Number = Soft_Number;
  }
};

// Number is left for Move_In to give. Price and rate cross over by their counts without rounding,
// which keeps the value only while both types count in the same step.
Nimb::Stock::STOCK_RECORD Stock_Of(const VOICE_LINE_RECORD& line) {
  Nimb::Stock::STOCK_RECORD stock;
  stock.Name = Nimb::Stock::Name_Field(line.Name);
  stock.Quantity = line.Quantity;
  stock.Unit_HT = Nimb::Stock::Price::From_Count(line.Unit_HT.Count());
  stock.TVA_Rate = Nimb::Stock::Rate::From_Count(line.TVA_Rate.Count());
  return stock;
}

// For a known name, update decides whether the stock also takes the line's price and VAT rate or
// just its quantity. A new name gets the next number: with the counter at 7 it becomes stock 8.
// The number is drawn only for new names, so topping up a stock uses none.
void Move_In(Stocks::STOCK_TABLE& table, std::int32_t& counter, Nimb::Stock::STOCK_RECORD stock,
             bool update) {
  if (Stocks::Is_Stock(table, stock.Name)) {
    if (update)
      Stocks::Update_Stock(table, stock);
    else
      Stocks::Stock_In(table, stock.Name, stock.Quantity);
    return;
  }
  stock.Number = Stocks::Next_Number(counter);
  Stocks::Add_Stock(table, stock);
}

// Lines are applied in order to the same copies, so two lines with one new name create a single
// stock holding both quantities. A move that is refused throws out of here with the run's tables
// untouched. For NONE there is no plan, and the commit then carries no stock files.
std::optional<Stock_Plan> Plan_Moves(const ABSTRACTED_VOICE& voice, Stock_Move moves) {
  if (moves == Stock_Move::NONE) return std::nullopt;
  Stock_Plan plan;
  for (std::int32_t n = 1; n <= voice.Line_Count; ++n) {
    Nimb::Stock::STOCK_RECORD stock = Stock_Of(voice.Voice_Lines(n));
    switch (moves) {
      case Stock_Move::HARD_IN: Move_In(plan.Hard, plan.Hard_Number, stock, true); break;
      case Stock_Move::HARD_OUT: Stocks::Stock_Out(plan.Hard, stock.Name, stock.Quantity); break;
      case Stock_Move::SOFT_IN: Move_In(plan.Soft, plan.Soft_Number, stock, false); break;
      case Stock_Move::NONE: break;
    }
  }
  return plan;
}

// Steps 3 and 4 for both kinds: date, account, number; then the voice, the counter, the
// balance and the moved stock tables reach their files in one commit, and only after it the
// memory follows.
template <class Voice>
void File_Voice(Voice& voice, const std::filesystem::path& file, bool invoice,
                std::optional<Stock_Plan>& plan, ACCOUNTANT_RECORD& accountant,
                std::optional<std::int32_t> account,
                std::vector<Q::Books_Journal::File_Change> more_files = {}) {
  // Works on a copy, so the caller's voice gets its date, account and number only when the booking
  // has succeeded.
  Voice filed = voice;
  filed.Date = platform::Time::Clock();
  // Without a given account, the voice takes that of its first line.
  filed.Account_Num = account ? *account : filed.Voice_Lines(1).Account_Num;
  filed.Voice_Num = invoice ? Q::Balance::Next_Invoice_Num() : Q::Balance::Next_Outvoice_Num();

  Q::Books_Journal::Commit commit;
  // Only the file's name goes into the commit; the folder comes from Q::Balance::Folder().
  commit.Voice_File = file.filename().string();
  commit.Voice_Text = Voice_Text(filed);
  commit.Files.push_back({invoice ? Q::Balance::Invoice_Num_File : Q::Balance::Outvoice_Num_File,
                          std::nullopt, Q::Balance::Counter_Image(filed.Voice_Num)});
  // Takes the image of the shared balance, so the caller must have applied the payment or sale to
  // it already.
  commit.Files.push_back(
      {Q::Balance::Balance_File, std::nullopt, Q::Balance::Balance_Image(Q::Balance::Balance)});
  if (plan) {
    // A table the moves left equal is not written. The comparison needs the live table still in
    // its old state, so it must stay ahead of plan->Commit().
    if (!(plan->Hard == Stocks::Hard_Stocks()))
      commit.Files.push_back({Stocks::Hard_File, std::nullopt, Stocks::Table_Image(plan->Hard)});
    if (!(plan->Soft == Stocks::Soft_Stocks()))
      commit.Files.push_back({Stocks::Soft_File, std::nullopt, Stocks::Table_Image(plan->Soft)});
  }
  for (auto& f : more_files) commit.Files.push_back(std::move(f));
  Q::Books_Journal::Apply(Q::Balance::Folder(), std::move(commit));

  // From here the files hold the booking. A step added below must not throw: the caller would put
  // the old balance back while the files keep the new one.
  if (invoice)
    Q::Balance::Invoice_Num = filed.Voice_Num;
  else
    Q::Balance::Outvoice_Num = filed.Voice_Num;
  // Chosen at compile time, because each kind of voice has only its own add method. The invoice
  // flag must agree with the type Voice.
  if constexpr (std::is_same_v<Voice, INVOICE_RECORD>)
    filed.Add_Invoice(accountant);
  else
    filed.Add_Outvoice(accountant);
  if (plan) plan->Commit();
  voice = std::move(filed);
}

// The common path of sales and payments. An empty account means that of the voice's first line.
void Book_Outvoice_With(OUTVOICE_RECORD& outvoice, const std::filesystem::path& file,
                        ACCOUNTANT_RECORD& accountant, std::optional<Stock_Plan>& plan,
                        bool settle, std::optional<std::int32_t> account) {
  if (accountant.Outvoice_Count >= accountant.Max_Voices)
    throw Q::Errors::SPEC_ERROR(PLATFORM_UNIT_LINE());
  // An unfinished earlier commit is settled before the balance is read, so that this booking
  // builds on its outcome. The copy for the rollback is taken after the read, since it has to
  // match the files.
  Q::Books_Journal::Recover_Pending(Q::Balance::Folder());
  Q::Balance::Read_Balance();
  const BALANCE_RECORD before = Q::Balance::Balance;
  try {
    outvoice.Book_Outvoice(Q::Balance::Balance);
    // Settling before the filing puts the sale and its settlement into one commit, so the balance
    // file does not show one without the other.
    if (settle) Settle_Balance(Q::Balance::Balance, accountant);
    File_Voice(outvoice, file, false, plan, accountant, account);
  } catch (...) {
    Q::Balance::Balance = before;  // the files were not changed: memory follows them
    throw;
  }
}

}  // namespace

bool Pay_And_File_Invoice(INVOICE_RECORD& Invoice, const std::filesystem::path& File_Name,
                          ACCOUNTANT_RECORD& Accountant, Stock_Move Moves,
                          std::vector<Q::Books_Journal::File_Change> More_Files) {
  if (Accountant.Invoice_Count >= Accountant.Max_Voices)
    throw Q::Errors::SPEC_ERROR(PLATFORM_UNIT_LINE());
  // The stock moves are tried before the balance is touched, so a refused move needs no rollback.
  std::optional<Stock_Plan> plan = Plan_Moves(Invoice, Moves);
  Q::Books_Journal::Recover_Pending(Q::Balance::Folder());
  Q::Balance::Read_Balance();
  const BALANCE_RECORD before = Q::Balance::Balance;
  try {
    // With too little money the plan is simply dropped: no number is used, no stock moves and
    // nothing is filed. More_Files is filed only with a paid invoice, in the same commit.
    if (!Invoice.Pay_Invoice(Q::Balance::Balance)) return false;
    File_Voice(Invoice, File_Name, true, plan, Accountant, std::nullopt, std::move(More_Files));
  } catch (...) {
    Q::Balance::Balance = before;  // the files were not changed: memory follows them
    throw;
  }
  return true;
}

void Book_And_File_Outvoice(OUTVOICE_RECORD& Outvoice, const std::filesystem::path& File_Name,
                            ACCOUNTANT_RECORD& Accountant, Stock_Move Moves, bool Settle) {
  std::optional<Stock_Plan> plan = Plan_Moves(Outvoice, Moves);
  Book_Outvoice_With(Outvoice, File_Name, Accountant, plan, Settle, std::nullopt);
}

void Book_And_File_Payment(OUTVOICE_RECORD& Outvoice, const std::filesystem::path& File_Name,
                           ACCOUNTANT_RECORD& Accountant, const std::vector<std::wstring>& Items) {
  // Every move is tried on the copies first: a payment whose goods cannot all leave the stock
  // is not booked at all, so that no customer is told paid for a sale the books lack.
  std::optional<Stock_Plan> plan;
  if (!Items.empty()) {
    plan.emplace();
    // Each entry takes one unit, so an item listed twice takes two. The moves add up on the one
    // copy, and a later entry is tested against what the earlier ones left.
    for (const std::wstring& item : Items)
      Stocks::Stock_Out(plan->Hard, Nimb::Stock::Name_Field(item), 1.0f);
  }
  Book_Outvoice_With(Outvoice, File_Name, Accountant, plan, false, Account_Sales);
}

namespace {

// The highest number of the voices of a file; a malformed voice ends the scan (the restore
// then reports it), keeping what was read before it. No table holds more than Max_Voices, so a
// longer file is refused by the restore: the scan stops there rather than read it all.
std::int32_t Highest_Voice_Num(const std::filesystem::path& file) {
  std::error_code ec;
  // Without a file the answer is 0, which cannot raise a counter in Recover_Books.
  if (!std::filesystem::is_regular_file(file, ec)) return 0;
  std::int32_t high = 0;
  try {
    Voice_Reader reader(file);
    ABSTRACTED_VOICE voice;
    for (std::int32_t read = 0; read <= Max_Voices && !reader.End_Of_File(); ++read) {
      Read_Voice(voice, reader);
      // Takes the maximum and not the last number, so the order of voices in the file does not
      // matter: 9, 4 and then a malformed voice give 9.
      high = std::max(high, voice.Voice_Num);
    }
  } catch (const platform::Error&) {
  }
  return high;
}

// The start-up's line for a recovery: the voice's kind and number, what was done, and its file.
std::string Recovery_Line(Q::Books_Journal::Outcome outcome, const Q::Books_Journal::Commit& c) {
  using Q::Books_Journal::Outcome;
  const std::string journal = std::string(Q::Books_Journal::Journal_File) + ": ";
  if (outcome == Outcome::NOTHING) return "";
  if (outcome == Outcome::DISCARDED) return journal + "torn before any file changed, dropped";
  // No voice (a product item deleted); an empty voice is read the same (a journal of an earlier
  // build put one on "billed.txt").
  if (c.Voice_Text.empty()) {
    std::string names;
    for (const auto& f : c.Files) names += (names.empty() ? "" : ", ") + f.Name;
    return journal + "change of " + names + (outcome == Outcome::FINISHED ? " finished" : " undone");
  }
  // The kind is told by the file's name alone: a name containing "billed" is an invoice, another
  // an outvoice.
  const bool invoice = c.Voice_File.find("billed") != std::string::npos;
  std::string voice = invoice ? "invoice" : "outvoice";
  // The voice's first line is its number.
  const std::size_t end = c.Voice_Text.find('\n');
  const std::string first(c.Voice_Text.substr(0, end == std::string::npos ? 0 : end));
  // Leading spaces are skipped, and the number is shown only if the rest is digits: " 12" gives
  // "invoice 12", while an unreadable first line gives just "invoice".
  const std::size_t digits = first.find_first_not_of(' ');
  if (digits != std::string::npos && first.find_first_not_of("0123456789", digits) == std::string::npos)
    voice += " " + first.substr(digits);
  return journal + voice + (outcome == Outcome::FINISHED ? " finished in " : " undone in ") +
         c.Voice_File;
}

}  // namespace

// The order matters: the journal is recovered first because that may change the voice and counter
// files, which are read only afterwards.
std::string Recover_Books(const std::filesystem::path& Folder) {
  Q::Balance::Set_Folder(Folder);
  Q::Books_Journal::Commit booking;
  // Recover fills booking while the arguments are evaluated. Recovery_Line takes it by reference
  // and so sees the filled value; a by-value parameter might be copied before Recover had run.
  const std::string line = Recovery_Line(Q::Books_Journal::Recover(Folder, &booking), booking);
  // A counter below a number on file would give that number again.
  const std::int32_t invoices = Highest_Voice_Num(Folder / "billed.txt");
  Q::Balance::Read_Invoice_Num();
  // Counters are only raised: with 8 the highest on file, a counter of 5 becomes 8, while one of
  // 12 stays, so numbers of voices removed since are not given again.
  if (Q::Balance::Invoice_Num < invoices) Q::Balance::Commit_Invoice_Num(invoices);
  const std::int32_t outvoices = Highest_Voice_Num(Folder / "charged.txt");
  Q::Balance::Read_Outvoice_Num();
  if (Q::Balance::Outvoice_Num < outvoices) Q::Balance::Commit_Outvoice_Num(outvoices);
  return line;
}

}  // namespace Q::Accountant
