// Roots of the Vorn project classes: a project description and a holder of data that refers to
// one. Equality compares the references, not the texts they designate.
#pragma once

#include <memory>
#include <string>

namespace Vorn::Abstracts {

using String_Access = std::shared_ptr<std::string>;

class ABSTRACT_PROJECT_TYPE {
 public:
  virtual ~ABSTRACT_PROJECT_TYPE() = default;

  String_Access First_Text;
  String_Access Second_Text;

  friend bool operator==(const ABSTRACT_PROJECT_TYPE&, const ABSTRACT_PROJECT_TYPE&) = default;

 protected:
  ABSTRACT_PROJECT_TYPE() = default;
  ABSTRACT_PROJECT_TYPE(const ABSTRACT_PROJECT_TYPE&) = default;
  ABSTRACT_PROJECT_TYPE& operator=(const ABSTRACT_PROJECT_TYPE&) = default;
};

class ABSTRACT_DATA_TYPE {
 public:
  virtual ~ABSTRACT_DATA_TYPE() = default;

  // The project description of this holder; none until one is attached.
  std::shared_ptr<ABSTRACT_PROJECT_TYPE> Project;

  friend bool operator==(const ABSTRACT_DATA_TYPE&, const ABSTRACT_DATA_TYPE&) = default;

 protected:
  ABSTRACT_DATA_TYPE() = default;
  ABSTRACT_DATA_TYPE(const ABSTRACT_DATA_TYPE&) = default;
  ABSTRACT_DATA_TYPE& operator=(const ABSTRACT_DATA_TYPE&) = default;
};

}  // namespace Vorn::Abstracts
