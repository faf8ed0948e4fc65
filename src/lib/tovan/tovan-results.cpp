#include "lib/tovan/tovan-results.hpp"

#include "platform/errors.hpp"

namespace Tovan::Results {

void Append_Line(WIDE_RESULT_TYPE& Result, std::wstring_view Line) {
  if (!Result.Lines) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  // A new list, not a push_back: copies of this result keep the list they share.
  auto longer = std::make_shared<WIDE_LINES>();
  longer->reserve(Result.Lines->size() + 1);
  longer->insert(longer->end(), Result.Lines->begin(), Result.Lines->end());
  longer->emplace_back(Line);
  Result.Lines = std::move(longer);
}

void Append_Line(WIDE_RESULT_TYPE* Result, std::wstring_view Line) {
  if (Result == nullptr) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Append_Line(*Result, Line);
}

void Release_Lines(WIDE_RESULT_TYPE& Result) { Result.Lines.reset(); }

}  // namespace Tovan::Results
