/*
 * Moves the money values between globals and small binary files, one file for each value: a Read_X
 * overwrites the global from disk and a Write_X replaces the file from the global. Reads pass
 * through Read_Value, which settles a missing file or a wrong size before a type-specific body
 * decodes the bytes. Voice numbering takes two steps, Next_* to learn the number and Commit_* to
 * record it. The globals and the folder are shared state, and no function here takes the money
 * lock itself.
 */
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

// Empty until a folder is set or first asked for. Being local to the function, the slot is built
// on first use, whatever the order in which other units initialise their statics.
std::optional<std::filesystem::path>& Folder_Slot() {
  static std::optional<std::filesystem::path> folder;
  return folder;
}

std::filesystem::path File(const char* name) { return Folder() / name; }

// The reader of a value file, or nothing when the file is missing. The file holds exactly one
// image of its value, so any other size is damage: a short file ends inside the value
// (End_Error), a longer one holds something else (Constraint_Error). Every refusal names the
// file; one that cannot be read (no right, a folder, a device) raises Io_Error with the reason.
template <class Body>
void Read_Value(const char* name, std::size_t size, Body body) {
  std::optional<std::string> bytes = platform::Read_File_If_Exists(File(name));
  // The body never runs for a missing file, so on a first run the initial zeros and false flags
  // stand.
  if (!bytes) return;
  // With size 32, a 20-byte file gives End_Error and a 40-byte one Constraint_Error, both before
  // any field is assigned.
  if (bytes->size() != size) {
    const std::string message = std::string(name) + ": " + std::to_string(bytes->size()) +
                                " bytes, " + std::to_string(size) + " expected";
    if (bytes->size() < size) throw platform::End_Error(message);
    throw platform::Constraint_Error(message);
  }
  platform::Memory_Source source(*bytes);
  platform::Binary_Reader reader(source);
  body(reader);
}

// Field by field, so that a bad field leaves those before it read.
void Read_Balance_File(const char* name, BALANCE_RECORD& value) {
  Read_Value(name, 32, [&](platform::Binary_Reader& r) {
    auto field = [&](const char* field_name) {
      const std::int64_t count = r.Get_I64();
      try {
        // Caught and raised again because only this level knows the file and field: a count of
        // 1_000_000_000_000, one hundredth above the top of the range, is reported with both
        // names.
        return Amount::From_Count(count);
      } catch (const platform::Constraint_Error&) {
        throw platform::Constraint_Error(std::string(name) + ": " + field_name +
                                         " out of range (" + std::to_string(count) +
                                         " hundredths)");
      }
    };
    // The order of these calls is the file's layout, eight bytes a field, and must stay that of
    // Balance_Image: Receivable occupies bytes 8 to 15.
    value.Available = field("Available");
    value.Receivable = field("Receivable");
    value.TVA_Collected = field("TVA_Collected");
    value.TVA_Deductible = field("TVA_Deductible");
  });
}

void Write_Balance_File(const char* name, const BALANCE_RECORD& value) {
  platform::Save_File(File(name), Balance_Image(value));
}

void Read_Counter(const char* name, std::int32_t& value) {
  Read_Value(name, 4, [&](platform::Binary_Reader& r) {
    // Read into a local first, so a refused negative value leaves the counter in memory unchanged.
    std::int32_t v = r.Get_I32();
    if (v < 0)
      throw platform::Constraint_Error(std::string(name) + ": negative counter " +
                                       std::to_string(v));
    value = v;
  });
}

void Write_Counter(const char* name, std::int32_t value) {
  platform::Save_File(File(name), Counter_Image(value));
}

void Read_Flag(const char* name, bool& value) {
  Read_Value(name, 1, [&](platform::Binary_Reader& r) {
    const std::uint8_t byte = r.Get_U8();
    // Tested before the conversion below, which would otherwise turn a damaged byte such as 2 into
    // false.
    if (byte > 1)
      throw platform::Constraint_Error(std::string(name) + ": byte " + std::to_string(byte) +
                                       ", 0 or 1 expected");
    value = byte == 1;
  });
}

void Write_Flag(const char* name, bool value) {
  platform::Binary_Writer w;
  w.Put_Bool(value);
  platform::Save_File(File(name), w.Bytes());
}

}  // namespace

// Also used by callers that write the balance within a larger commit, so a change of layout here
// must be matched in Read_Balance_File.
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
  // The fallback is stored, so a later change of the working directory does not move the files;
  // Set_Folder still replaces it.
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

// Invoice_Num itself is not advanced: with 41 on file, two calls without a commit between them
// both return 42.
std::int32_t Next_Invoice_Num() {
  Read_Invoice_Num();
  // Adding 1 at the maximum would overflow a signed integer, which is undefined behaviour.
  if (Invoice_Num == INT32_MAX) throw platform::Constraint_Error();
  return Invoice_Num + 1;
}

std::int32_t Next_Outvoice_Num() {
  Read_Outvoice_Num();
  if (Outvoice_Num == INT32_MAX) throw platform::Constraint_Error();
  return Outvoice_Num + 1;
}

void Commit_Invoice_Num(std::int32_t Number) {
  // The global is set first because Write_Invoice_Num takes the value from it.
  Invoice_Num = Number;
  Write_Invoice_Num();
}

void Commit_Outvoice_Num(std::int32_t Number) {
  Outvoice_Num = Number;
  Write_Outvoice_Num();
}

// Touches neither the files nor the chosen folder, so a later Read_X brings back whatever its file
// holds.
void Reset() {
  Balance = {};
  Main_Balance = {};
  Invoice_Num = Outvoice_Num = Main_Invoice_Num = Main_Outvoice_Num = 0;
  Initialized = Created = false;
}

}  // namespace Q::Balance
