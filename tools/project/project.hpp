// The `project` generator: writes the skeleton sources of a new project (one main procedure
// body and one package specification per library unit) from the description files of the
// working directory and a unit list. Existing sources are never touched.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"

namespace Project {

// A failure that ends the run with an error report and a non-zero status.
PLATFORM_DECLARE_ERROR(Generation_Error, "PROJECT.GENERATION_ERROR");

using string_array = std::vector<std::wstring>;

// A table of lines with a capacity fixed at creation; every entry 1 .. Size starts empty.
// Only the entries set so far are stored, so a large capacity costs nothing.
class string_set {
 public:
  explicit string_set(std::size_t size) : size_(size) {}

  std::size_t Size() const { return size_; }
  // The number of leading entries set by Append.
  std::size_t Count() const { return entries_.size(); }

  // Puts `line` in the next entry; Constraint_Error when all Size entries are taken.
  void Append(std::wstring line);

  // Entry k (1-based); empty when never set. Constraint_Error outside 1 .. Size.
  const std::wstring& Entry(std::size_t k) const;

 private:
  std::size_t size_;
  string_array entries_;
};

// Unit form of a name in file form, in place: the first character upper-cased, then each "-"
// in turn becomes "." with the character after it upper-cased. Upper-casing follows Latin-1;
// a character beyond Latin-1 in such a position becomes a blank. Constraint_Error on an empty
// name or one ending with "-".
void to_filename(std::wstring& name);

// Text of the program's default encoding: one byte a character up to 255, a wider character
// as ["XXXX"] with upper-case hexadecimal digits.
std::string Default_Image(std::wstring_view text);

// Wide text of bytes in the default encoding: each byte one character, a ["XXXX"] sequence
// (hexadecimal digits of either case) the character it names.
std::wstring Default_Value(std::string_view bytes);

// One run in the working directory with the command-line arguments (the program name left
// out): progress on `out`, the error report on `err`. Returns the exit status. Never raises.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace Project
