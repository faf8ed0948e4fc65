// "nimb-logs.txt", the time spent by kind.
#include "fuzz_support.hpp"
#include "lib/q/q-logs.hpp"
#include "platform/errors.hpp"

// Restores the logs from a scratch file holding the input, with platform::Error taken as an
// ordinary refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Fuzz::Write(Fuzz::Scratch() / "nimb-logs.txt", Fuzz::View(data, size));
  try {
    // Value-initialised, so no run starts from stack leftovers.
    Q::Logs::log_array logs{};
    Q::Logs::Restore(logs, path);
  } catch (const platform::Error&) {
  }
  return 0;
}
