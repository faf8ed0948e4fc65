/*
 * Round-trip and refusal tests for the product table kept in main_game.txt, run against a scratch
 * folder. Write puts raw bytes in the file, Load_Products fills a main_game table from them,
 * Save_Products writes the table back and Read returns the bytes for comparison. Where Echo is
 * passed, the text given out by a load or save gathers in echo_. Failures are checked by exception
 * and, for most, by what is left in the table or on disk.
 */
#include "servers/q-catalogue.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using Q::Main_Game::main_game;
using Q::Main_Game::PRODUCT_CLASS;

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run at the same time out of each
    // other's folder.
    folder_ = fs::temp_directory_path() /
              ("catalogue-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const std::string& content) {
    platform::Save_File(folder_ / "main_game.txt", content);
  }
  std::string Read() { return platform::Read_File(folder_ / "main_game.txt"); }
  // The function holds this and appends to echo_, so it must not outlive the fixture, and a second
  // use adds to the first one's text.
  Q::Catalogue::Output_Function Echo() {
    return [this](std::string_view text) { echo_ += text; };
  }

  // One product takes seven lines: name, description, page and four amounts. The line numbers in
  // the expected messages below rest on that count.
  static std::string Product_Lines(const std::string& name) {
    return name + "\nA \xc3\xa9t\xc3\xa9 tool\n" + name + ".html\n 100.00\n 10.00\n 10.00\n 110.00\n";
  }

  fs::path folder_;
  std::string echo_;
};

TEST_F(Catalogue, Products_Load_Echo_And_Save_Back_Line_For_Line) {
  Write(Product_Lines("alpha") + "beta\n\nbeta.html\n-3.1\n0\n12345678.9\n -999999999.99\n");
  main_game table(Q::Main_Game::Catalogue_Capacity);
  Q::Catalogue::Load_Products(table, folder_, Echo());
  ASSERT_EQ(table.Last(), 2u);
  EXPECT_EQ(*table.Product(1)->Product_Description, L"A \u00e9t\u00e9 tool");
  // Amounts are counted in hundredths, so -3.1 is held as -310.
  EXPECT_EQ(table.Product(2)->Unit_HT.Count(), -310);
  EXPECT_EQ(table.Product(2)->Total_TTC.Count(), -99999999999);
  // Amounts come back with two decimals and a blank where a minus sign would stand: 0 becomes "
  // 0.00".
  const std::string expected =
      Product_Lines("alpha") + "beta\n\nbeta.html\n-3.10\n 0.00\n 12345678.90\n-999999999.99\n";
  // The reader echoes the values as stored, not the raw lines.
  EXPECT_EQ(echo_, expected);

  // Without this the save's text would follow the load's and the comparison would fail.
  echo_.clear();
  Q::Catalogue::Save_Products(table, folder_, Echo());
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(echo_, expected);
}

TEST_F(Catalogue, A_Name_Beyond_Eight_Bits_Gets_A_Blank) {
  Write("caf\xc3\xa9\xe2\x82\xac\n\npage\n 1.00\n 1.00\n 1.00\n 1.00\n");
  main_game table(10);
  Q::Catalogue::Load_Products(table, folder_, {});
  ASSERT_EQ(table.Last(), 1u);
  EXPECT_EQ(*table.Product(1)->Product_Name, "caf\xe9 ");
  Q::Catalogue::Save_Products(table, folder_, {});
  // Seven bytes: "caf" is 3, the accented letter 2 in UTF-8, the blank 1 and the line end 1. The
  // euro sign is lost for good once loaded.
  EXPECT_EQ(Read().substr(0, 7), "caf\xc3\xa9 \n");
}

