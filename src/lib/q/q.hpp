// The vocabulary the whole agency shares: enumerations, data file names and limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/enums.hpp"

namespace Q {

// CHAR_MAX is also a C library macro: keep it out of the way of the literal of the same name.
#pragma push_macro("CHAR_MAX")
#undef CHAR_MAX
PLATFORM_ENUM(Flag_Enum, NONE, CONFIG_FILENAME, HELP, QUIET, VERSION, GEOMETRY, USERNAME, ADDRESS,
              INPUT_TEXT, TERM_NAME, SAMPLES_FILENAME, MAX_EPOCHS, CONVERGED, REUSE, TRAIN,
              NUM_SAMPLES, HUMAN_LANG, LINE_WIDTH, WORDS_MAX, NUM_HIDDEN, UPDATE, AS_SERVER, STYLE,
              INITIALIZE, TOTAL, NAME_LENGTH, UNIT_MAX, CHAR_MAX, OBJECT_MAX, SELF_PROGRAMMING,
              SELF_EXECUTED, SELF_WAIT, USER_WAIT, WITH_GTK, WITH_ADA, WITH_AWS)
#pragma pop_macro("CHAR_MAX")

// Positions 0 .. 20 are the agents in their order of creation; AUTH has no agent and QUIT is
// the console's quitting state. Never converted to or from text.
PLATFORM_ENUM(Mode_Enum, NONE, ORGANIZER, DIALOG, PLANNING, MANAGER, MONEYBOX, ACTIVITY, STOCKS,
              BANK, LOG, MENU, CONTACTS, LIBRARY, NAVIGATION, ENGINEER, AGENT, ADMIN, TERMINATOR,
              JOSHUA, ENTREPRISE, PROCESS, AUTH, QUIT)

PLATFORM_ENUM(Term_Enum, LINUX, FVWM)

PLATFORM_ENUM(Element_Enum, NONE, PROGRAM, DESCRIPTION, LICENSE, MAIN, LIBRARY, AXIOMATIC,
              PRECONDITION, AXIOM, PREDICATE, CONDITION, COMPONENT, ACTION, CLASS, MACHINE, SYSTEM)

PLATFORM_ENUM(Class_Enum, NONE, UNIVERSE, PROFILE, CONTENT, EVENT, JOB, MEETING, RENDEZVOUS,
              PLANNING, BOOK, CDROM, DVD, CAR, HOUSE)

PLATFORM_ENUM(Int_Cmd_Enum, NONE, ALIAS, UNALIAS, CD, SET, UNSET, PUT, PUT_LINE)

PLATFORM_ENUM(Style_Enum, BLACK_AND_WHITE, BLACK_AND_COLOR, COLOR_AND_WHITE, WHITE_AND_COLOR,
              COLOR_AND_COLOR, WHITE_AND_WHITE)

PLATFORM_ENUM(Machine_Lang_Enum, PROJECT_DEFINE, ADA_2012, GTK_ADA, ADA_WEB_SERVER)

PLATFORM_ENUM(Human_Lang_Enum, EN, FR)

// Data files, relative to the agency's directory.
inline constexpr std::string_view Bank_Filename = "q-bank.txt";
inline constexpr std::string_view Project_Filename = "q-project.txt";
inline constexpr std::string_view Person_Filename = "q-person.txt";
inline constexpr std::string_view Organizer_Filename = "q-organizer.txt";

inline constexpr std::int32_t Objects_Max = 65536;
inline constexpr std::int32_t Ada_Version_Max = 2399;
inline constexpr std::int32_t Ada_Line_Length_Max = 256;
inline constexpr std::int32_t Units_Max = 65536;
inline constexpr std::int32_t Name_Length_Max = 1024;

}  // namespace Q
