/*
 * Formats versions, orders ranked objects by span, supplies a shared table of such objects and
 * counts binary digits.
 */
#include "lib/ix/ix.hpp"

#include <algorithm>
#include <bit>

namespace Ix {

std::string VERSION_RECORD::Image() const {
  return std::to_string(Major) + '.' + std::to_string(Minor) + '.' + std::to_string(Revision) +
         static_cast<char>(Release);
}

std::string Image(const VERSION_RECORD& Version) { return Version.Image(); }

float Span(const ABSTRACT_OBJECT& Object) { return Object.Second_Value - Object.First_Value; }

void Sort_Ranked(std::span<Ranked_Access> Table) {
  // Checked first, so that a missing object never leaves the table half sorted.
  if (std::any_of(Table.begin(), Table.end(), [](const Ranked_Access& r) { return !r; }))
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // Insertion sort: the slots before i are already in order, and larger spans shift one place
  // right until the moving object fits.
  for (std::size_t i = 1; i < Table.size(); ++i) {
    Ranked_Access moving = std::move(Table[i]);
    // Read once here, because the slot at i is empty after the move.
    float span = Span(*moving);
    std::size_t j = i;
    // Strictly greater only: equal spans stay in their order.
    while (j > 0 && Span(*Table[j - 1]) > span) {
      Table[j] = std::move(Table[j - 1]);
      --j;
    }
    Table[j] = std::move(moving);
  }
}

const std::array<Ranked_Access, Ranked_Table_Length>& Ranked_Table() {
  // Built on the first call. The handles are constant but the objects are not, so a change to one
  // is seen by later callers.
  static const std::array<Ranked_Access, Ranked_Table_Length> table = [] {
    std::array<Ranked_Access, Ranked_Table_Length> made;
    for (auto& slot : made) slot = std::make_shared<RANKED_CLASS>();
    return made;
  }();
  return table;
}

int Bit_Length(std::int32_t X) {
  if (X < 0) return 0;
  // bit_width gives 0 for zero, hence the separate case.
  if (X == 0) return 1;
  return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(X)));
}

}  // namespace Ix
