// The 88-byte stock records ("hardstock.txt", "softstock.txt").
#include "fuzz_support.hpp"
#include "model/nimb-stocks_manager.hpp"
#include "platform/errors.hpp"

// Loads a fresh stock table from the input's bytes, which go to a scratch file first because the
// loader takes a path; platform::Error ends the input normally.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Fuzz::Write(Fuzz::Scratch() / "hardstock.txt", Fuzz::View(data, size));
  try {
    Nimb::Stocks_Manager::STOCK_TABLE table(2048);
    Nimb::Stocks_Manager::Load_Table(table, path);
  } catch (const platform::Error&) {
  }
  return 0;
}
