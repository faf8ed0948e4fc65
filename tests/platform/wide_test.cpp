#include "platform/wide.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace {

TEST(UTF8, EncodesAndDecodesEachWidthExactly) {
  struct Case {
    std::wstring wide;
    std::string bytes;
  };
  const Case cases[] = {
      {L"", ""},
      {L"abc\n", "abc\n"},
      {std::wstring(1, L'\0'), std::string(1, '\0')},
      {L"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
      {L"\u07FF", "\xDF\xBF"},
      {L"\u0800", "\xE0\xA0\x80"},
      {L"\u20AC 12", "\xE2\x82\xAC 12"},
      {L"\uFFFF", "\xEF\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::To_UTF8(c.wide), c.bytes);
    EXPECT_EQ(platform::From_UTF8(c.bytes), c.wide);
  }
}

TEST(UTF8, RefusesBytesThatAreNotSixteenBitUTF8) {
  const char* bad[] = {
      "\xC3",              // sequence cut short
      "ab\xE2\x82",        // cut short at the end
      "\x80",              // continuation byte alone
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // encoded surrogate half
      "\xF0\x9F\x98\x80",  // U+1F600, beyond 16 bits
      "\xFF",
      "a\xC3(",  // lead byte followed by no continuation
  };
  for (const char* b : bad) EXPECT_THROW(platform::From_UTF8(b), platform::Encoding_Error) << b;
}

TEST(UTF8, RefusesWideValuesThatHaveNoSixteenBitEncoding) {
  const wchar_t bad[] = {static_cast<wchar_t>(0x10000), static_cast<wchar_t>(-1),
                         static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF)};
  for (wchar_t c : bad)
    EXPECT_THROW(platform::To_UTF8(std::wstring(L"a") + c), platform::Encoding_Error) << int(c);
}

TEST(Latin1, NarrowingPutsABlankAboveByteRange) {
  EXPECT_EQ(platform::To_Latin1(L"a\u20ACb\u00E9\u00FF\u0100"), "a b\xE9\xFF ");
  EXPECT_EQ(platform::From_Latin1("\xE9\xFF" "a"), L"\u00E9\u00FFa");
  EXPECT_EQ(platform::Latin1_To_UTF8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(platform::UTF8_To_Latin1("\xE2\x82\xAC caf\xC3\xA9"), "  caf\xE9");
  EXPECT_THROW(platform::UTF8_To_Latin1("caf\xE9"), platform::Encoding_Error);
}

}  // namespace
