/*
 * Builds kits of parameter objects from one constant table and guards the texts that only
 * value-taking parameters have. Build_Startup_Kit turns each row into a new object and stores it
 * under the row's own flag, so the order of the rows does not matter. The two start-up functions
 * each keep one such kit in a local static, built on the first call and handed out by reference
 * afterwards.
 */
#include "lib/tovan/tovan.hpp"

#include <iterator>

#include "platform/errors.hpp"

namespace Tovan {

namespace {

struct Row {
  Parameter_Enum flag;
  const wchar_t* switch_letter;
  const wchar_t* type_name;  // null for a parameter without a value
  const wchar_t* description;
};

using P = Parameter_Enum;

// Letters are case-sensitive: `f` and `F` are separate rows. NUL_PARAMETER has no row, which is
// what leaves its slot empty in a built kit.
constexpr Row kRows[] = {
    {P::CONFIG_FILENAME, L"F", L"Wide_String", L"Configuration filename"},
    {P::HELP, L"h", nullptr, L"print this message"},
    {P::QUIET, L"q", nullptr, L"quiet option"},
    {P::GRAPH_GEOMETRY, L"x", nullptr, L"running under X window system"},
    {P::VERSION, L"v", nullptr, L"print the version"},
    {P::OLD_GEOMETRY, L"o", nullptr, L"running under textual 80x25 mode"},
    {P::LINUX_GEOMETRY, L"w", nullptr, L"running under textual 160x64 mode"},
    {P::WIDE_GEOMETRY, L"W", nullptr, L"running under textual 211x78 mode"},
    {P::TRAIN_FILENAME, L"f", L"Wide_String", L"train filename for L1"},
    {P::L1_NETWORK_FILENAME, L"r", L"Wide_String", L"network filename for L1"},
    {P::L2_NETWORK_FILENAME, L"R", L"Wide_String", L"network filename for L2"},
    {P::LEXIC_FILENAME, L"l", L"Wide_String", L"lexic filename"},
    {P::L1_MAX_EPOCHS, L"m", L"Positive", L"max epochs for L1"},
    {P::L2_MAX_EPOCHS, L"M", L"Positive", L"max epochs for L2"},
    {P::L1_CONVERGED, L"c", L"Real", L"converged for L1"},
    {P::L2_CONVERGED, L"C", L"Real", L"converged for L2"},
    {P::L1_MAX_ITERATION, L"i", L"Positive", L"max iteration for L1"},
    {P::L1_REUSE_NETWORK, L"n", nullptr, L"initialize network for L1"},
    {P::L2_REUSE_NETWORK, L"N", nullptr, L"initialize network for L2"},
    {P::UNIVERS_FILENAME, L"U", L"Wide_String", L"univers filename"},
    {P::L1_MAX_SAMPLES, L"s", L"Positive", L"max samples for L1"},
    {P::L2_MAX_SAMPLES, L"S", L"Positive", L"max samples for L2"},
    {P::USERNAME, L"e", L"Wide_String", L"user name"},
    {P::HOSTNAME, L"H", L"Wide_String", L"hostname"},
    {P::SELF_PROGRAMMING, L"P", nullptr, L"Self programming process"},
    {P::LOAD_MANPAGES, L"p", nullptr, L"load manpages"},
    {P::DELAY_FOR_RESPONSE, L"d", L"Duration", L"delay for response"},
    {P::INPUT_TEXT, L"t", L"Wide_String", L"input text"},
};

// 28 rows against 29 - 1. Only the count is checked: a flag listed twice would still pass, the
// later row replacing the earlier object and some other slot staying empty.
static_assert(std::size(kRows) == Parameter_Count - 1);

}  // namespace

// The guard tests has_value_, not the pointer, so a value-taking parameter whose text is not yet
// assigned yields a null pointer instead of raising.
Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Type_Name() {
  if (!has_value_) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return type_name_;
}

const Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Type_Name() const {
  if (!has_value_) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return type_name_;
}

// In a fresh kit this gives a null pointer for `F`, which takes a value but has none yet, and
// raises for `h`.
Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Value() {
  if (!has_value_) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return value_;
}

const Wide_String_Access& PARAMETER_TAGGED_RECORD_TYPE::Value() const {
  if (!has_value_) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return value_;
}

Parameters_Array Build_Startup_Kit() {
  Parameters_Array kit;
  for (const Row& row : kRows) {
    auto parameter = std::make_shared<PARAMETER_TAGGED_RECORD_TYPE>(row.type_name != nullptr);
    parameter->Switch = std::make_shared<std::wstring>(row.switch_letter);
    parameter->Flag = row.flag;
    parameter->Description = std::make_shared<std::wstring>(row.description);
    // Type_Name() raises on a parameter without a value, so rows with a null type name must skip
    // the assignment.
    if (row.type_name != nullptr)
      parameter->Type_Name() = std::make_shared<std::wstring>(row.type_name);
    kit[row.flag] = std::move(parameter);
  }
  return kit;
}

const Parameters_Array& First_Startup_Kit() {
  // Const covers the slots, not the objects they point to: a change made to a parameter through
  // this kit is seen by every later caller.
  static const Parameters_Array kit = Build_Startup_Kit();
  return kit;
}

const Parameters_Array& Second_Startup_Kit() {
  // The first kit is built before the second, as at start-up.
  First_Startup_Kit();
  static const Parameters_Array kit = Build_Startup_Kit();
  return kit;
}

// A pure virtual destructor still needs a body, because the destructors of derived classes call
// it.
TOVAN_INTERFACE_TYPE::~TOVAN_INTERFACE_TYPE() = default;

}  // namespace Tovan
