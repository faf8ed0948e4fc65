#include "model/qod/qod-editting.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/qod/qod_source_fixture.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace {

namespace fs = std::filesystem;
using Qod::Editting::Item_Table;
using qod_test::With_Line;

std::string Count_Image(std::int32_t n) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return bytes;
}

class Editting : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qod-editting-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "main-0.25.0a" / "src" / "lib");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Set_Count(std::int32_t n) { platform::Save_File(dir_ / "qod.shared.id_count", Count_Image(n)); }
  std::string Count_Bytes() { return platform::Read_File(dir_ / "qod.shared.id_count"); }
  fs::path Root() { return dir_ / "main-0.25.0a"; }
  fs::path Source() { return Root() / "src/lib/qod.ads"; }
  void Set_Source(const std::string& text) { platform::Save_File(Source(), text); }
  std::vector<std::wstring> Lines() { return platform::Read_Wide_Lines(Source()); }
  // What the caller's commit does with a plan: both files, then the table follows.
  template <class Plan>
  void Write(const Plan& plan) {
    platform::Save_File(dir_ / "qod.shared.id_count", plan.Count_Image);
    platform::Save_File(Source(), plan.Source_Text);
  }

  fs::path dir_;
};

TEST_F(Editting, TheTableIsReadFromLineFiveAndThePriceLines) {
  Set_Source(qod_test::Source());
  Set_Count(3);
  Item_Table table(dir_);
  table.Init_Item_Table(Root());
  EXPECT_EQ(table.Id_Count(), 3);
  const char* names[] = {"PHONE", "NIMBRUNNER", "NIMBTRADE", "NIMBHOST", "NULL_ITEM", "OBJECTIF"};
  for (int slot = 4; slot <= 9; ++slot) EXPECT_EQ(table.Item_Name(slot), names[slot - 4]) << slot;
  EXPECT_THROW(table.Item_Name(10), platform::Constraint_Error);
  EXPECT_THROW(table.Item_Name(3), platform::Constraint_Error);
  EXPECT_EQ(table.Id_Range_Line(), Lines()[4]);

  // A published item keeps the spelling of its price line, also in slot 5, whose literal the
  // enumeration's head writes in mixed case.
  Set_Source(qod_test::Source({{"Myshop", "MyShop=>  2.00,"}, {"NIMBHOST", "NIMBHOST=>  3.00,"}}));
  Set_Count(2);
  table.Init_Item_Table(Root());
  EXPECT_EQ(table.Item_Name(5), "MyShop");
  EXPECT_EQ(table.Item_Name(6), "NIMBHOST");
  EXPECT_EQ(table.Item_Name(7), "NULL_ITEM");
  EXPECT_TRUE(table.Is_Item("myshop"));
  EXPECT_TRUE(table.Is_Item("Objet"));
  EXPECT_FALSE(table.Is_Item("NIMBTRADE"));

  // One product: the head followed directly by the tail.
  Set_Source(qod_test::Source({{"Nimbrunner", "NIMBRUNNER=>  1.00,"}}));
  Set_Count(1);
  table.Init_Item_Table(Root());
  EXPECT_EQ(table.Id_Range_Line(),
            L"type Id_Range is (Name, Email, Address, Phone, Nimbrunner, Null_Item, Objectif, "
            L"Motivations, Objet, arguments);");
}

