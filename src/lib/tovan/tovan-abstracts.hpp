// Empty root classes of the Tovan library: nothing derives from them in the system and nothing
// creates one, but they stand for other libraries to build on. Neither can be copied.
#pragma once

namespace Tovan::Abstracts {

// Abstract: only a derived class can be created.
class ABSTRACT_TYPE {
 public:
  ABSTRACT_TYPE(const ABSTRACT_TYPE&) = delete;
  ABSTRACT_TYPE& operator=(const ABSTRACT_TYPE&) = delete;
  virtual ~ABSTRACT_TYPE() = 0;

 protected:
  ABSTRACT_TYPE() = default;
};

class INTERFACE_TAGGED_RECORD_TYPE {
 public:
  INTERFACE_TAGGED_RECORD_TYPE() = default;
  INTERFACE_TAGGED_RECORD_TYPE(const INTERFACE_TAGGED_RECORD_TYPE&) = delete;
  INTERFACE_TAGGED_RECORD_TYPE& operator=(const INTERFACE_TAGGED_RECORD_TYPE&) = delete;
  virtual ~INTERFACE_TAGGED_RECORD_TYPE() = default;
};

}  // namespace Tovan::Abstracts
