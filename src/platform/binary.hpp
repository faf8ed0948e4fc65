// Binary images: little-endian scalars, strings preceded by their two 32-bit bounds, fixed
// text fields without bounds, 16-bit wide characters, no padding. One writer/reader pair that
// sockets, persistent values and record files all use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Binary_Writer {
 public:
  void Put_U8(std::uint8_t v);
  void Put_Bool(bool v);  // one byte, 0 or 1
  void Put_I16(std::int16_t v);
  void Put_U16(std::uint16_t v);
  void Put_I32(std::int32_t v);
  void Put_U32(std::uint32_t v);
  void Put_I64(std::int64_t v);
  void Put_U64(std::uint64_t v);
  void Put_Float(float v);               // 4 bytes IEEE
  void Put_Double(double v);             // 8 bytes IEEE
  void Put_Long_Double(long double v);   // the 16 bytes of the x87 extended value in memory
  void Put_Char(char c);                 // one byte
  void Put_Wide_Char(wchar_t c);         // two bytes; Constraint_Error above 16#FFFF#
  // A string with its bounds: First (32-bit) then Last (32-bit), then the characters; an empty
  // string has Last = First - 1. Constraint_Error, with nothing written, when Last would not
  // fit in 32 bits or (wide) a character is above 16#FFFF#.
  void Put_String(std::string_view s, std::int32_t first = 1);
  void Put_Wide_String(std::wstring_view s, std::int32_t first = 1);
  // A fixed field: exactly `width` characters, blank-padded or cut, no bounds.
  void Put_Fixed_Text(std::string_view s, std::size_t width);
  void Put_Fixed_Wide_Text(std::wstring_view s, std::size_t width);
  void Put_Bytes(std::string_view raw);

  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Where a reader takes its bytes from. Read_Exact fills all of `out` or raises End_Error.
class Byte_Source {
 public:
  virtual ~Byte_Source() = default;
  virtual void Read_Exact(char* out, std::size_t count) = 0;
  // How many bytes are still known to be there, or SIZE_MAX when the source cannot tell.
  virtual std::size_t Remaining() const { return SIZE_MAX; }
};

// Bytes held in memory.
class Memory_Source : public Byte_Source {
 public:
  explicit Memory_Source(std::string_view bytes) : bytes_(bytes) {}
  void Read_Exact(char* out, std::size_t count) override;
  std::size_t Remaining() const override { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

class Binary_Reader {
 public:
  // `max_length` bounds every announced string length when the source cannot tell how much
  // is left, so that a bad announcement never allocates without bound.
  explicit Binary_Reader(Byte_Source& source, std::size_t max_length = 1 << 20)
      : source_(source), max_length_(max_length) {}

  std::uint8_t Get_U8();
  bool Get_Bool();  // Constraint_Error on a byte other than 0 or 1
  std::int16_t Get_I16();
  std::uint16_t Get_U16();
  std::int32_t Get_I32();
  std::uint32_t Get_U32();
  std::int64_t Get_I64();
  std::uint64_t Get_U64();
  float Get_Float();
  double Get_Double();
  long double Get_Long_Double();
  char Get_Char();
  wchar_t Get_Wide_Char();
  // Reads the two bounds, checks the length they announce (Constraint_Error when negative
  // beyond an empty range or larger than what may be there), then the characters.
  std::string Get_String();
  std::wstring Get_Wide_String();
  std::string Get_Fixed_Text(std::size_t width);
  std::wstring Get_Fixed_Wide_Text(std::size_t width);
  std::string Get_Bytes(std::size_t count);

 private:
  std::size_t Checked_Length(std::int32_t first, std::int32_t last, std::size_t unit);
  Byte_Source& source_;
  std::size_t max_length_;
};

}  // namespace platform
