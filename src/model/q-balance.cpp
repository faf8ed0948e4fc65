#include "model/q-balance.hpp"

#include <climits>
#include <optional>
#include <string>

#include "platform/binary.hpp"
#include "platform/files.hpp"

namespace Q::Balance {

BALANCE_RECORD Balance;
BALANCE_RECORD Main_Balance;
std::int32_t Invoice_Num = 0;
std::int32_t Outvoice_Num = 0;
std::int32_t Main_Invoice_Num = 0;
std::int32_t Main_Outvoice_Num = 0;
bool Initialized = false;
bool Created = false;

namespace {

std::optional<std::filesystem::path>& Folder_Slot() {
  static std::optional<std::filesystem::path> folder;
  return folder;
}

std::filesystem::path File(const char* name) { return Folder() / name; }

// The reader of a value file, or nothing when the file is missing.
template <class Body>
void Read_Value(const char* name, Body body) {
  std::optional<std::string> bytes = platform::Read_File_If_Exists(File(name));
  if (!bytes) return;
  platform::Memory_Source source(*bytes);
  platform::Binary_Reader reader(source);
  body(reader);
}

// Field by field, so that a bad field leaves those before it read.
void Read_Balance_File(const char* name, BALANCE_RECORD& value) {
  Read_Value(name, [&](platform::Binary_Reader& r) {
    value.Available = Amount::From_Count(r.Get_I64());
    value.Receivable = Amount::From_Count(r.Get_I64());
    value.TVA_Collected = Amount::From_Count(r.Get_I64());
    value.TVA_Deductible = Amount::From_Count(r.Get_I64());
  });
}

void Write_Balance_File(const char* name, const BALANCE_RECORD& value) {
  platform::Save_File(File(name), Balance_Image(value));
}

void Read_Counter(const char* name, std::int32_t& value) {
  Read_Value(name, [&](platform::Binary_Reader& r) {
    std::int32_t v = r.Get_I32();
    if (v < 0) throw platform::Constraint_Error();
    value = v;
  });
}

void Write_Counter(const char* name, std::int32_t value) {
  platform::Save_File(File(name), Counter_Image(value));
}

void Read_Flag(const char* name, bool& value) {
  Read_Value(name, [&](platform::Binary_Reader& r) { value = r.Get_Bool(); });
}

void Write_Flag(const char* name, bool value) {
  platform::Binary_Writer w;
  w.Put_Bool(value);
  platform::Save_File(File(name), w.Bytes());
}

}  // namespace

std::string Balance_Image(const BALANCE_RECORD& Value) {
  platform::Binary_Writer w;
  w.Put_I64(Value.Available.Count());
  w.Put_I64(Value.Receivable.Count());
  w.Put_I64(Value.TVA_Collected.Count());
  w.Put_I64(Value.TVA_Deductible.Count());
  return std::string(w.Bytes());
}

std::string Counter_Image(std::int32_t Value) {
  platform::Binary_Writer w;
  w.Put_I32(Value);
  return std::string(w.Bytes());
}

std::mutex& Money_Lock() {
  static std::mutex lock;
  return lock;
}

void Set_Folder(const std::filesystem::path& Folder) { Folder_Slot() = Folder; }

const std::filesystem::path& Folder() {
  auto& folder = Folder_Slot();
  if (!folder) folder = std::filesystem::current_path();
  return *folder;
}

void Read_Balance() { Read_Balance_File(Balance_File, Balance); }
void Write_Balance() { Write_Balance_File(Balance_File, Balance); }
void Read_Main_Balance() { Read_Balance_File("q.balance.main_balance", Main_Balance); }
void Write_Main_Balance() { Write_Balance_File("q.balance.main_balance", Main_Balance); }
void Read_Invoice_Num() { Read_Counter(Invoice_Num_File, Invoice_Num); }
void Write_Invoice_Num() { Write_Counter(Invoice_Num_File, Invoice_Num); }
void Read_Outvoice_Num() { Read_Counter(Outvoice_Num_File, Outvoice_Num); }
void Write_Outvoice_Num() { Write_Counter(Outvoice_Num_File, Outvoice_Num); }
void Read_Main_Invoice_Num() { Read_Counter("q.balance.main_invoice_num", Main_Invoice_Num); }
void Write_Main_Invoice_Num() { Write_Counter("q.balance.main_invoice_num", Main_Invoice_Num); }
void Read_Main_Outvoice_Num() { Read_Counter("q.balance.main_outvoice_num", Main_Outvoice_Num); }
void Write_Main_Outvoice_Num() {
  Write_Counter("q.balance.main_outvoice_num", Main_Outvoice_Num);
}
void Read_Initialized() { Read_Flag("q.balance.initialized", Initialized); }
void Write_Initialized() { Write_Flag("q.balance.initialized", Initialized); }
void Read_Created() { Read_Flag("q.balance.created", Created); }
void Write_Created() { Write_Flag("q.balance.created", Created); }

std::int32_t Next_Invoice_Num() {
  Read_Invoice_Num();
  if (Invoice_Num == INT32_MAX) throw platform::Constraint_Error();
  return Invoice_Num + 1;
}

std::int32_t Next_Outvoice_Num() {
  Read_Outvoice_Num();
  if (Outvoice_Num == INT32_MAX) throw platform::Constraint_Error();
  return Outvoice_Num + 1;
}

void Commit_Invoice_Num(std::int32_t Number) {
  Invoice_Num = Number;
  Write_Invoice_Num();
}

void Commit_Outvoice_Num(std::int32_t Number) {
  Outvoice_Num = Number;
  Write_Outvoice_Num();
}

void Reset() {
  Balance = {};
  Main_Balance = {};
  Invoice_Num = Outvoice_Num = Main_Invoice_Num = Main_Outvoice_Num = 0;
  Initialized = Created = false;
}

}  // namespace Q::Balance