TEST_F(Catalogue, Truncated_Last_Product_Is_Dropped_And_Bad_Files_Are_Refused) {
  // beta has only two of its seven lines; the load ends without an exception and keeps alpha.
  Write(Product_Lines("alpha") + "beta\ndesc\n");
  main_game table(10);
  Q::Catalogue::Load_Products(table, folder_, {});
  EXPECT_EQ(table.Last(), 1u);

  struct Case {
    std::string content;
    std::size_t loaded;  // products in the table when the error comes
    std::string message;
  };
  const std::vector<Case> refused = {
      {"x\nd\np\n 1.00\n-1.00\n 0.00\n 0.00\n", 0,  // rate below 0
       "main_game.txt:5: not a VAT rate (0.00 .. 1000.00)"},
      {"x\nd\np\n 1.00\n 1000.01\n 0.00\n 0.00\n", 0,  // rate above 1000
       "main_game.txt:5: not a VAT rate (0.00 .. 1000.00)"},
      {"x\nd\np\n 100000.00\n 1.00\n 0.00\n 0.00\n", 0,
       "main_game.txt:4: not a price before VAT (-99999.99 .. 99999.99)"},
      {Product_Lines("a") + "x\nd\np\nten\n 1.00\n 0.00\n 0.00\n", 1,
       "main_game.txt:11: not a price before VAT (-99999.99 .. 99999.99)"},
      // A flipped byte in the second product's description: no UTF-8 any more.
      {Product_Lines("a") + "x\nd\xe9sc\np\n 1.00\n 1.00\n 0.00\n 0.00\n", 1,
       "main_game.txt:9: not UTF-8 (byte 2)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    Write(c.content);
    main_game t(10);
    try {
      Q::Catalogue::Load_Products(t, folder_, {});
      ADD_FAILURE() << "accepted";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // Products read before the bad line stay in the table; a refused load does not empty it.
    EXPECT_EQ(t.Last(), c.loaded);
  }

  // A folder in place of the file: no "not found", a refusal that names it.
  fs::remove(folder_ / "main_game.txt");
  fs::create_directory(folder_ / "main_game.txt");
  main_game none(10);
  try {
    Q::Catalogue::Load_Products(none, folder_, Echo());
    ADD_FAILURE() << "a folder loaded";
  } catch (const platform::Io_Error& e) {
    EXPECT_NE(std::string(e.what()).find("main_game.txt: Is a directory"), std::string::npos)
        << e.what();
  }
  // The not-found text goes to the output only when the file is missing, so here nothing may be
  // echoed.
  EXPECT_EQ(echo_, "");
}

TEST_F(Catalogue, Ten_Products_Fit_And_An_Eleventh_Is_Refused) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += Product_Lines("p" + std::to_string(i));
  Write(ten);
  main_game table(Q::Main_Game::Catalogue_Capacity);
  Q::Catalogue::Load_Products(table, folder_, {});
  EXPECT_EQ(table.Last(), 10u);

  Write(ten + Product_Lines("p10"));
  main_game full(Q::Main_Game::Catalogue_Capacity);
  try {
    Q::Catalogue::Load_Products(full, folder_, {});
    ADD_FAILURE() << "eleven products loaded";
  } catch (const platform::Constraint_Error& e) {
    EXPECT_STREQ(e.what(), "main_game.txt:77: more than 10 products");  // the 11th's last line
  }
  // The refusal leaves the ten products already loaded in place.
  EXPECT_EQ(full.Last(), 10u);
}

TEST_F(Catalogue, Missing_File_Is_Reported_And_Empty_Table_Saves_An_Empty_File) {
  main_game table(10);
  EXPECT_THROW(Q::Catalogue::Load_Products(table, folder_, Echo()),
               Q::Catalogue::Products_Not_Found);
  EXPECT_EQ(echo_, "Products file : main_game.txt : not found.\n");

  Write("");
  Q::Catalogue::Load_Products(table, folder_, {});
  EXPECT_EQ(table.Last(), 0u);
  // Old content goes in first, so that an empty file afterwards proves the save replaced it.
  Write(Product_Lines("old"));
  Q::Catalogue::Save_Products(table, folder_, {});
  EXPECT_EQ(Read(), "");
}

TEST_F(Catalogue, A_Failed_Save_Leaves_The_Previous_File_Whole) {
  Write(Product_Lines("old"));
  main_game table(10);
  auto product = std::make_shared<PRODUCT_CLASS>();
  product->Product_Name = std::string(200, 'n');
  table.Append(product);
  // The old file must be written before this point, while saves still succeed. failing is declared
  // ahead of scope because locals are destroyed in reverse order, so it outlives the scope that
  // refers to it.
  platform::Failing_File_System failing(50);
  platform::Scoped_File_System scope(failing);
  EXPECT_THROW(Q::Catalogue::Save_Products(table, folder_, {}), platform::Io_Error);
  EXPECT_EQ(Read(), Product_Lines("old"));
}

}  // namespace
