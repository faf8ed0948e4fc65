// The seven-line voice files ("invoices" and "outvoices" of the accountant).
#include "fuzz_support.hpp"
#include "model/q-accountant.hpp"
#include "platform/errors.hpp"

// Writes the input to one scratch file and gives it to both voice readers, each with its own table
// and its own try, so a platform::Error from the first still lets the second run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Fuzz::Write(Fuzz::Scratch() / "voices.txt", Fuzz::View(data, size));
  try {
    Q::Accountant::INVOICE_TABLE invoices(256);
    Q::Accountant::Restore_Invoices(invoices, path);
  } catch (const platform::Error&) {
  }
  try {
    Q::Accountant::OUTVOICE_TABLE outvoices(256);
    Q::Accountant::Restore_Outvoices(outvoices, path);
  } catch (const platform::Error&) {
  }
  return 0;
}
