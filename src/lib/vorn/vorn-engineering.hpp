// The Vorna project description, and the attachment of a copy of one to a data holder.
#pragma once

#include "lib/vorn/vorn-classified.hpp"

namespace Vorn::Engineering {

class VORNA_PROJECT_TYPE : public Classified::PROJECT_CLASS {
 public:
  VORNA_PROJECT_TYPE() = default;
  VORNA_PROJECT_TYPE(const VORNA_PROJECT_TYPE&) = default;
  VORNA_PROJECT_TYPE& operator=(const VORNA_PROJECT_TYPE&) = default;

  friend bool operator==(const VORNA_PROJECT_TYPE&, const VORNA_PROJECT_TYPE&) = default;
};

// Gives Holder a new copy of Project (the texts shared, not copied). The description Holder
// referred to before is left as it is for whoever else holds it.
void Attach_Project(Abstracts::ABSTRACT_DATA_TYPE& Holder, const VORNA_PROJECT_TYPE& Project);

}  // namespace Vorn::Engineering
