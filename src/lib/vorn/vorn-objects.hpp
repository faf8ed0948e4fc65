// Objects level of the Vorna context: the language context with the objects parameters and a
// table of object references as long as the instance's Objects_Max.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/vorn/vorn-machines.hpp"

namespace Vorn::Objects {

class OBJECTS_SYSTEM {};
class OBJECT_UNIT_RECORD {};
class ABSTRACT_OBJECT {
 public:
  virtual ~ABSTRACT_OBJECT() = default;
};

class OBJECTS_CONTEXT_RECORD : public Machines::LANGUAGE_CONTEXT_RECORD {
 public:
  OBJECTS_CONTEXT_RECORD(const Parameters::OBJECTS_PARAMETERS_TYPE& parameters,
                         const Projects::Instance& projects)
      : LANGUAGE_CONTEXT_RECORD(parameters, projects),
        Objects_Parameters(parameters),
        Objects(static_cast<std::size_t>(parameters.Objects_Max)) {}

  using LANGUAGE_CONTEXT_RECORD::Set_Context;

  Parameters::OBJECTS_PARAMETERS_TYPE Objects_Parameters;
  std::vector<std::shared_ptr<ABSTRACT_OBJECT>> Objects;  // every entry none when created
  std::uint32_t Objects_Count = 0;

  // Every parameter component from this level down := Parameters viewed at its level.
  virtual void Set_Context(const Parameters::OBJECTS_PARAMETERS_TYPE& Parameters);
};

}  // namespace Vorn::Objects
