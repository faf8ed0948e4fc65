/*
 * Reads and writes the labelless text lines shared by the tree files. An input keeps the whole
 * file in memory as bytes, and Next_Raw_Line cuts off one line at a time for both the wide and the
 * narrow reader, so they share one position and one line count. The field readers build on these
 * and turn a malformed number, date or attribute into a Constraint_Error, to which a caller can
 * add Where. Writers go the other way, through Put_Line into one UTF-8 buffer. Readers must ask
 * for the fields in the order they were written.
 */
#include "model/q-tree_format.hpp"

#include <limits>

#include "lib/q/q-attributes.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Tree_Format {

Wide_Input::Wide_Input(const std::vector<std::wstring>& Lines)
    : content_(platform::Wide_Lines_Text(Lines)) {}

Wide_Input Wide_Input::Open(const std::filesystem::path& Path) {
  return Wide_Input(platform::Read_File(Path), Path.filename().string());
}

std::string_view Wide_Input::Next_Raw_Line(bool& Ascii) {
  if (End_Of_File()) throw platform::End_Error(PLATFORM_UNIT_LINE());
  // One pass finds the line end and tells whether the line needs decoding: the lines are
  // short, so a call to memchr and a second scan cost more than the bytes themselves.
  const char* const begin = content_.data() + next_;
  const char* const limit = content_.data() + content_.size();
  const char* p = begin;
  // The bytes are ORed together, so a single one of 0x80 or above leaves the top bit set and sends
  // the line through decoding.
  unsigned char high = 0;
  while (p != limit && *p != '\n') high |= static_cast<unsigned char>(*p++);
  Ascii = high < 0x80;
  const auto length = static_cast<std::size_t>(p - begin);
  // A last line without a line end moves next_ just to the size, not past it: "a\nb" gives "a"
  // with next_ at 2, then "b" with next_ at 3, the end of the file.
  next_ += p == limit ? length : length + 1;
  ++line_;
  return std::string_view(begin, length);
}

std::wstring Wide_Input::Get_Line() {
  bool ascii;
  const std::string_view line = Next_Raw_Line(ascii);
  // Plain ASCII widens byte by byte, straight into the result.
  if (ascii) return std::wstring(line.begin(), line.end());
  return platform::From_UTF8(line);
}

std::string_view Wide_Input::Get_Narrow_Line() {
  bool ascii;
  const std::string_view line = Next_Raw_Line(ascii);
  if (ascii) return line;  // the file's own bytes: no copy
  narrow_ = platform::To_Latin1(platform::From_UTF8(line));
  return narrow_;
}

std::string Wide_Input::Where() const {
  return (name_.empty() ? "line " : name_ + ":") + std::to_string(line_) + ": ";
}

void Wide_Output::Put_Line(std::wstring_view Line) {
  content_ += platform::To_UTF8(Line);
  content_.push_back('\n');
}

std::string Narrow(std::wstring_view Line) { return platform::To_Latin1(Line); }

void Put_Text_Line(Wide_Output& File, const std::optional<std::wstring>& Text) {
  File.Put_Line(Text ? std::wstring_view(*Text) : std::wstring_view());
}
void Put_Text_Line(Wide_Output& File, const Q::Optional_Text& Text) {
  File.Put_Line(Text ? std::wstring_view(*Text) : std::wstring_view());
}

void Put_Integer_Line(Wide_Output& File, std::int64_t Value) {
  File.Put_Line(platform::From_Latin1(platform::Image(Value)));
}

void Put_Date_Line(Wide_Output& File, platform::Time Date) {
  File.Put_Line(platform::From_Latin1(platform::UTC_Image(Date)));
}

void Put_Attribute_Lines(Wide_Output& File, const Q::Attribute_Tables::Attribute_Table& Table) {
  Put_Integer_Line(File, Table.Attribute_Count);
  for (std::int32_t i = 1; i <= Table.Attribute_Count; ++i) {
    const auto& slot = Table.Slot(i);
    // The "=" is written even for a slot without name or image, so the number of lines agrees with
    // the count line before them.
    std::string line = (slot.Name ? *slot.Name : std::string()) + "=" +
                       (slot.Image ? *slot.Image : std::string());
    File.Put_Line(platform::From_Latin1(line));
  }
}

std::wstring Get_Text_Line(Wide_Input& File) { return File.Get_Line(); }

std::int32_t Get_Integer_Line(Wide_Input& File, std::int32_t Minimum) {
  std::int64_t value;
  try {
    value = platform::Integer_Value(File.Get_Narrow_Line());
  } catch (const platform::Constraint_Error&) {
    throw platform::Constraint_Error("not an integer");
  }
  // The value is still 64 bits wide here, so 3000000000 is seen whole and refused instead of being
  // changed by the cast below.
  if (value < Minimum || value > std::numeric_limits<std::int32_t>::max())
    throw platform::Constraint_Error("integer out of range");
  return static_cast<std::int32_t>(value);
}

platform::Time Get_Date_Line(Wide_Input& File) {
  try {
    return platform::UTC_Time_Value(File.Get_Narrow_Line(), /*with_hundredths=*/true);
  } catch (const platform::Constraint_Error&) {
    throw platform::Constraint_Error("not a date (YYYY-MM-DD HH:MM:SS)");
  }
}

void Get_Attribute_Lines(Wide_Input& File, Q::Attribute_Tables::Attribute_Table& Table) {
  std::int32_t count = Get_Integer_Line(File, 0);
  // Slots filled earlier are not cleared; the count alone tells which ones are in use.
  Table.Attribute_Count = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    Q::Attributes::Text name, value;
    Q::Attributes::Parse(File.Get_Narrow_Line(), name, value);
    if (!name || !value) throw platform::Constraint_Error("attribute line without \"=\"");
    if (i > Table.Attribute_Max) throw platform::Constraint_Error("more than 10 attributes");
    Table.Slot(i) = Q::Attributes::Make(*name, *value);
    Table.Attribute_Count = i;
  }
}

}  // namespace Q::Tree_Format
