#include "model/qod/qod-editting.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

namespace fs = std::filesystem;
using Qod::Editting::Item_Table;

class Editting : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qod-editting-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "main-0.25.0a" / "src" / "lib");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Set_Count(std::int32_t n) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    platform::Save_File(dir_ / "qod.shared.id_count", bytes);
  }
  std::string Count_Bytes() { return platform::Read_File(dir_ / "qod.shared.id_count"); }
  fs::path Root() { return dir_ / "main-0.25.0a"; }
  fs::path Source() { return Root() / "src/lib/qod.ads"; }

  // A source laid out as the rewrite expects: the enumeration on line 5, the price of the
  // product in slot s on line s + 26.
  std::string Fixture(int lines = 45) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
      if (i == 5) {
        text += "type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, "
                "Null_Item, Objectif, Motivations, Objet, arguments);\n";
      } else if (i == 31) {
        text += "NIMBRUNNER=>  389.77,\n";
      } else if (i == 32) {
        text += "NIMBTRADE=>  78.69,\n";
      } else if (i == 33) {
        text += "NIMBHOST=>  109.14,\n";
      } else {
        text += "-- line " + std::to_string(i) + " \xC3\xA9t\xC3\xA9\n";  // UTF-8 kept as is
      }
    }
    return text;
  }

  fs::path dir_;
};