// A count file of any size but 4 bytes, or out of 1 .. 5, is refused by name; the count, the
// table and the files stay as they were, and nothing can be planned on it.
TEST_F(Editting, TheItemCountIsReadExactly) {
  Set_Source(qod_test::Source());
  Set_Count(3);
  Item_Table table(dir_);
  table.Init_Item_Table(Root());
  const std::string source = platform::Read_File(Source());
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {Count_Image(3) + std::string(4, '\0'), "qod.shared.id_count: 8 bytes, 4 expected"},
      {Count_Image(3) + "x", "qod.shared.id_count: 5 bytes, 4 expected"},
      {std::string("\x03\0\0", 3), "qod.shared.id_count: 3 bytes, 4 expected"},
      {"", "qod.shared.id_count: 0 bytes, 4 expected"},
      {Count_Image(0), "qod.shared.id_count: 0 product items, 1 .. 5 expected"},
      {Count_Image(-3), "qod.shared.id_count: -3 product items, 1 .. 5 expected"},
      {Count_Image(6), "qod.shared.id_count: 6 product items, 1 .. 5 expected"},
  };
  for (const Case& c : cases) {
    platform::Save_File(dir_ / "qod.shared.id_count", c.bytes);
    try {
      table.Read_Id_Count();
      ADD_FAILURE() << c.message << ": read";
    } catch (const platform::Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_THROW(table.Init_Item_Table(Root()), platform::Error) << c.message;
    EXPECT_THROW(table.Plan_Add_Item(Root(), "Shop", Qod::PRICE_TYPE::From_Count(128)),
                 platform::Error)
        << c.message;
    EXPECT_THROW(table.Plan_Remove_Item(Root(), 6), platform::Error) << c.message;
    EXPECT_EQ(table.Id_Count(), 3) << c.message;
    EXPECT_EQ(table.Item_Name(7), "NIMBHOST") << c.message;
    EXPECT_EQ(platform::Read_File(dir_ / "qod.shared.id_count"), c.bytes) << c.message;
    EXPECT_EQ(platform::Read_File(Source()), source) << c.message;
  }
  // No file: the count in memory stays.
  fs::remove(dir_ / "qod.shared.id_count");
  table.Read_Id_Count();
  EXPECT_EQ(table.Id_Count(), 3);
}

