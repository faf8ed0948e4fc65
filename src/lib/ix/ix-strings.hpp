// The Ix library's own wide-string set: slots of wide lines with their count, and their release.
// Unlike the Q set it appends nothing itself, so its count has no bound of its own.
#pragma once

#include <cstddef>

#include "lib/q/q-strings.hpp"
#include "platform/enums.hpp"

namespace Ix::Strings {

PLATFORM_ENUM(Mode_Enum, NULL_MODE, QUIT_MODE, AUTH_MODE, DIALOG_MODE, DEVEL_MODE, ORGANIZER_MODE,
              MULTI_MODE, SHELL_MODE, EXECUT_MODE, HELP_MODE, EDIT_MODE, COMMAND_MODE,
              ACCOUNT_MODE, TASKING, HANDER_MODE);
// The last five modes as a type of their own.
PLATFORM_ENUM(Working_Mode_Enum, EDIT_MODE, COMMAND_MODE, ACCOUNT_MODE, TASKING, HANDER_MODE);
PLATFORM_ENUM(System_Enum, LINUX, XTERM, UNCKNOW, MS_WINDOWS);
PLATFORM_ENUM(Source_Enum, SYS, INTERN, NEURA, ENG, WEB);

// Handles to wide texts, slots 1 .. Length, shared by copies.
using WIDE_STRING_ARRAY = Q::Strings::WIDE_STRING_ARRAY;

// Slots 1 .. Count hold the lines, oldest first; callers that fill Lines keep Count <= Size.
// Not thread-safe: a set belongs to one thread.
class WIDE_STRING_SET {
 public:
  // `size` slots, all absent, count 0.
  explicit WIDE_STRING_SET(std::size_t size) : Lines(size) {}
  WIDE_STRING_SET(const WIDE_STRING_SET&) = default;
  // Only between sets of the same Size (Constraint_Error otherwise, the target unchanged).
  // Copies the handles: both sets then refer to the same texts.
  WIDE_STRING_SET& operator=(const WIDE_STRING_SET& other);
  virtual ~WIDE_STRING_SET() = default;

  std::size_t Size() const { return Lines.Length(); }

  // Releases the line of every slot 1 .. Size (not only 1 .. Count) and sets Count to 0.
  virtual void Set_Free();

  WIDE_STRING_ARRAY Lines;
  std::size_t Count = 0;
};

inline void Set_Free(WIDE_STRING_SET& Set) { Set.Set_Free(); }

}  // namespace Ix::Strings
