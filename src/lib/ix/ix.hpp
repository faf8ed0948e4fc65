// Root of the Ix library: its two errors, plain records (version, date, clock reading, ranked
// object), the stable sort of ranked objects and their start-up table, a few enumerations, and
// Bit_Length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/time.hpp"

namespace Ix {

// A caller broke the contract of an operation.
PLATFORM_DECLARE_ERROR(SPECIFICATION_ERROR, "IX.SPECIFICATION_ERROR");
// An implementation limit was reached.
PLATFORM_DECLARE_ERROR(IMPLEMENTATION_LIMITE, "IX.IMPLEMENTATION_LIMITE");

PLATFORM_ENUM(Command_Enum, NULL_CMD, SEND, SAY, THINK, READ);
PLATFORM_ENUM(Player_Enum, NULL_PLAYER, HUMAN_PLAYER, MACHINE_PLAYER);
PLATFORM_ENUM(Os_Enum, LINUX, FVWM1, UNCKNOW, MS);
PLATFORM_ENUM(Tag_Enum, NULL_TAG, UNIVERSE, ANIMAL, CONTENT, PLANNING, PLAN, ACTIVITY, EVENT, NOTE,
              PERSO_AC, DEF_CLASS, ACC_LINE, DEAL, ENTEP_AC, CONTACT, CAR, HOUSE, SAVED_AC);

// Release mark of a version, in the order r, a, b; its text is the character itself.
enum class Release_Mark : char { r = 'r', a = 'a', b = 'b' };

class VERSION_RECORD {
 public:
  VERSION_RECORD() = default;
  VERSION_RECORD(std::uint32_t major, std::uint32_t minor, std::uint32_t revision,
                 Release_Mark release)
      : Major(major), Minor(minor), Revision(revision), Release(release) {}
  virtual ~VERSION_RECORD() = default;
  VERSION_RECORD(const VERSION_RECORD&) = default;
  VERSION_RECORD& operator=(const VERSION_RECORD&) = default;

  // "Major.Minor.Revision" in decimal without blanks or leading zeros, then the release
  // character: "0.0.0r", "1.2.3a".
  virtual std::string Image() const;

  std::uint32_t Major = 0;
  std::uint32_t Minor = 0;
  std::uint32_t Revision = 0;
  Release_Mark Release = Release_Mark::r;
};

std::string Image(const VERSION_RECORD& Version);

struct DATE_RECORD {
  std::int32_t Year = 0;
  std::int32_t Month = 0;
  std::int32_t Day = 0;
  // The least duration, not zero: a date whose seconds were never set.
  platform::Duration Seconds = platform::Duration::min();
};

struct OCLOCK_RECORD {
  std::uint32_t Hours = 0;
  std::uint32_t Minutes = 0;
  std::uint32_t Seconds = 0;
};

class ABSTRACT_OBJECT {
 public:
  virtual ~ABSTRACT_OBJECT() = default;

  std::uint8_t Code = 0;
  float First_Value = 0.0f;
  float Second_Value = 0.0f;
};

class RANKED_CLASS : public ABSTRACT_OBJECT {
 public:
  DATE_RECORD Ranked_Date;
  OCLOCK_RECORD Ranked_Clock;
  std::int32_t Number = 0;
  bool Flag_1 = false;
  bool Flag_2 = false;
  bool Flag_3 = false;
  bool Flag_4 = false;
  float Weight_1 = 0.0f;
  float Weight_2 = 0.0f;
  float Weight_3 = 0.0f;
};

using Ranked_Access = std::shared_ptr<RANKED_CLASS>;

// Second_Value - First_Value.
float Span(const ABSTRACT_OBJECT& Object);

// Sorts Table (positions 1..Last of the design are elements 0..Last-1) into ascending order of
// span; objects of equal span keep their order. Raises Constraint_Error, before moving
// anything, when a position holds no object.
void Sort_Ranked(std::span<Ranked_Access> Table);

inline constexpr std::size_t Ranked_Table_Length = 17;

// The start-up table: 17 ranked objects with their defaults, in order of creation, made once
// and kept for the whole program.
const std::array<Ranked_Access, Ranked_Table_Length>& Ranked_Table();

// Number of binary digits of X: 0 for a negative X, 1 for 0, otherwise floor(log2 X) + 1
// (1023 gives 10). Never fails.
int Bit_Length(std::int32_t X);

}  // namespace Ix