// A source that does not read as the order model is refused with its file and line, the
// table as it was, and nothing can be planned on it.
TEST_F(Editting, ADamagedSourceIsRefusedByFileAndLine) {
  const std::string good = qod_test::Source();
  const std::string enumeration = "type Id_Range is (Name, Email, Address, Phone, ";
  struct Case {
    std::string source;
    const char* message;  // after "main-0.25.0a/src/lib/qod.ads:"
  } cases[] = {
      {With_Line(good, 5, "-- no enumeration"),
       "5: not the item enumeration \"type Id_Range is (...);\""},
      {With_Line(good, 5, enumeration + "Nimbrunner, NIMBTRADE, NIMBHOST, Null_Item, Objectif, "
                          "Motivations, Objet, arguments)"),
       "5: not the item enumeration \"type Id_Range is (...);\""},
      {With_Line(good, 5, enumeration + "Nimbrunner, NIMBTRADE, NIMBHOST, Null_Item, Objectif, "
                          "Motivations, Objet, arguments, );"),
       "5: not the item enumeration \"type Id_Range is (...);\""},
      // What a second publication wrote before: Null_Item twice, the first product gone.
      {With_Line(good, 5, enumeration + "Nimbrunner, NIMBTRADE, NIMBHOST, NULL_ITEM, Null_Item, "
                          "Objectif, Motivations, Objet, arguments);"),
       "5: Null_Item declared twice"},
      {With_Line(good, 5, enumeration + "Nimbrunner, NIMBTRADE, nimbtrade, Null_Item, Objectif, "
                          "Motivations, Objet, arguments);"),
       "5: nimbtrade declared twice"},
      {With_Line(good, 5, "type Id_Range is (Email, Name, Address, Phone, Nimbrunner, NIMBTRADE, "
                          "NIMBHOST, Null_Item, Objectif, Motivations, Objet, arguments);"),
       "5: the enumeration must begin with Name, Email, Address, Phone and end with Null_Item, "
       "Objectif, Motivations, Objet, Arguments"},
      {With_Line(good, 5, enumeration + "Nimbrunner, NIMBTRADE, Null_Item, Objectif, "
                          "Motivations, Objet, arguments);"),
       "5: 2 product items, qod.shared.id_count holds 3"},
      {"-- 1\n-- 2\n-- 3\n-- 4\n", "5: no such line, the item enumeration expected"},
      {With_Line(good, 32, "-- gone"), "32: the price line of NIMBTRADE expected"},
      {With_Line(good, 32, "NIMBHOST=>  78.70,"), "32: the price line of NIMBTRADE expected"},
      // A price line left behind by a deletion, and one twice.
      {With_Line(good, 38, "Shop=>  1.00,"),
       "38: the price line of Shop, which line 5 does not declare"},
      {With_Line(good, 38, "  nimbhost =>  1.00,"), "38: a second price line of nimbhost"},
      {With_Line(good, 38, "NULL_ITEM=> 0.00,"), "38: a second price line of NULL_ITEM"},
  };
  Set_Count(3);
  for (const Case& c : cases) {
    Set_Source(good);
    Item_Table table(dir_);
    table.Init_Item_Table(Root());
    Set_Source(c.source);
    const std::string message = std::string("main-0.25.0a/src/lib/qod.ads:") + c.message;
    try {
      table.Init_Item_Table(Root());
      ADD_FAILURE() << message << ": read";
    } catch (const Qod::Editting::Source_Error& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_THROW(table.Plan_Add_Item(Root(), "Shop", Qod::PRICE_TYPE::From_Count(128)),
                 Qod::Editting::Source_Error)
        << message;
    EXPECT_THROW(table.Plan_Remove_Item(Root(), 6), Qod::Editting::Source_Error) << message;
    EXPECT_EQ(table.Item_Name(6), "NIMBTRADE") << message;
    EXPECT_EQ(table.Id_Count(), 3) << message;
  }
  // No source at all, or one longer than the buffer.
  Item_Table table(dir_);
  fs::remove(Source());
  EXPECT_THROW(table.Init_Item_Table(Root()), platform::Io_Error);
  Set_Source(qod_test::Source(qod_test::Built_In(), 116));
  EXPECT_THROW(table.Init_Item_Table(Root()), Qod::Editting::Source_Error);
}

TEST_F(Editting, PriceLineKeepsTheImageBlank) {
  const auto price = Qod::PRICE_TYPE::From_Count(177 * 128 + 96);  // 177.75
  const std::wstring line = Qod::Editting::Price_Line("SHOP", price);
  EXPECT_EQ(line, L"SHOP=>  177.75,");
}

// Publishing twice and deleting, each written as the caller's commit writes it, through fresh
// tables as a restart makes them: every source in between reads again, names each item once,
// and prices each product once.
TEST_F(Editting, PublishingAndDeletingKeepTheSourceWellFormed) {
  const std::string original = qod_test::Source();
  Set_Source(original);
  Set_Count(3);
  const std::wstring head = L"type Id_Range is (Name, Email, Address, Phone, Nimbrunner, ";
  const std::wstring tail = L"Null_Item, Objectif, Motivations, Objet, arguments);";

  Item_Table first(dir_);
  first.Init_Item_Table(Root());
  const auto shop = first.Plan_Add_Item(Root(), "Shop", Qod::PRICE_TYPE::From_Count(128));
  EXPECT_EQ(platform::Read_File(Source()), original);  // a plan writes nothing
  EXPECT_EQ(first.Item_Name(8), "NULL_ITEM");          // nor changes the table
  Write(shop);
  first.Take_Added_Item(shop);
  EXPECT_EQ(first.Item_Name(8), "Shop");
  const std::string after_shop = platform::Read_File(Source());
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[1], L"--  \u00e9t\u00e9");
  EXPECT_EQ(lines[4], head + L"NIMBTRADE, NIMBHOST, Shop, " + tail);
  EXPECT_EQ(lines[33], L"Shop=>  1.00,");
  EXPECT_EQ(lines[34], L"NULL_ITEM=>  0.00);");
  EXPECT_EQ(Count_Bytes(), Count_Image(4));

  // After a restart the item is there by its name, and a second goes after it.
  Item_Table second(dir_);
  second.Init_Item_Table(Root());
  EXPECT_EQ(second.Item_Name(8), "Shop");
  EXPECT_EQ(second.Id_Range_Line(), first.Id_Range_Line());
  for (const char* taken : {"shop", "NIMBTRADE", "objet", "Name", "null_item"}) {
    EXPECT_THROW(second.Plan_Add_Item(Root(), taken, Qod::PRICE_TYPE::From_Count(128)),
                 platform::Constraint_Error)
        << taken;
  }
  const auto more = second.Plan_Add_Item(Root(), "More", Qod::PRICE_TYPE::From_Count(256));
  Write(more);
  second.Take_Added_Item(more);
  lines = Lines();
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[4], head + L"NIMBTRADE, NIMBHOST, Shop, More, " + tail);
  EXPECT_EQ(lines[33], L"Shop=>  1.00,");
  EXPECT_EQ(lines[34], L"More=>  2.00,");
  EXPECT_EQ(lines[35], L"NULL_ITEM=>  0.00);");
  EXPECT_EQ(Count_Bytes(), Count_Image(5));
  // No room for a sixth.
  EXPECT_THROW(second.Plan_Add_Item(Root(), "Sixth", Qod::PRICE_TYPE::From_Count(128)),
               platform::Constraint_Error);

  // Deleting the last gives the source of one publication back, byte for byte.
  Item_Table third(dir_);
  third.Init_Item_Table(Root());
  EXPECT_EQ(third.Item_Name(9), "More");
  EXPECT_THROW(third.Plan_Remove_Item(Root(), 4), platform::Constraint_Error);
  EXPECT_THROW(third.Plan_Remove_Item(Root(), 10), platform::Constraint_Error);
  auto removed = third.Plan_Remove_Item(Root(), 9);
  ASSERT_TRUE(removed);
  Write(*removed);
  third.Take_Removed_Item(*removed);
  EXPECT_EQ(platform::Read_File(Source()), after_shop);
  EXPECT_EQ(Count_Bytes(), Count_Image(4));
  EXPECT_EQ(third.Item_Name(8), "Shop");

  // Deleting one before it keeps the published item and its price.
  removed = third.Plan_Remove_Item(Root(), 6);
  ASSERT_TRUE(removed);
  Write(*removed);
  third.Take_Removed_Item(*removed);
  lines = Lines();
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[4], head + L"NIMBHOST, Shop, " + tail);
  EXPECT_EQ(lines[30], L"NIMBRUNNER=>  177.76,");
  EXPECT_EQ(lines[31], L"NIMBHOST=>  212.02,");
  EXPECT_EQ(lines[32], L"Shop=>  1.00,");
  EXPECT_EQ(lines[33], L"NULL_ITEM=>  0.00);");
  EXPECT_EQ(third.Item_Name(7), "Shop");

  // Deleting the first: the head names the next one.
  removed = third.Plan_Remove_Item(Root(), 5);
  ASSERT_TRUE(removed);
  Write(*removed);
  lines = Lines();
  EXPECT_EQ(lines[4], L"type Id_Range is (Name, Email, Address, Phone, Nimbhost, Shop, " + tail);
  EXPECT_EQ(lines[30], L"NIMBHOST=>  212.02,");
  EXPECT_EQ(lines[31], L"Shop=>  1.00,");
  Item_Table fourth(dir_);
  fourth.Init_Item_Table(Root());
  EXPECT_EQ(fourth.Item_Name(5), "NIMBHOST");
  EXPECT_EQ(fourth.Item_Name(6), "Shop");

  // With one product nothing is planned.
  Set_Source(qod_test::Source({{"Nimbrunner", "NIMBRUNNER=>  1.00,"}}));
  Set_Count(1);
  EXPECT_FALSE(fourth.Plan_Remove_Item(Root(), 5));
}

// A rewrite that would leave more lines than the buffer holds is refused.
TEST_F(Editting, ASourceThatWouldOutgrowTheBufferIsRefused) {
  Set_Source(qod_test::Source(qod_test::Built_In(), 115));
  Set_Count(3);
  Item_Table table(dir_);
  table.Init_Item_Table(Root());
  EXPECT_THROW(table.Plan_Add_Item(Root(), "Shop", Qod::PRICE_TYPE::From_Count(128)),
               Qod::Editting::Source_Error);
  EXPECT_TRUE(table.Plan_Remove_Item(Root(), 6));
}

}  // namespace
