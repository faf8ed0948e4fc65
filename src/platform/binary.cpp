/*
 * Turns values into the binary images described in the header and back again. The writer appends
 * to one in-memory string, while the reader pulls from a Byte_Source and keeps no position of its
 * own. Scalars go through two raw-copy helpers, and the variable and fixed texts read through one
 * shared routine that limits memory use. An image carries no type tags, so a reader must call the
 * Get methods in the same order, and with the same widths, as the writer's Put calls.
 */
#include "platform/binary.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/errors.hpp"

namespace platform {

static_assert(std::endian::native == std::endian::little,
              "the binary images are little-endian and copied as such");
// The long double code copies the first 10 bytes and treats the other 6 as padding, which holds
// only for this layout.
static_assert(sizeof(long double) == 16 && std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended value in 16 bytes");

namespace {

// Bytes of the x87 value that hold its sign, exponent and mantissa; the rest is padding.
constexpr std::size_t Extended_Significant = 10;

// Reads of unknown length are taken in pieces of this size, so that memory grows only with
// the bytes that really arrive.
constexpr std::size_t Chunk = 64 * 1024;

// Appends the bytes of v exactly as they lie in memory, so T must be trivially copyable; the byte
// order is right because of the little-endian check above.
template <class T>
void Put_Raw(std::string& bytes, T v) {
  char raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  bytes.append(raw, sizeof(T));
}

// Copies through a buffer with memcpy because the bytes of the stream have no alignment for T.
template <class T>
T Get_Raw(Byte_Source& source) {
  char raw[sizeof(T)];
  source.Read_Exact(raw, sizeof(T));
  T v;
  std::memcpy(&v, raw, sizeof(T));
  return v;
}

// Returns exactly count bytes or lets End_Error out. A source that knows its remaining size is
// checked before anything is allocated; for the others the string grows chunk by chunk.
std::string Read_Pieces(Byte_Source& source, std::size_t count) {
  std::string out;
  if (source.Remaining() != SIZE_MAX) {
    if (count > source.Remaining()) throw End_Error();
    out.resize(count);
    if (count > 0) source.Read_Exact(out.data(), count);
    return out;
  }
  // For a count of 150000 the pieces are 65536, 65536 and 18928 bytes, so a source that ends early
  // costs at most one chunk beyond what arrived.
  while (out.size() < count) {
    std::size_t piece = std::min(Chunk, count - out.size());
    std::size_t at = out.size();
    out.resize(at + piece);
    source.Read_Exact(out.data() + at, piece);
  }
  return out;
}

// Joins byte pairs, low byte first: 0x41 0x04 becomes 0x0441. The unsigned char casts keep bytes
// from 0x80 up from being sign-extended into the other half.
std::wstring Wide_Of(const std::string& raw) {
  std::wstring out;
  out.reserve(raw.size() / 2);
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    auto lo = static_cast<unsigned char>(raw[i]);
    auto hi = static_cast<unsigned char>(raw[i + 1]);
    out.push_back(static_cast<wchar_t>(lo | (hi << 8)));
  }
  return out;
}

// Computes the upper bound in 64 bits so that the sum can be compared with the 32-bit limit before
// narrowing. With first = 1, five characters give 5 and an empty string gives 0.
std::int32_t Last_Of(std::int32_t first, std::size_t length) {
  std::int64_t last = static_cast<std::int64_t>(first) + static_cast<std::int64_t>(length) - 1;
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
      last > std::numeric_limits<std::int32_t>::max())
    throw Constraint_Error();
  return static_cast<std::int32_t>(last);
}

}  // namespace

