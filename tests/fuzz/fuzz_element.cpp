// The element files of the engine editors, read block after block as the editors do.
#include "fuzz_support.hpp"
#include "model/q-engine.hpp"
#include "model/q-tree_format.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Fuzz::Write(Fuzz::Scratch() / "element.txt", Fuzz::View(data, size));
  try {
    auto file = Q::Tree_Format::Wide_Input::Open(path);
    while (auto element = Q::Engine::Load_Element(file)) Q::Engine::Free_Element(element);
  } catch (const platform::Error&) {
  }
  return 0;
}
