// The project-wide failure vocabulary: one base for every named error, the constraint error,
// the end-of-input error, and the "unit:line" message of a broken check.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Base of every named error of the system. what() is the message; Full_Name() is the name a
// handler reports beside it (for instance "Q.ERRORS.SPEC_ERROR").
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  virtual const char* Full_Name() const noexcept { return "ERROR"; }
};

// A value outside its range, an index out of bounds, a null reference, a text that names no
// literal: one failure kind for all of them.
class Constraint_Error : public Error {
 public:
  using Error::Error;
  Constraint_Error() : Error("") {}
  const char* Full_Name() const noexcept override { return "CONSTRAINT_ERROR"; }
};

// End of input: a reader ran past the end of a file, a stream or a socket.
class End_Error : public Error {
 public:
  using Error::Error;
  End_Error() : Error("") {}
  const char* Full_Name() const noexcept override { return "END_ERROR"; }
};

// A broken promise of the program itself (a null object handed where one is required).
class Program_Error : public Error {
 public:
  using Error::Error;
  Program_Error() : Error("") {}
  const char* Full_Name() const noexcept override { return "PROGRAM_ERROR"; }
};

// Text that is not valid in the encoding it claims (UTF-8 on input, a character outside the
// 16-bit range, ...).
class Encoding_Error : public Error {
 public:
  using Error::Error;
  Encoding_Error() : Error("") {}
  const char* Full_Name() const noexcept override { return "ENCODING_ERROR"; }
};

// "unit:line" where unit is the file name of `file` without folders and extension.
std::string Unit_Line(std::string_view file, int line);

}  // namespace platform

// Declares a named error type in the current namespace with the full name it reports.
#define PLATFORM_DECLARE_ERROR(Type, full_name)                               \
  class Type : public ::platform::Error {                                    \
   public:                                                                    \
    using ::platform::Error::Error;                                           \
    Type() : ::platform::Error("") {}                                         \
    const char* Full_Name() const noexcept override { return full_name; }    \
  }

// The message of a broken check at this point of the source: "unit:line".
#define PLATFORM_UNIT_LINE() (::platform::Unit_Line(__FILE__, __LINE__))

// Raises Type with the "unit:line" message of the raising site.
#define PLATFORM_RAISE(Type) throw Type(PLATFORM_UNIT_LINE())
