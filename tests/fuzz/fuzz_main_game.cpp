// "main_game.txt", the catalogue of products.
#include "fuzz_support.hpp"
#include "lib/q/q-main_game.hpp"
#include "platform/errors.hpp"
#include "servers/q-catalogue.hpp"

// Loads the product table from a scratch file rewritten for each input; platform::Error just ends
// that input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::Write(Fuzz::Scratch() / "main_game.txt", Fuzz::View(data, size));
  try {
    Q::Main_Game::main_game table(100);
    // Receives the folder, not the path, so the file name written above matters.
    Q::Catalogue::Load_Products(table, Fuzz::Scratch(), [](std::string_view) {});
  } catch (const platform::Error&) {
  }
  return 0;
}
