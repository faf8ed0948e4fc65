// "q-bank.txt", the bank's operations one a line.
#include "fuzz_support.hpp"
#include "model/q-accounts_manager.hpp"
#include "model/q-bank_lines.hpp"
#include "platform/errors.hpp"

// Puts each input through the bank line reader by way of a scratch file; a platform::Error counts
// as a refusal, while other exceptions escape and stop the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Fuzz::Write(Fuzz::Scratch() / "q-bank.txt", Fuzz::View(data, size));
  try {
    Q::Accounts_Manager::Operation_Vectors lines;
    float total = 0;
    Q::Bank_Lines::Read_Bank_Lines(path, lines, total);
  } catch (const platform::Error&) {
  }
  return 0;
}
