#include "model/q-tree_format.hpp"

#include <gtest/gtest.h>

#include "model/model_test_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Q::Tree_Format;
using Q::Attribute_Tables::Attribute_Table;
using Q::Attributes::Kind_Enum;

Wide_Input Input(std::vector<std::wstring> lines) { return Wide_Input(std::move(lines)); }

// Reads the attribute lines and writes them again.
std::vector<std::string> Rewritten(std::vector<std::wstring> lines, Attribute_Table& table) {
  auto in = Input(std::move(lines));
  Get_Attribute_Lines(in, table);
  Wide_Output out;
  Put_Attribute_Lines(out, table);
  return model_test::Split_Lines(out.Content());
}

TEST(Attribute_Lines, ValuesComeBackInTheImagesOfTheirTypes) {
  struct Case {
    std::wstring line;
    std::string written;
    Kind_Enum kind;
  };
  const Case cases[] = {
      {L"flag=true", "flag=TRUE", Kind_Enum::BOO},
      {L"n=7", "n= 7", Kind_Enum::INT},
      {L"f=1.5", "f= 1.50000E+00", Kind_Enum::FLT},
      {L"when=2024-05-02 08:30:00", "when=2024-05-02 08:30:00", Kind_Enum::DATE},
      {L"when=2024-05-02 08:30:00.25", "when=2024-05-02 08:30:00", Kind_Enum::DATE},
      {L"text=hello world", "text=hello world", Kind_Enum::STR},
      {L"eq=a=b", "eq=a=b", Kind_Enum::STR},          // everything after the first "="
      {L"dropped name=v  ", "name=v", Kind_Enum::STR},  // the word left of "=", trailing blanks
      {L"x = y", "= y", Kind_Enum::STR},              // a blank before "=": empty name
      {L"w=\u4E2Dz", "w= z", Kind_Enum::STR},          // above 255: a blank
  };
  for (const auto& c : cases) {
    Attribute_Table table;
    auto lines = Rewritten({L" 1", c.line}, table);
    ASSERT_EQ(lines.size(), 2u) << platform::To_UTF8(c.line);
    EXPECT_EQ(lines[0], " 1");
    EXPECT_EQ(lines[1], c.written) << platform::To_UTF8(c.line);
    EXPECT_EQ(table.Slot(1).Kind, c.kind) << platform::To_UTF8(c.line);
  }
}

TEST(Attribute_Lines, TenAreReadAndAnEleventhFails) {
  std::vector<std::wstring> lines = {L" 10"};
  for (int i = 1; i <= 10; ++i) lines.push_back(L"a" + std::to_wstring(i) + L"=" + std::to_wstring(i));
  Attribute_Table table;
  auto in = Input(lines);
  Get_Attribute_Lines(in, table);
  EXPECT_EQ(table.Attribute_Count, 10);
  EXPECT_EQ(*table.Slot(10).Name, "a10");
  EXPECT_EQ(table.Slot(10).Integer_Value, 10);
  EXPECT_TRUE(in.End_Of_File());

  lines[0] = L" 11";
  lines.push_back(L"a11=11");
  lines.push_back(L"next");
  Attribute_Table full;
  auto in11 = Input(lines);
  EXPECT_THROW(Get_Attribute_Lines(in11, full), platform::Constraint_Error);
  EXPECT_EQ(full.Attribute_Count, 10);  // the table never holds more than its capacity
  EXPECT_EQ(in11.Get_Line(), L"next");  // the eleventh line was read before failing
}

TEST(Attribute_Lines, MalformedOrCutShort) {
  Attribute_Table table;
  auto no_equal = Input({L" 2", L"a=1", L"no separator"});
  EXPECT_THROW(Get_Attribute_Lines(no_equal, table), platform::Constraint_Error);

  auto negative = Input({L"-1"});
  EXPECT_THROW(Get_Attribute_Lines(negative, table), platform::Constraint_Error);

  // A file that ends after two of five announced lines: the count covers what was read, so
  // the table stays printable and writable.
  Attribute_Table cut;
  auto short_file = Input({L" 5", L"a=1", L"b=2"});
  EXPECT_THROW(Get_Attribute_Lines(short_file, cut), platform::End_Error);
  EXPECT_EQ(cut.Attribute_Count, 2);
  Wide_Output out;
  Put_Attribute_Lines(out, cut);
  EXPECT_EQ(out.Content(), " 2\na= 1\nb= 2\n");
}

TEST(Shared_Lines, NumbersAndDatesAreNarrowedAndChecked) {
  auto numbers = Input({L"  7  ", L"0", L"x", L"2147483648", L" 3\u4E2D"});
  EXPECT_EQ(Get_Integer_Line(numbers, 1), 7);
  EXPECT_THROW(Get_Integer_Line(numbers, 1), platform::Constraint_Error);  // below minimum
  EXPECT_THROW(Get_Integer_Line(numbers, 0), platform::Constraint_Error);
  EXPECT_THROW(Get_Integer_Line(numbers, 0), platform::Constraint_Error);  // past 32 bits
  EXPECT_EQ(Get_Integer_Line(numbers, 0), 3);  // the wide character became a blank
  EXPECT_THROW(Get_Integer_Line(numbers, 0), platform::End_Error);

  const std::wstring bad_dates[] = {L"2023-02-29 00:00:00", L"2024-05-02 24:00:00",
                                    L" 2024-05-02 08:30:00", L"2024-05-02 08:30",
                                    L"2024-05-02 08:30:00.5", L"2024/05/02 08:30:00"};
  for (const auto& text : bad_dates) {
    auto in = Input({text});
    EXPECT_THROW(Get_Date_Line(in), platform::Constraint_Error) << platform::To_UTF8(text);
  }
  auto good = Input({L"2024-02-29 23:59:59"});
  EXPECT_EQ(platform::UTC_Image(Get_Date_Line(good)), "2024-02-29 23:59:59");
}

// A line is read as plain ASCII or decoded: lines of either kind in any order, a last line
// without its line end, and a line that is no UTF-8 (consumed, the next one read).
TEST(Wide_Input, AsciiAndEncodedLinesInAnyOrder) {
  model_test::Scratch_Folder folder;
  const auto path = folder / "lines.txt";
  platform::Save_File(path, "plain\n\xC3\xA9t\xC3\xA9\n 12\n\xE4\xB8\xAD 7\nbad \xC3\n\nlast");
  auto in = Wide_Input::Open(path);
  EXPECT_EQ(in.Get_Line(), L"plain");
  EXPECT_EQ(in.Get_Line(), L"\u00E9t\u00E9");
  EXPECT_EQ(Get_Integer_Line(in, 0), 12);
  EXPECT_EQ(in.Get_Narrow_Line(), "  7");  // above 255: a blank
  EXPECT_THROW(in.Get_Narrow_Line(), platform::Encoding_Error);
  EXPECT_EQ(in.Line(), 5u);
  EXPECT_EQ(in.Get_Line(), L"");
  EXPECT_FALSE(in.End_Of_File());
  EXPECT_EQ(in.Get_Line(), L"last");
  EXPECT_TRUE(in.End_Of_File());
  EXPECT_THROW(in.Get_Line(), platform::End_Error);
}

}  // namespace
