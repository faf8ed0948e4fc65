// Concrete Vorn project classes.
#pragma once

#include "lib/vorn/vorn-abstracts.hpp"

namespace Vorn::Classified {

// Equality covers the two inherited texts and these two, all as pointers: equal strings allocated
// separately make two projects unequal.
class PROJECT_CLASS : public Abstracts::ABSTRACT_PROJECT_TYPE {
 public:
  PROJECT_CLASS() = default;
  PROJECT_CLASS(const PROJECT_CLASS&) = default;
  PROJECT_CLASS& operator=(const PROJECT_CLASS&) = default;

  Abstracts::String_Access Third_Text;
  Abstracts::String_Access Fourth_Text;

  friend bool operator==(const PROJECT_CLASS&, const PROJECT_CLASS&) = default;
};

// Adds no field, so two holders are equal exactly when their Project pointers are.
class DATA_CLASS : public Abstracts::ABSTRACT_DATA_TYPE {
 public:
  DATA_CLASS() = default;
  DATA_CLASS(const DATA_CLASS&) = default;
  DATA_CLASS& operator=(const DATA_CLASS&) = default;

  friend bool operator==(const DATA_CLASS&, const DATA_CLASS&) = default;
};

}  // namespace Vorn::Classified
