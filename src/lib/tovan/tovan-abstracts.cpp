/*
 * Gives the pure virtual destructor the body that derived destructors call.
 */
#include "lib/tovan/tovan-abstracts.hpp"

namespace Tovan::Abstracts {

ABSTRACT_TYPE::~ABSTRACT_TYPE() = default;

}  // namespace Tovan::Abstracts
