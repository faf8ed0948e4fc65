// Errors raised where data breaks a limit of its unit. The message names the unit and line of
// the broken check (PLATFORM_RAISE).
#pragma once

#include "platform/errors.hpp"

namespace Q::Errors {

PLATFORM_DECLARE_ERROR(SPEC_ERROR, "Q.ERRORS.SPEC_ERROR");
PLATFORM_DECLARE_ERROR(IMPL_LIMIT, "Q.ERRORS.IMPL_LIMIT");

}  // namespace Q::Errors
