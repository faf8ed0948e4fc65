/*
 * Points the holder at a fresh copy, so later assignments to the caller's project fields do not
 * reach it.
 */
#include "lib/vorn/vorn-engineering.hpp"

#include <memory>

namespace Vorn::Engineering {

void Attach_Project(Abstracts::ABSTRACT_DATA_TYPE& Holder, const VORNA_PROJECT_TYPE& Project) {
  Holder.Project = std::make_shared<VORNA_PROJECT_TYPE>(Project);
}

}  // namespace Vorn::Engineering
