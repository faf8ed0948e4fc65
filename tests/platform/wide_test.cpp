#include "platform/wide.hpp"

#include <gtest/gtest.h>

#include <utility>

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
  // The message says what and where, so that a file's reader can name the place.
  const std::pair<const char*, const char*> bad[] = {
      {"\xC3", "not UTF-8 (byte 1)"},                // sequence cut short
      {"ab\xE2\x82", "not UTF-8 (byte 3)"},          // cut short at the end
      {"\x80", "not UTF-8 (byte 1)"},                // continuation byte alone
      {"\xC0\xAF", "not UTF-8 (byte 1)"},            // overlong '/'
      {"x\xE0\x80\xAF", "not UTF-8 (byte 2)"},       // overlong, three bytes
      {"\xED\xA0\x80", "not UTF-8 (byte 1)"},        // encoded surrogate half
      {"\xF0\x9F\x98\x80", "a character above U+FFFF (byte 1)"},  // U+1F600
      {"\xFF", "not UTF-8 (byte 1)"},
      {"a\xC3(", "not UTF-8 (byte 2)"},  // lead byte followed by no continuation
      {"caf\xC3\xA9 \xFF", "not UTF-8 (byte 7)"},  // counted in bytes, not characters
  };
  for (const auto& [bytes, message] : bad) {
    try {
      platform::From_UTF8(bytes);
      ADD_FAILURE() << "accepted: " << bytes;
    } catch (const platform::Encoding_Error& e) {
      EXPECT_STREQ(e.what(), message) << bytes;
    }
  }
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

// Quoted file bytes reach a terminal without a single control character: each shows as an
// escape; every other character as it is.
TEST(Visible, ControlCharactersShowAsEscapes) {
  struct Case {
    std::string_view In, Out;
  };
  const Case latin1[] = {
      {"plain-1.0.0a", "plain-1.0.0a"},
      {"\x1B]0;title\x07\x1B[2J", "\\x1B]0;title\\x07\\x1B[2J"},
      {std::string_view("a\0b", 3), "a\\x00b"},
      {"\t\n\r\x7F", "\\x09\\x0A\\x0D\\x7F"},
      {"\x9B" "31m\x9F\xA0\xE9", "\\x9B" "31m\\x9F\xC2\xA0\xC3\xA9"},  // C1; then letters
  };
  for (const Case& c : latin1) EXPECT_EQ(platform::Visible_Latin1(c.In), c.Out) << c.In;
  const Case utf8[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"\x1B[41mred\x07", "\\x1B[41mred\\x07"},
      {"\xC2\x9B" "2J", "\\x9B" "2J"},               // C1 as UTF-8
      {"\xE9t\xC3", "\\xE9t\\xC3"},                  // not UTF-8: byte by byte
      {"\xF0\x9F\x98\x80", "\\xF0\\x9F\\x98\\x80"},  // above U+FFFF
  };
  for (const Case& c : utf8) EXPECT_EQ(platform::Visible_UTF8(c.In), c.Out) << c.In;
}

}  // namespace
