/*
 * Pins how enumeration literals are found from a word, turned back into text and numbered, and how
 * errors name themselves. Lookup ignores letter case and outer blanks, and throws when the rest is
 * no literal. Positions and counts are spelled out as numbers, so adding or moving a literal
 * before a checked one makes a test fail.
 */
#include "lib/q/q.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib/grelm/grelm.hpp"
#include "lib/q/q-errors.hpp"

namespace {

using platform::Constraint_Error;

TEST(Q_Root, LookupIgnoresCaseAndSurroundingBlanks) {
  EXPECT_EQ(platform::Value<Q::Term_Enum>("fvwm"), Q::Term_Enum::FVWM);
  EXPECT_EQ(platform::Value<Q::Term_Enum>(" LiNuX "), Q::Term_Enum::LINUX);
  EXPECT_EQ(platform::Value<Q::Style_Enum>("color_and_color"), Q::Style_Enum::COLOR_AND_COLOR);
  EXPECT_EQ(platform::Value<Q::Int_Cmd_Enum>("  put_line  "), Q::Int_Cmd_Enum::PUT_LINE);
  EXPECT_EQ(platform::Value<Q::Class_Enum>(std::wstring(L"rendezvous")),
            Q::Class_Enum::RENDEZVOUS);
}

TEST(Q_Root, LookupOfNoLiteralFails) {
  // Just the outer blanks are trimmed, so "lin ux" fails, and the whole word has to match, so
  // "linuxx" fails too.
  const char* bad[] = {"xterm", "", "  ", "lin ux", "linuxx"};
  for (const char* word : bad)
    EXPECT_THROW(platform::Value<Q::Term_Enum>(word), Constraint_Error) << word;
  EXPECT_THROW(platform::Value<Q::Style_Enum>("color and color"), Constraint_Error);
  // A wide character outside 8 bits names no literal.
  EXPECT_THROW(platform::Value<Q::Term_Enum>(std::wstring(L"linu\x0100")), Constraint_Error);
}

TEST(Q_Root, ImagesPositionsAndSizes) {
  EXPECT_EQ(platform::Image(platform::Val<Q::Element_Enum>(7)), "PRECONDITION");
  EXPECT_EQ(platform::Image(platform::Val<Q::Class_Enum>(7)), "RENDEZVOUS");
  EXPECT_EQ(platform::Image(platform::Val<Q::Flag_Enum>(22)), "STYLE");
  EXPECT_EQ(platform::Count<Q::Mode_Enum>(), 23u);
  EXPECT_EQ(platform::Count<Q::Flag_Enum>(), 36u);
  // The same name can stand at different positions: PLANNING is 3 in Mode_Enum but 8 in
  // Class_Enum, so a number has meaning only together with its type.
  EXPECT_EQ(platform::Pos(Q::Mode_Enum::PLANNING), 3);
  EXPECT_EQ(platform::Pos(Q::Class_Enum::PLANNING), 8);
  EXPECT_EQ(platform::Pos(Q::Mode_Enum::LIBRARY), 12);
  EXPECT_EQ(platform::Pos(Q::Element_Enum::LIBRARY), 5);
  EXPECT_EQ(platform::Pos(Q::Mode_Enum::PROCESS), 20);
  EXPECT_EQ(platform::Image(Q::Int_Cmd_Enum::PUT_LINE), "PUT_LINE");
}

TEST(Q_Root, ErrorsReportFullNameAndUnitLine) {
  try {
    PLATFORM_RAISE(Q::Errors::SPEC_ERROR);
    ADD_FAILURE() << "not raised";
  } catch (const platform::Error& e) {
    EXPECT_STREQ(e.Full_Name(), "Q.ERRORS.SPEC_ERROR");
    // Searching backwards from position 0 can match nowhere but at the start, so this tests that
    // the text begins with the name of the unit that raised the error.
    EXPECT_EQ(std::string(e.what()).rfind("q_test:", 0), 0u) << e.what();
  }
  // The full name belongs to the error type and is available without raising it.
  EXPECT_STREQ(Q::Errors::IMPL_LIMIT().Full_Name(), "Q.ERRORS.IMPL_LIMIT");
  EXPECT_STREQ(Grelm::STORAGE_EXHAUSTED().Full_Name(), "GRELM.STORAGE_EXHAUSTED");
  EXPECT_STREQ(Grelm::TOO_SHORT().Full_Name(), "GRELM.TOO_SHORT");
}

}  // namespace
