// The two sources of settings of `main`: the switches of its command line and an options file
// of one option a line. Each reader fills a table of options indexed by Q::Flag_Enum.
#pragma once

#include "lib/q/q.hpp"

#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace Q::Options {

// A switch letter the readers do not accept.
PLATFORM_DECLARE_ERROR(Invalid_Switch, "Q.OPTIONS.INVALID_SWITCH");
// An options-file line that names an option taking a value but gives none.
PLATFORM_DECLARE_ERROR(Missing_Value, "Q.OPTIONS.MISSING_VALUE");

class OPTION_TAGGED_TYPE {
 public:
  explicit OPTION_TAGGED_TYPE(bool has_value) : Has_Value(has_value) {}
  virtual ~OPTION_TAGGED_TYPE() = default;

  const bool Has_Value;
  bool Is_Set = false;
  // Present once the option was given with a value; only options with Has_Value get one.
  std::optional<std::wstring> Value;
};

inline constexpr std::size_t Flag_Count = 36;

// One reference per Q::Flag_Enum literal, NONE included; every entry refers to an option.
// Copying a table copies the references, so the copies see the same options.
class OPTIONS_TABLE {
 public:
  // 36 options in their initial state; Has_Value is false for NONE, HELP, QUIET, VERSION,
  // REUSE, TRAIN, AS_SERVER and TOTAL.
  static OPTIONS_TABLE Initial();

  OPTION_TAGGED_TYPE& operator[](Q::Flag_Enum flag) const { return *entries_[Pos(flag)]; }

 private:
  static std::size_t Pos(Q::Flag_Enum flag) { return static_cast<std::size_t>(flag); }
  std::array<std::shared_ptr<OPTION_TAGGED_TYPE>, Flag_Count> entries_;
};

// The two readers and the two tables they fill. The tables are built once, when the readers
// are made, and their options are never reset; each reader is meant to be called at most once.
// Accepted letters, for both readers: F (CONFIG_FILENAME), h (HELP), v (VERSION),
// i (INITIALIZE), t (TOTAL), s (STYLE), g (GEOMETRY); F, i, s and g take a value.
class OPTIONS_READERS {
 public:
  OPTIONS_READERS() = default;
  OPTIONS_READERS(const OPTIONS_READERS&) = delete;
  OPTIONS_READERS& operator=(const OPTIONS_READERS&) = delete;

  // Scans `arguments` (the command line without the program name) in the manner of getopt
  // with "h v F: i: t s: g:": value-less letters may share one argument, a value is the rest
  // of its argument or the next one, the last occurrence wins, non-switch arguments are
  // skipped. Values are decoded from UTF-8. Failures, after a line printed on `out`:
  //   "Invalid Switch " and the letter: Invalid_Switch;
  //   "No parameter for " and the letter: Q::Errors::SPEC_ERROR.
  // A value that is not UTF-8 or holds a character above 255: platform::Encoding_Error.
  OPTIONS_TABLE Get_Options(std::span<const std::string> arguments, std::ostream& out = std::cout);

  // Reads the named options file (UTF-8, the name narrowed to 8 bits): per line the letter,
  // then the value with no separator; characters of a value above 255 become blanks; lines
  // starting with another character are ignored. Failures: the file's opening failure
  // (platform::Io_Error) unchanged; an empty line: platform::Constraint_Error; F, i, s or g
  // alone on a line: Missing_Value. Lines read before a failure stay applied.
  // A relative name is taken in `directory` (the process's working directory when empty).
  OPTIONS_TABLE Read_Options_File(std::wstring_view name,
                                  const std::filesystem::path& directory = {});

 private:
  OPTIONS_TABLE command_line_ = OPTIONS_TABLE::Initial();
  OPTIONS_TABLE options_file_ = OPTIONS_TABLE::Initial();
};

}  // namespace Q::Options