TEST_F(Editting, TableAndEnumerationLineFromAFreshStart) {
  Item_Table table(dir_);
  table.Init_Item_Table();
  EXPECT_EQ(table.Id_Range_Line(),
            L"type Id_Range is (Name, Email, Address, Phone, Nimbrunner, Null_Item, Objectif, "
            L"Motivations, Objet, arguments);");
  EXPECT_EQ(table.Item_Name(5), "NIMBRUNNER");
  EXPECT_EQ(table.Item_Name(4), "PHONE");
  EXPECT_THROW(table.Item_Name(10), platform::Constraint_Error);
  EXPECT_THROW(table.Item_Name(3), platform::Constraint_Error);
  // Removing with one product changes neither the table nor the (missing) file.
  table.Remove_Item(5);
  EXPECT_FALSE(fs::exists(dir_ / "qod.shared.id_count"));
  EXPECT_EQ(table.Item_Name(5), "NIMBRUNNER");
  Set_Count(1);
  table.Remove_Item(5);
  EXPECT_EQ(Count_Bytes(), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(table.Item_Name(6), "NIMBTRADE");
}

TEST_F(Editting, CountFileAndItemLimits) {
  Item_Table table(dir_);
  table.Init_Item_Table();
  table.Add_Item("SHOP");  // no file: the count was 1
  EXPECT_EQ(Count_Bytes(), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(table.Item_Name(6), "SHOP");
  Set_Count(5);
  EXPECT_THROW(table.Add_Item("SIXTH"), platform::Constraint_Error);
  EXPECT_EQ(Count_Bytes(), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(table.Item_Name(9), "OBJECTIF");
  Set_Count(0);
  EXPECT_THROW(table.Read_Id_Count(), platform::Constraint_Error);
  Set_Count(6);
  EXPECT_THROW(table.Id_Range_Line(), platform::Constraint_Error);
}

TEST_F(Editting, PriceLineKeepsTheImageBlank) {
  const auto price = Qod::PRICE_TYPE::From_Count(177 * 128 + 96);  // 177.75
  const std::wstring line = Qod::Editting::Price_Line("SHOP", price);
  EXPECT_EQ(line, L"SHOP=>  177.75,");
}

TEST_F(Editting, AddThenRemoveGivesTheSourceBack) {
  const std::string original = Fixture();
  platform::Save_File(Source(), original);
  Set_Count(3);
  Item_Table table(dir_);
  table.Init_Item_Table();
  table.Add_Item("SHOP");
  table.Edit_Spec_Add_Item(Root(), "SHOP", Qod::PRICE_TYPE::From_Count(128));
  auto lines = platform::Read_Wide_Lines(Source());
  ASSERT_EQ(lines.size(), 46u);
  EXPECT_EQ(lines[4],
            L"type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, "
            L"SHOP, Null_Item, Objectif, Motivations, Objet, arguments);");
  EXPECT_EQ(lines[33], L"SHOP=>  1.00,");  // line 34 = slot 8 + 26
  EXPECT_EQ(lines[34], L"-- line 34 \u00e9t\u00e9");
  table.Remove_Item(8);
  table.Edit_Spec_Remove_Item(Root(), 8);
  EXPECT_EQ(platform::Read_File(Source()), original);
  EXPECT_EQ(Count_Bytes(), std::string("\x03\0\0\0", 4));
}

// A planned add writes nothing and keeps the table; once its files are written by the caller
// and the table follows, the state is the one Add_Item and Edit_Spec_Add_Item leave.
TEST_F(Editting, APlannedAddChangesNothingUntilTaken) {
  const std::string original = Fixture();
  platform::Save_File(Source(), original);
  Set_Count(3);
  Item_Table planned(dir_);
  planned.Init_Item_Table();
  const auto price = Qod::PRICE_TYPE::From_Count(128);
  const Qod::Editting::Added_Item added = planned.Plan_Add_Item(Root(), "SHOP", price);
  EXPECT_EQ(platform::Read_File(Source()), original);
  EXPECT_EQ(Count_Bytes(), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(planned.Id_Count(), 3);
  EXPECT_EQ(planned.Item_Name(8), "NULL_ITEM");

  Item_Table direct(dir_);
  direct.Init_Item_Table();
  direct.Add_Item("SHOP");
  direct.Edit_Spec_Add_Item(Root(), "SHOP", price);
  EXPECT_EQ(added.Count_Image, Count_Bytes());
  EXPECT_EQ(added.Source_Text, platform::Read_File(Source()));

  planned.Take_Added_Item(added);
  EXPECT_EQ(planned.Id_Count(), 4);
  EXPECT_EQ(planned.Item_Name(8), "SHOP");
  EXPECT_EQ(planned.Id_Range_Line(), direct.Id_Range_Line());

  // No room, no source: refused before anything is made.
  Set_Count(5);
  EXPECT_THROW(planned.Plan_Add_Item(Root(), "MORE", price), platform::Constraint_Error);
  Set_Count(3);
  fs::remove(Source());
  EXPECT_THROW(planned.Plan_Add_Item(Root(), "MORE", price), platform::Io_Error);
  EXPECT_EQ(Count_Bytes(), std::string("\x03\0\0\0", 4));
}

TEST_F(Editting, RemovingTheFirstProductKeepsTheOthers) {
  platform::Save_File(Source(), Fixture());
  Set_Count(3);
  Item_Table table(dir_);
  table.Init_Item_Table();
  table.Remove_Item(5);
  EXPECT_EQ(table.Item_Name(5), "NIMBTRADE");
  EXPECT_EQ(table.Item_Name(6), "NIMBHOST");
  table.Edit_Spec_Remove_Item(Root(), 5);
  auto lines = platform::Read_Wide_Lines(Source());
  ASSERT_EQ(lines.size(), 44u);
  EXPECT_EQ(lines[4],
            L"type Id_Range is (Name, Email, Address, Phone, Nimbtrade, NIMBHOST, Null_Item, "
            L"Objectif, Motivations, Objet, arguments);");
  EXPECT_EQ(lines[30], L"NIMBTRADE=>  78.69,");
  EXPECT_EQ(lines[31], L"NIMBHOST=>  109.14,");
}

TEST_F(Editting, RefusedRewritesLeaveTheSourceWhole) {
  Set_Count(3);
  Item_Table table(dir_);
  table.Init_Item_Table();
  // Too long for the buffer.
  const std::string longer = Fixture(116);
  platform::Save_File(Source(), longer);
  table.Add_Item("SHOP");
  EXPECT_THROW(table.Edit_Spec_Add_Item(Root(), "SHOP", Qod::PRICE_TYPE::From_Count(128)),
               Qod::Editting::Source_Error);
  EXPECT_EQ(platform::Read_File(Source()), longer);
  // A write that fails part way.
  const std::string original = Fixture();
  platform::Save_File(Source(), original);
  for (std::size_t budget : {0u, 10u, 300u}) {
    platform::Failing_File_System failing(budget);
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(table.Edit_Spec_Add_Item(Root(), "SHOP", Qod::PRICE_TYPE::From_Count(128)),
                 platform::Io_Error);
  }
  EXPECT_EQ(platform::Read_File(Source()), original);
  // No source at all.
  fs::remove(Source());
  EXPECT_THROW(table.Edit_Spec_Remove_Item(Root(), 8), platform::Error);
  EXPECT_FALSE(fs::exists(Source()));
}

}  // namespace
