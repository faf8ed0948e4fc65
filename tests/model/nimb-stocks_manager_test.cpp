/*
 * Checks the stock tables through the functions that change them and through the binary files that
 * hold them. The first tests use local tables and look at limits, lookups, the kind of exception
 * and, for many refusals, its exact message. The fixture tests work on the shared hardware and
 * software tables, which are saved to and loaded from a scratch folder. Those tables outlive a
 * single test, so the fixture clears them, and a test that needs empty tables midway calls Reset
 * itself.
 */
#include "model/nimb-stocks_manager.hpp"

#include <gtest/gtest.h>

#include "lib/q/q-errors.hpp"
#include "money_test_support.hpp"
#include "platform/files.hpp"

namespace {

using namespace Nimb::Stocks_Manager;
using Nimb::Stock::Name_Field;

STOCK_RECORD Stock(std::int32_t number, const std::wstring& name, float quantity,
                   const char* unit = "1.00", const char* rate = "20.00") {
  STOCK_RECORD s;
  s.Number = number;
  s.Name = Name_Field(name);
  s.Quantity = quantity;
  s.Unit_HT = Nimb::Stock::Price::Value(unit);
  s.TVA_Rate = Nimb::Stock::Rate::Value(rate);
  return s;
}

// Checks type and text in one comparison: an exception of another type escapes and fails the test,
// and a call that returns gives a text that matches no expected message.
template <class Error, class Call>
std::string Message_Of(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "no failure";
}

TEST(Stocks, QuantityLimitsAreInclusiveUpAndStrictDown) {
  STOCK_TABLE t(128);
  Add_Stock(t, Stock(1, L"Disk", 99'999.0f));
  // 99,999 + 1 lands exactly on 100,000 and is accepted; one more is refused and leaves the
  // quantity alone.
  Stock_In(t, L"Disk", 1.0f);
  EXPECT_EQ(t.Stocks(1).Quantity, 100'000.0f);
  EXPECT_EQ(Message_Of<Q::Errors::SPEC_ERROR>([&] { Stock_In(t, L"Disk", 1.0f); }),
            "nimb-stocks_manager:148");
  EXPECT_EQ(t.Stocks(1).Quantity, 100'000.0f);

  // 100,000 - 199,999 = -99,999, the lowest quantity reached here; taking out 1 more would give
  // -100,000, which is refused.
  Stock_Out(t, L"Disk", 199'999.0f);
  EXPECT_EQ(t.Stocks(1).Quantity, -99'999.0f);
  EXPECT_EQ(Message_Of<Q::Errors::SPEC_ERROR>([&] { Stock_Out(t, L"Disk", 1.0f); }),
            "nimb-stocks_manager:175");
  EXPECT_EQ(t.Stocks(1).Quantity, -99'999.0f);
  // Negative quantities move the stock the opposite way, to -100,001 and 200,001. Crossing the far
  // limit raises Constraint_Error, not the SPEC_ERROR seen above.
  EXPECT_THROW(Stock_In(t, L"Disk", -2.0f), platform::Constraint_Error);
  EXPECT_THROW(Stock_Out(t, L"Disk", -300'000.0f), platform::Constraint_Error);
}

TEST(Stocks, MissingKeysNameTheirCheck) {
  STOCK_TABLE empty(128);
  STOCK_TABLE one(128);
  Add_Stock(one, Stock(5, L"Disk", 1.0f));
  struct Case {
    const STOCK_TABLE* table;
    std::function<void(STOCK_TABLE&)> call;
    const char* message;
  };
  // The message suffix tells an empty table from a key that is not found. Update_Stock, Stock_In
  // and Stock_Out look up by name, so number 0 does no harm; Remove_Stock and Add_To_Stock look up
  // by number.
  const Case cases[] = {
      {&empty, [](STOCK_TABLE& t) { Update_Stock(t, Stock(0, L"Disk", 1)); }, ":44"},
      {&one, [](STOCK_TABLE& t) { Update_Stock(t, Stock(0, L"Cable", 1)); }, ":66"},
      {&empty, [](STOCK_TABLE& t) { Remove_Stock(t, 5); }, ":77"},
      {&one, [](STOCK_TABLE& t) { Remove_Stock(t, 6); }, ":91"},
      {&empty, [](STOCK_TABLE& t) { Add_To_Stock(t, 5, 1); }, ":101"},
      {&one, [](STOCK_TABLE& t) { Add_To_Stock(t, 6, 1); }, ":121"},
      {&empty, [](STOCK_TABLE& t) { Stock_In(t, L"Disk", 1); }, ":133"},
      {&one, [](STOCK_TABLE& t) { Stock_In(t, L"Cable", 1); }, ":153"},
      {&empty, [](STOCK_TABLE& t) { Stock_Out(t, L"Disk", 1); }, ":164"},
      {&one, [](STOCK_TABLE& t) { Stock_Out(t, L"Cable", 1); }, ":180"},
  };
  for (const Case& c : cases) {
    // Each call gets its own copy, so the original is there to compare with after the refusal.
    STOCK_TABLE t = *c.table;
    EXPECT_EQ(Message_Of<NOT_AN_STOCK>([&] { c.call(t); }),
              std::string("nimb-stocks_manager") + c.message);
    EXPECT_EQ(t, *c.table);
  }
  STOCK_TABLE t = one;
  // The key exists here, and the quantity is what fails: 1 + 100,000 passes the upper limit.
  EXPECT_EQ(Message_Of<Q::Errors::SPEC_ERROR>([&] { Update_Stock(t, Stock(0, L"Disk", 100'000)); }),
            "nimb-stocks_manager:61");
  EXPECT_EQ(Message_Of<Q::Errors::SPEC_ERROR>([&] { Add_To_Stock(t, 5, 100'000); }),
            "nimb-stocks_manager:116");
  EXPECT_EQ(t, one);
}

TEST(Stocks, UpdateTakesPricesKeepsNumberAndActsOnTheFirstOfTwoNames) {
  STOCK_TABLE t(128);
  Add_Stock(t, Stock(3, L"Disk", 3.0f, "10.00", "20.00"));
  Add_Stock(t, Stock(4, L"Disk", 7.0f));
  // The given quantity is added, not stored, so 0 leaves 3 in place; the price and rate are
  // replaced, and the number 0 is ignored.
  Update_Stock(t, Stock(0, L"Disk", 0.0f, "50.00", "5.50"));
  EXPECT_EQ(t.Stocks(1).Number, 3);
  EXPECT_EQ(t.Stocks(1).Quantity, 3.0f);
  EXPECT_EQ(t.Stocks(1).Unit_HT.Image(), " 50.00");
  EXPECT_EQ(t.Stocks(1).TVA_Rate.Image(), " 5.50");
  // 3 - 4 = -1: the first Disk goes negative, although the second still holds 7.
  Stock_Out(t, L"Disk", 4.0f);
  EXPECT_EQ(t.Stocks(1).Quantity, -1.0f);
  EXPECT_EQ(t.Stocks(2).Quantity, 7.0f);
  // Removal closes the gap: stock 4 moves to position 1 and the freed position 2 becomes the null
  // stock. Stocks() takes a position, not a stock number.
  Remove_Stock(t, 3);
  EXPECT_EQ(t.Stock_Count(), 1);
  EXPECT_EQ(t.Stocks(1).Number, 4);
  EXPECT_EQ(t.Stocks(2), Nimb::Stock::Null_Stock());
}

TEST(Stocks, TableLimits) {
  STOCK_TABLE hard(128);
  for (int i = 1; i <= 128; ++i) Add_Stock(hard, Stock(i, L"S" + std::to_wstring(i), 1));
  EXPECT_THROW(Add_Stock(hard, Stock(129, L"More", 1)), platform::Constraint_Error);
  EXPECT_EQ(hard.Stock_Count(), 128);
  STOCK_TABLE big(2048);
  for (int i = 1; i <= 2048; ++i) Add_Stock(big, Stock(i, L"S", 1));
  // A full table of 2048 is refused with a SPEC_ERROR, while the full table of 128 above raises
  // Constraint_Error.
  EXPECT_EQ(Message_Of<Q::Errors::SPEC_ERROR>([&] { Add_Stock(big, Stock(0, L"S", 1)); }),
            "nimb-stocks_manager:31");
  // The counter is advanced and returned, up to 2048; a refused call leaves it there.
  std::int32_t counter = 2047;
  EXPECT_EQ(Next_Number(counter), 2048);
  EXPECT_THROW(Next_Number(counter), platform::Constraint_Error);
  EXPECT_EQ(counter, 2048);
}

class Stock_Files : public money_test::Money_Test {};

TEST_F(Stock_Files, ThreeStocksMake264BytesAndReadBack) {
  Add_Stock(Hard_Stocks(), Stock(1, L"Disk", 3.0f, "10.50", "20.00"));
  Add_Stock(Hard_Stocks(), Stock(2, L"Câble", -1.5f, "-2.25", "5.50"));
  Add_Stock(Hard_Stocks(), Stock(9, L"Screen", 0.29f));
  Save_Stocks(folder_path);
  std::string bytes = Read("hardstock.txt");
  ASSERT_EQ(bytes.size(), 264u);
  // The second record starts at byte 88, with its number at offset 8 and its name at 12, two bytes
  // a character, low byte first. Offset 62 in the name is its 32nd character, a padding space. The
  // explicit lengths keep the zero bytes in the expected strings.
  EXPECT_EQ(bytes.substr(88 + 8, 4), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(bytes.substr(88 + 12, 4), std::string("C\0\xe2\0", 4));
  EXPECT_EQ(bytes.substr(88 + 12 + 62, 2), std::string(" \0", 2));
  EXPECT_FALSE(Exists("softstock.txt"));  // empty table, no file: none is made

  STOCK_TABLE saved = Hard_Stocks();
  Reset();
  Load_Stocks(folder_path);
  EXPECT_EQ(Hard_Stocks(), saved);
  EXPECT_EQ(Hard_Number, 9);  // a new stock never takes a loaded number
}

TEST_F(Stock_Files, TrailingBytesAreIgnoredAndTooManyRecordsChangeNothing) {
  Write("softstock.txt", Stock_Image(Stock(1, L"Capital", 1.0f)) + "xy");
  Load_Stocks(folder_path);
  EXPECT_EQ(Soft_Stocks().Stock_Count(), 1);
  EXPECT_EQ(Soft_Stocks().Stocks(1).Name, Name_Field(L"Capital"));

  std::string many;
  for (int i = 1; i <= 129; ++i) many += Stock_Image(Stock(i, L"S", 1.0f));
  Write("hardstock.txt", many);
  // The valid softstock.txt is still in the folder, so an empty software table afterwards shows
  // that one refused file keeps both tables from being filled.
  Reset();
  EXPECT_THROW(Load_Stocks(folder_path), platform::Constraint_Error);
  EXPECT_EQ(Hard_Stocks().Stock_Count(), 0);
  EXPECT_EQ(Soft_Stocks().Stock_Count(), 0);
}

TEST_F(Stock_Files, AnEmptiedTableIsSavedEmpty) {
  Add_Stock(Soft_Stocks(), Stock(1, L"Capital", 1.0f));
  Save_Stocks(folder_path);
  EXPECT_EQ(Read("softstock.txt").size(), 88u);
  // The file exists by now, so saving the empty table must cut it to zero bytes; otherwise the
  // removed stock would come back at the next load.
  Remove_Stock(Soft_Stocks(), 1);
  Save_Stocks(folder_path);
  EXPECT_EQ(Read("softstock.txt").size(), 0u);
  Load_Stocks(folder_path);
  EXPECT_EQ(Soft_Stocks().Stock_Count(), 0);
}

// Renames onto hardstock.txt fail; everything else is real.
class Hard_File_Fails : public platform::File_System {
 public:
  std::unique_ptr<platform::Output_File> Open(const std::filesystem::path& path,
                                              bool append) override {
    return real_.Open(path, append);
  }
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Failing here relies on a save ending with a rename onto the final name.
    if (to.filename() == "hardstock.txt") throw platform::Io_Error("injected");
    real_.Rename(from, to);
  }
  void Remove(const std::filesystem::path& path) override { real_.Remove(path); }

 private:
  // The -1 converts to the largest std::size_t value.
  platform::Failing_File_System real_{static_cast<std::size_t>(-1)};
};

TEST_F(Stock_Files, AFailedHardwareSaveStillSavesTheSoftwareTable) {
  Add_Stock(Hard_Stocks(), Stock(1, L"Disk", 1.0f));
  Add_Stock(Soft_Stocks(), Stock(1, L"Capital", 1.0f));
  Hard_File_Fails failing;
  {
    platform::Scoped_File_System scope(failing);
    EXPECT_THROW(Save_Stocks(folder_path), platform::Io_Error);
  }
  EXPECT_FALSE(Exists("hardstock.txt"));
  // The exception alone would not show that the second table was saved; the one 88-byte record
  // does.
  EXPECT_EQ(Read("softstock.txt").size(), 88u);
}

// A stock file the tables cannot hold, or anything but a file of that name, stops the load with
// the file's name, its size and the record at fault; the tables stay as they were. A record
// cut short at the end is no refusal: the whole records before it load.
TEST_F(Stock_Files, RefusalsNameTheFileTheRecordAndTheSize) {
  auto records = [](int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += Stock_Image(Stock(i, L"S", 1.0f));
    return bytes;
  };
  struct Case {
    const char* file;
    std::string bytes;
    std::int32_t loaded;  // stocks in the file's table, or -1: refused with `message`
    std::string message;
  };
  std::string flipped = records(2);
  // Offset 12 of the second record is the low byte of its name's first letter: 0x53 becomes 0xAC,
  // and the record must still load.
  flipped[88 + 12] = static_cast<char>(flipped[88 + 12] ^ 0xFF);  // a byte of the name
  // 129 x 88 = 11352. 300 x 88 + 2 = 26402, where the two spare bytes count in the size but not in
  // the 300 records, and record 257 is the first that does not fit. 200 bytes hold two whole
  // records and 24 bytes of a third.
  const Case cases[] = {
      {"hardstock.txt", records(129), -1,
       "hardstock.txt: 11352 bytes, record 129 of 129 beyond the 128 stocks of the table "
       "(88 bytes a record)"},
      {"softstock.txt", records(300) + "xy", -1,
       "softstock.txt: 26402 bytes, record 257 of 300 beyond the 256 stocks of the table "
       "(88 bytes a record)"},
      {"hardstock.txt", records(3).substr(0, 200), 2, ""},  // cut: the third record dropped
      {"softstock.txt", flipped, 2, ""},                     // fields are taken as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + std::to_string(c.bytes.size()));
    Reset();
    // This stock must survive a refusal, and a successful hardware load must replace it: the cut
    // file leaves 2 stocks, not 3.
    Add_Stock(Hard_Stocks(), Stock(7, L"Kept", 1.0f));
    Write(c.file, c.bytes);
    if (c.loaded < 0) {
      try {
        Load_Stocks(folder_path);
        ADD_FAILURE() << "accepted";
      } catch (const platform::Constraint_Error& e) {
        EXPECT_EQ(e.what(), c.message);
      }
      EXPECT_EQ(Hard_Stocks().Stock_Count(), 1);
      EXPECT_EQ(Soft_Stocks().Stock_Count(), 0);
    } else {
      Load_Stocks(folder_path);
      const STOCK_TABLE& table = c.file == std::string("hardstock.txt") ? Hard_Stocks()
                                                                         : Soft_Stocks();
      EXPECT_EQ(table.Stock_Count(), c.loaded);
    }
    // A refused file left behind would also stop the load of the next case.
    std::filesystem::remove(folder / c.file);
  }

  Reset();
  std::filesystem::create_directory(folder / "softstock.txt");
  try {
    Load_Stocks(folder_path);
    ADD_FAILURE() << "a folder loaded as stocks";
  } catch (const platform::Io_Error& e) {
    // Only part of the message is compared, so text around the file name and the system's error is
    // allowed.
    EXPECT_NE(std::string(e.what()).find("softstock.txt: Is a directory"), std::string::npos)
        << e.what();
  }
}

}  // namespace
