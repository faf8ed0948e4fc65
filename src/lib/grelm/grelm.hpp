// Root of the Grelm component library: the errors of its containers.
#pragma once

#include "platform/errors.hpp"

namespace Grelm {

PLATFORM_DECLARE_ERROR(EMPTY, "GRELM.EMPTY");
PLATFORM_DECLARE_ERROR(FULL, "GRELM.FULL");
PLATFORM_DECLARE_ERROR(STORAGE_EXHAUSTED, "GRELM.STORAGE_EXHAUSTED");
PLATFORM_DECLARE_ERROR(TOO_SHORT, "GRELM.TOO_SHORT");

}  // namespace Grelm