void Binary_Writer::Put_U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
void Binary_Writer::Put_Bool(bool v) { Put_U8(v ? 1 : 0); }
void Binary_Writer::Put_I16(std::int16_t v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_U16(std::uint16_t v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_I32(std::int32_t v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_U32(std::uint32_t v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_I64(std::int64_t v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_U64(std::uint64_t v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_Float(float v) { Put_Raw(bytes_, v); }
void Binary_Writer::Put_Double(double v) { Put_Raw(bytes_, v); }

void Binary_Writer::Put_Long_Double(long double v) {
  // The padding bytes are whatever the stack held; write them as zeros so images compare.
  char raw[sizeof(long double)] = {};
  std::memcpy(raw, &v, Extended_Significant);
  bytes_.append(raw, sizeof raw);
}

void Binary_Writer::Put_Char(char c) { bytes_.push_back(c); }

void Binary_Writer::Put_Wide_Char(wchar_t c) {
  // wchar_t may be signed, hence the test below zero. A character above 0xFFFF is refused, not
  // split into a surrogate pair.
  if (c < 0 || c > 0xFFFF) throw Constraint_Error();
  Put_U16(static_cast<std::uint16_t>(c));
}

void Binary_Writer::Put_String(std::string_view s, std::int32_t first) {
  std::int32_t last = Last_Of(first, s.size());  // before anything is written
  Put_I32(first);
  Put_I32(last);
  bytes_.append(s);
}

void Binary_Writer::Put_Wide_String(std::wstring_view s, std::int32_t first) {
  // Every check before anything is written, so a refused value leaves no partial image.
  for (wchar_t c : s)
    if (c < 0 || c > 0xFFFF) throw Constraint_Error();
  std::int32_t last = Last_Of(first, s.size());
  Put_I32(first);
  Put_I32(last);
  for (wchar_t c : s) Put_Wide_Char(c);
}

// With width 4, "ab" is written as "ab" and two blanks, and "abcdef" as "abcd"; the reader gets
// the padding back as part of the text.
void Binary_Writer::Put_Fixed_Text(std::string_view s, std::size_t width) {
  std::size_t kept = std::min(width, s.size());
  bytes_.append(s.substr(0, kept));
  bytes_.append(width - kept, ' ');
}

void Binary_Writer::Put_Fixed_Wide_Text(std::wstring_view s, std::size_t width) {
  std::size_t kept = std::min(width, s.size());
  // Only the characters that are kept are checked, and all of them before the first is written, so
  // a refusal leaves the image unchanged.
  for (std::size_t i = 0; i < kept; ++i)
    if (s[i] < 0 || s[i] > 0xFFFF) throw Constraint_Error();
  for (std::size_t i = 0; i < kept; ++i) Put_Wide_Char(s[i]);
  for (std::size_t i = kept; i < width; ++i) Put_Wide_Char(L' ');
}

void Binary_Writer::Put_Bytes(std::string_view raw) { bytes_.append(raw); }

void Memory_Source::Read_Exact(char* out, std::size_t count) {
  // pos_ never passes the size, so this subtraction cannot wrap, whereas pos_ + count could. A
  // refused read leaves the position where it was.
  if (count > bytes_.size() - pos_) throw End_Error();
  std::memcpy(out, bytes_.data() + pos_, count);
  pos_ += count;
}

std::uint8_t Binary_Reader::Get_U8() { return Get_Raw<std::uint8_t>(source_); }

bool Binary_Reader::Get_Bool() {
  std::uint8_t b = Get_U8();
  if (b > 1) throw Constraint_Error();
  return b == 1;
}

std::int16_t Binary_Reader::Get_I16() { return Get_Raw<std::int16_t>(source_); }
std::uint16_t Binary_Reader::Get_U16() { return Get_Raw<std::uint16_t>(source_); }
std::int32_t Binary_Reader::Get_I32() { return Get_Raw<std::int32_t>(source_); }
std::uint32_t Binary_Reader::Get_U32() { return Get_Raw<std::uint32_t>(source_); }
std::int64_t Binary_Reader::Get_I64() { return Get_Raw<std::int64_t>(source_); }
std::uint64_t Binary_Reader::Get_U64() { return Get_Raw<std::uint64_t>(source_); }
float Binary_Reader::Get_Float() { return Get_Raw<float>(source_); }
double Binary_Reader::Get_Double() { return Get_Raw<double>(source_); }

long double Binary_Reader::Get_Long_Double() {
  char raw[sizeof(long double)];
  // All 16 bytes are consumed although only 10 are used; otherwise the next value would start
  // inside the padding.
  source_.Read_Exact(raw, sizeof raw);
  long double v = 0;
  std::memcpy(&v, raw, Extended_Significant);
  return v;
}

char Binary_Reader::Get_Char() { return static_cast<char>(Get_U8()); }
wchar_t Binary_Reader::Get_Wide_Char() { return static_cast<wchar_t>(Get_U16()); }

std::size_t Binary_Reader::Checked_Length(std::int32_t first, std::int32_t last,
                                          std::size_t unit) {
  // The 64-bit arithmetic keeps extreme bounds from overflowing. Bounds 1 and 5 give 5, 1 and 0
  // give an empty string, and 1 and -1 give -1, which is refused.
  std::int64_t length = static_cast<std::int64_t>(last) - first + 1;
  if (length < 0) throw Constraint_Error();
  auto bytes = static_cast<std::size_t>(length) * unit;
  std::size_t remaining = source_.Remaining();
  // The limit counts bytes, not characters: with the default maximum of 1048576, a wide string
  // from a source of unknown size may have at most 524288 characters.
  if (remaining != SIZE_MAX ? bytes > remaining : bytes > max_length_) throw Constraint_Error();
  return static_cast<std::size_t>(length);
}

std::string Binary_Reader::Get_String() {
  // The bounds are read in separate statements because C++ leaves the evaluation order of function
  // arguments open, and First comes before Last in the image.
  std::int32_t first = Get_I32();
  std::int32_t last = Get_I32();
  return Read_Pieces(source_, Checked_Length(first, last, 1));
}

std::wstring Binary_Reader::Get_Wide_String() {
  std::int32_t first = Get_I32();
  std::int32_t last = Get_I32();
  return Wide_Of(Read_Pieces(source_, Checked_Length(first, last, 2) * 2));
}

std::string Binary_Reader::Get_Fixed_Text(std::size_t width) { return Read_Pieces(source_, width); }

std::wstring Binary_Reader::Get_Fixed_Wide_Text(std::size_t width) {
  // Keeps width * 2 from wrapping round to a small byte count.
  if (width > SIZE_MAX / 2) throw Constraint_Error();
  return Wide_Of(Read_Pieces(source_, width * 2));
}

std::string Binary_Reader::Get_Bytes(std::size_t count) { return Read_Pieces(source_, count); }

}  // namespace platform
