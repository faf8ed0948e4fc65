/*
 * Fixes the byte image that Binary_Writer produces and checks that Binary_Reader takes it back.
 * Values are laid end to end without type marks, so a reader must ask for them in the order they
 * were written. Strings are preceded by their first and last index, while fixed fields carry no
 * length and rely on the caller to know it. Input that ends early raises End_Error, and bounds or
 * values that cannot be valid raise Constraint_Error.
 */
#include "platform/binary.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "platform/errors.hpp"

namespace {

// Takes ints so that bytes above 127 can be written in a braced list without a narrowing error;
// 0xAB ends up as the single byte AB.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// A source that cannot tell what is left, as a socket, and counts what it was asked for.
class Stream_Source : public platform::Byte_Source {
 public:
  explicit Stream_Source(std::string bytes) : bytes_(std::move(bytes)) {}
  void Read_Exact(char* out, std::size_t count) override {
    // Counted before the check, so a refused request is included in the total.
    requested_ += count;
    // pos_ does not pass the size, so the subtraction cannot wrap, whereas pos_ + count could for
    // a huge count. On failure nothing is copied and the position stays put.
    if (count > bytes_.size() - pos_) throw platform::End_Error();
    std::memcpy(out, bytes_.data() + pos_, count);
    pos_ += count;
  }
  std::size_t requested_ = 0;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

TEST(Binary_Writer, ScalarsAreLittleEndian) {
  platform::Binary_Writer w;
  w.Put_U8(0xAB);
  w.Put_Bool(true);
  w.Put_Bool(false);
  w.Put_I16(-2);
  w.Put_U16(0x1234);
  w.Put_I32(-2);
  w.Put_U32(0x01020304);
  w.Put_I64(0x0102030405060708LL);
  w.Put_Float(1.5f);
  w.Put_Double(-2.0);
  w.Put_Char('z');
  w.Put_Wide_Char(L'\u20AC');
  // Low byte first: -2 in 16 bits is FFFE and gives FE FF, and 1.5f is 3FC00000 and gives 00 00 C0
  // 3F. A wide character takes two bytes, so 20AC gives AC 20.
  EXPECT_EQ(w.Bytes(), Bytes({0xAB, 1, 0, 0xFE, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                              4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0xC0, 0x3F,
                              0, 0, 0, 0, 0, 0, 0, 0xC0, 'z', 0xAC, 0x20}));
}

TEST(Binary_Writer, StringsCarryTheirBoundsAndFixedFieldsDoNot) {
  platform::Binary_Writer w;
  w.Put_String("ab");
  w.Put_String("");
  // The second argument is the first index; the last is first + length - 1, here 5 + 1 - 1 = 5.
  w.Put_String("x", 5);
  w.Put_Wide_String(L"\u00E9");
  // Short text is filled with blanks up to the width, and longer text is cut: "abcdef" in 2 leaves
  // "ab".
  w.Put_Fixed_Text("abc", 5);
  w.Put_Fixed_Text("abcdef", 2);
  w.Put_Fixed_Wide_Text(L"A", 2);
  EXPECT_EQ(w.Bytes(), Bytes({1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b',  //
                              1, 0, 0, 0, 0, 0, 0, 0,            // empty: 1 .. 0
                              5, 0, 0, 0, 5, 0, 0, 0, 'x',       //
                              1, 0, 0, 0, 1, 0, 0, 0, 0xE9, 0,   //
                              'a', 'b', 'c', ' ', ' ', 'a', 'b', 'A', 0, ' ', 0}));
}

TEST(Binary_Writer, RefusesWhatTheImageCannotHold) {
  platform::Binary_Writer w;
  // 0x10000 is the first value that does not fit in the two bytes of a wide character.
  EXPECT_THROW(w.Put_Wide_Char(static_cast<wchar_t>(0x10000)), platform::Constraint_Error);
  EXPECT_THROW(w.Put_Wide_String(std::wstring(L"ab") + static_cast<wchar_t>(0x1F600)),
               platform::Constraint_Error);
  // Two characters starting at the largest 32-bit index would need a last index one above it.
  EXPECT_THROW(w.Put_String("ab", std::numeric_limits<std::int32_t>::max()),
               platform::Constraint_Error);
  EXPECT_TRUE(w.Bytes().empty()) << "a refused value left bytes behind";
}

TEST(Long_Double, IsTheX87ExtendedLayoutPaddedWithZeros) {
  // Ten bytes carry the value and six are padding. For 1.0 the significand ends in 80 and the
  // exponent word is 3FFF; for -2.0 that word is 4000 plus the sign bit, C000.
  ASSERT_EQ(sizeof(long double), 16u);
  platform::Binary_Writer w;
  w.Put_Long_Double(1.0L);
  w.Put_Long_Double(-2.0L);
  EXPECT_EQ(w.Bytes(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0, 0, 0, 0, 0, 0, 0}));
  // Padding that another writer left dirty does not change the value read.
  std::string image = w.Bytes().substr(0, 16);
  for (int i = 10; i < 16; ++i) image[i] = '\x5A';
  platform::Memory_Source source(image);
  platform::Binary_Reader r(source);
  EXPECT_EQ(r.Get_Long_Double(), 1.0L);
}

TEST(Binary_Reader, ReadsBackEveryKind) {
  platform::Binary_Writer w;
  w.Put_Bool(true);
  w.Put_I16(-300);
  w.Put_U16(65535);
  w.Put_I32(std::numeric_limits<std::int32_t>::min());
  w.Put_U32(4000000000u);
  w.Put_I64(-1234567890123LL);
  w.Put_U64(~0ULL);
  w.Put_Float(0.29f);
  w.Put_Double(1.0 / 3.0);
  w.Put_Long_Double(1.0L / 3.0L);
  w.Put_Char('\xE9');
  w.Put_Wide_Char(L'\uFFFF');
  // The first index of 3 is not returned on reading; only the text comes back.
  w.Put_String("hello", 3);
  w.Put_String("");
  w.Put_Wide_String(L"\u20AC1");
  w.Put_Fixed_Text("ab", 4);
  w.Put_Fixed_Wide_Text(L"xyz", 2);
  w.Put_Bytes("raw");
  std::string bytes = w.Take();
  platform::Memory_Source source(bytes);
  platform::Binary_Reader r(source);
  EXPECT_TRUE(r.Get_Bool());
  EXPECT_EQ(r.Get_I16(), -300);
  EXPECT_EQ(r.Get_U16(), 65535);
  EXPECT_EQ(r.Get_I32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(r.Get_U32(), 4000000000u);
  EXPECT_EQ(r.Get_I64(), -1234567890123LL);
  EXPECT_EQ(r.Get_U64(), ~0ULL);
  EXPECT_EQ(r.Get_Float(), 0.29f);
  EXPECT_EQ(r.Get_Double(), 1.0 / 3.0);
  EXPECT_EQ(r.Get_Long_Double(), 1.0L / 3.0L);
  EXPECT_EQ(r.Get_Char(), '\xE9');
  EXPECT_EQ(r.Get_Wide_Char(), L'\uFFFF');
  EXPECT_EQ(r.Get_String(), "hello");
  EXPECT_EQ(r.Get_String(), "");
  EXPECT_EQ(r.Get_Wide_String(), L"\u20AC1");
  // The width has to be supplied again, and the filling blanks are kept in the result.
  EXPECT_EQ(r.Get_Fixed_Text(4), "ab  ");
  EXPECT_EQ(r.Get_Fixed_Wide_Text(2), L"xy");
  EXPECT_EQ(r.Get_Bytes(3), "raw");
  EXPECT_EQ(source.Remaining(), 0u);
  EXPECT_THROW(r.Get_U8(), platform::End_Error);
}

TEST(Binary_Reader, ShortInputRaisesEndError) {
  const std::string inputs[] = {"", Bytes({1}), Bytes({1, 2, 3})};
  for (const auto& in : inputs) {
    platform::Memory_Source source(in);
    platform::Binary_Reader r(source);
    EXPECT_THROW(r.Get_I32(), platform::End_Error) << in.size();
  }
  // The bounds 1 .. 3 promise three characters but one follows. This source cannot report what is
  // left, so the shortage appears only when the characters are read.
  Stream_Source stream(Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a'}));
  platform::Binary_Reader r(stream);
  EXPECT_THROW(r.Get_String(), platform::End_Error);
}

TEST(Binary_Reader, BadAnnouncementsRaiseConstraintErrorBeforeAllocating) {
  struct Case {
    std::int32_t first, last;
    const char* why;
  };
  // The range 1 .. 0 is a valid empty string, but 1 .. -5 is refused. The widest range holds 2^32
  // elements, so its length does not fit in 32 bits.
  const Case cases[] = {
      {1, 100, "longer than what is left"},
      {1, -5, "negative beyond an empty range"},
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
       "the widest range"},
  };
  for (const auto& c : cases) {
    platform::Binary_Writer w;
    w.Put_I32(c.first);
    w.Put_I32(c.last);
    w.Put_Bytes("abc");
    platform::Memory_Source source(w.Bytes());
    platform::Binary_Reader r(source);
    EXPECT_THROW(r.Get_String(), platform::Constraint_Error) << c.why;
    // The first reader has already consumed the bounds, so the wide read needs a source of its
    // own.
    platform::Memory_Source wide_source(w.Bytes());
    platform::Binary_Reader wide_r(wide_source);
    EXPECT_THROW(wide_r.Get_Wide_String(), platform::Constraint_Error) << c.why;
  }
  // A source that cannot tell what is left is bounded by max_length, and nothing is read.
  platform::Binary_Writer w;
  w.Put_I32(1);
  w.Put_I32(2000);
  Stream_Source stream(w.Bytes() + std::string(2000, 'x'));
  platform::Binary_Reader r(stream, 1000);
  EXPECT_THROW(r.Get_String(), platform::Constraint_Error);
  // Eight bytes are the two bounds; the announced 2000 exceeds the limit of 1000 before a
  // character is requested.
  EXPECT_EQ(stream.requested_, 8u);
}

TEST(Binary_Reader, BooleanBytesOtherThanZeroOrOneAreRefused) {
  std::string in = Bytes({0, 1, 2});
  platform::Memory_Source source(in);
  platform::Binary_Reader r(source);
  EXPECT_FALSE(r.Get_Bool());
  EXPECT_TRUE(r.Get_Bool());
  EXPECT_THROW(r.Get_Bool(), platform::Constraint_Error);
}

}  // namespace
