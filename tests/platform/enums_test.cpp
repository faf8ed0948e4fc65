/*
 * Checks the enumerations declared through PLATFORM_ENUM: their positions, their names as text and
 * the way back from text to value. Positions count from 0 in the order of declaration. Reading
 * ignores case and surrounding blanks, while anything else that does not match a name raises
 * Constraint_Error.
 */
#include "platform/enums.hpp"

#include <gtest/gtest.h>

namespace sample {
PLATFORM_ENUM(Term_Enum, LINUX, FVWM);
PLATFORM_ENUM(Style_Enum, BLACK_AND_WHITE, BLACK_AND_COLOR, COLOR_AND_WHITE, WHITE_AND_COLOR,
              COLOR_AND_COLOR, WHITE_AND_WHITE);
PLATFORM_ENUM(Int_Cmd_Enum, NONE, ALIAS, UNALIAS, CD, SET, UNSET, PUT, PUT_LINE);
}  // namespace sample

namespace {

using sample::Int_Cmd_Enum;
using sample::Style_Enum;
using sample::Term_Enum;

TEST(Enum_Image, IsTheUpperCaseNameAtEachPosition) {
  EXPECT_EQ(platform::Count<Style_Enum>(), 6u);
  EXPECT_EQ(platform::Count<Int_Cmd_Enum>(), 8u);
  const char* styles[] = {"BLACK_AND_WHITE", "BLACK_AND_COLOR", "COLOR_AND_WHITE",
                          "WHITE_AND_COLOR", "COLOR_AND_COLOR", "WHITE_AND_WHITE"};
  for (int i = 0; i < 6; ++i) {
    Style_Enum s = platform::Val<Style_Enum>(i);
    EXPECT_EQ(platform::Pos(s), i);
    EXPECT_EQ(platform::Image(s), styles[i]);
  }
  EXPECT_EQ(platform::Image(Int_Cmd_Enum::PUT_LINE), "PUT_LINE");
}

TEST(Enum_Image, OutOfRangeRaisesConstraintError) {
  // Term_Enum has two literals at positions 0 and 1, so 2 and -1 lie just outside on either side.
  EXPECT_THROW(platform::Val<Term_Enum>(2), platform::Constraint_Error);
  EXPECT_THROW(platform::Val<Term_Enum>(-1), platform::Constraint_Error);
  // The cast makes a value without going through Val, so Image has to check the range itself.
  EXPECT_THROW(platform::Image(static_cast<Term_Enum>(2)), platform::Constraint_Error);
}

TEST(Enum_Value, IgnoresCaseAndSurroundingBlanks) {
  struct Case {
    const char* text;
    Int_Cmd_Enum expected;
  };
  const Case cases[] = {
      {"put_line", Int_Cmd_Enum::PUT_LINE}, {"  put_line  ", Int_Cmd_Enum::PUT_LINE},
      {"Put_Line", Int_Cmd_Enum::PUT_LINE}, {"CD", Int_Cmd_Enum::CD},
      {"cd ", Int_Cmd_Enum::CD},           {"none", Int_Cmd_Enum::NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Value<Int_Cmd_Enum>(c.text), c.expected) << c.text;
  EXPECT_EQ(platform::Value<Term_Enum>("fvwm"), Term_Enum::FVWM);
  EXPECT_EQ(platform::Value<Style_Enum>("color_and_color"), Style_Enum::COLOR_AND_COLOR);
}

TEST(Enum_Value, TextThatNamesNoLiteralRaisesConstraintError) {
  // Only outer blanks are dropped: a tab or line feed at the edge, or a blank inside the name,
  // makes the text invalid. Blanks alone name nothing.
  const char* words[] = {"xterm", "", "   ", "color and color", "LINUX_", "LIN UX",
                         "\tLINUX", "L\xC9NUX", "linux\n"};
  for (const char* w : words) EXPECT_THROW(platform::Value<Term_Enum>(w), platform::Constraint_Error) << w;
}

TEST(Enum_Value, WideTextMustStayWithinEightBits) {
  // The wide form also drops outer blanks and ignores case.
  EXPECT_EQ(platform::Value<Term_Enum>(std::wstring_view(L" Linux ")), Term_Enum::LINUX);
  // U+0149 narrows to the byte 0x49 ('I') if truncated: it must not be taken for one.
  const wchar_t* bad[] = {L"L\u0149NUX", L"LINUX\u20AC", L"xterm"};
  for (const wchar_t* w : bad)
    EXPECT_THROW(platform::Value<Term_Enum>(std::wstring_view(w)), platform::Constraint_Error);
}

}  // namespace
