// The class-object tree text ("q-organizer.txt", "q-person.txt") as the agency loads it.
#include "fuzz_support.hpp"
#include "model/q-object_trees.hpp"
#include "model/q-tree_format.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Fuzz::Write(Fuzz::Scratch() / "q-organizer.txt", Fuzz::View(data, size));
  try {
    auto file = Q::Tree_Format::Wide_Input::Open(path);
    Q::Object_Trees::OBJECT_TREE_RECORD tree;
    Q::Object_Trees::Load_Object_Tree(tree, file);
  } catch (const platform::Error&) {
    // refused with the reader's own error
  }
  return 0;
}
