/*
 * Builds result records whose kind picks the variant alternative they hold, and guards access to
 * it. The kind is set at construction and checked on assignment, so kind and fields cannot drift
 * apart.
 */
#include "lib/q/q-tools-results.hpp"

#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace Q::Tools::Results {

RESULT_RECORD::RESULT_RECORD(result_enum Kind) : kind_(Kind) {
  switch (Kind) {
    // A file record stays at std::monostate, so both field accessors raise on it.
    case result_enum::FILE:
      break;
    case result_enum::SEARCH:
      fields_ = Search_Fields{};
      break;
    case result_enum::SPAWN:
      fields_ = Spawn_Fields{};
      break;
  }
}

RESULT_RECORD& RESULT_RECORD::operator=(const RESULT_RECORD& other) {
  // A record keeps its kind for life, as a constrained discriminated record does.
  if (other.kind_ != kind_) throw platform::Constraint_Error();
  Lines = other.Lines;
  Number = other.Number;
  Flag = other.Flag;
  // Equal kinds hold the same alternative, so the accessor that worked before still works.
  fields_ = other.fields_;
  return *this;
}

Search_Fields& RESULT_RECORD::Search() {
  if (auto* f = std::get_if<Search_Fields>(&fields_)) return *f;
  throw platform::Constraint_Error();
}

const Search_Fields& RESULT_RECORD::Search() const {
  // The cast only shares the check; the other overload modifies nothing.
  return const_cast<RESULT_RECORD*>(this)->Search();
}

Spawn_Fields& RESULT_RECORD::Spawn() {
  if (auto* f = std::get_if<Spawn_Fields>(&fields_)) return *f;
  throw platform::Constraint_Error();
}

const Spawn_Fields& RESULT_RECORD::Spawn() const {
  return const_cast<RESULT_RECORD*>(this)->Spawn();
}

void Append_Line(RESULT_RECORD& Result, std::string_view Path) {
  if (!Result.Lines) throw platform::Constraint_Error();
  // The longer list is completed before the record refers to it, so a failed allocation leaves the
  // old one.
  auto longer = std::make_shared<WIDE_LINES>(*Result.Lines);
  longer->push_back(platform::From_Latin1(Path));
  Result.Lines = std::move(longer);
}

void Release_Lines(RESULT_RECORD& Result) { Result.Lines.reset(); }

}  // namespace Q::Tools::Results
