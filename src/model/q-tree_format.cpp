#include "model/q-tree_format.hpp"

#include <limits>

#include "lib/q/q-attributes.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/wide.hpp"

namespace Q::Tree_Format {

Wide_Input Wide_Input::Open(const std::filesystem::path& Path) {
  return Wide_Input(platform::Read_Wide_Lines(Path));
}

std::wstring Wide_Input::Get_Line() {
  if (End_Of_File()) throw platform::End_Error(PLATFORM_UNIT_LINE());
  return lines_[next_++];
}

void Wide_Output::Put_Line(std::wstring_view Line) {
  content_ += platform::To_UTF8(Line);
  content_.push_back('\n');
}

std::string Narrow(std::wstring_view Line) { return platform::To_Latin1(Line); }

void Put_Text_Line(Wide_Output& File, const std::optional<std::wstring>& Text) {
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
    std::string line = (slot.Name ? *slot.Name : std::string()) + "=" +
                       (slot.Image ? *slot.Image : std::string());
    File.Put_Line(platform::From_Latin1(line));
  }
}

std::wstring Get_Text_Line(Wide_Input& File) { return File.Get_Line(); }

std::int32_t Get_Integer_Line(Wide_Input& File, std::int32_t Minimum) {
  std::int64_t value = platform::Integer_Value(Narrow(File.Get_Line()));
  if (value < Minimum || value > std::numeric_limits<std::int32_t>::max())
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  return static_cast<std::int32_t>(value);
}

platform::Time Get_Date_Line(Wide_Input& File) {
  return platform::UTC_Time_Value(Narrow(File.Get_Line()), /*with_hundredths=*/true);
}

void Get_Attribute_Lines(Wide_Input& File, Q::Attribute_Tables::Attribute_Table& Table) {
  std::int32_t count = Get_Integer_Line(File, 0);
  Table.Attribute_Count = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    Q::Attributes::Text name, value;
    Q::Attributes::Parse(Narrow(File.Get_Line()), name, value);
    if (!name || !value) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    if (i > Table.Attribute_Max) throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
    Table.Slot(i) = Q::Attributes::Make(*name, *value);
    Table.Attribute_Count = i;
  }
}

}  // namespace Q::Tree_Format
