/*
 * Drives the publishing dialog and the deletion of a product item against a temporary folder, then
 * compares files, books, stocks, catalogue and item table with exact expected values. Keys are
 * scripted and output is gathered in a string, so one run is a plain call with a text to compare.
 * The balance, the accountant and the stocks are global state, so the fixture clears them before
 * and after each test. The step tests first log the file steps of one clean run, then repeat it
 * from the same starting world with a failure or a crash at each step in turn. After each of these
 * the files must equal the snapshot from before or the one from after, with no mixture.
 */
#include "agents/admin/q-agence-publish.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "lib/q/q-main_game.hpp"
#include "model/nimb-stocks_manager.hpp"
#include "model/q-accountant.hpp"
#include "model/q-balance.hpp"
#include "model/q-books_journal.hpp"
#include "model/qod/qod_source_fixture.hpp"
#include "model/step_file_system.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "servers/q-catalogue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Q::Agence::Publish;

std::string Source_Fixture() { return qod_test::Source(); }

// Gives each test its own folder with an order-model source, a count file, two project folders and
// a project list. Tests change these files directly and then call Run, so the files and the
// members have to agree unless the disagreement is what is tested.
class Publishing : public ::testing::Test {
 protected:
  Publishing() {
    // The test's name makes the folder name, so tests with different names do not meet in one
    // folder. Removing it first drops whatever an aborted earlier run left there.
    dir_ = fs::temp_directory_path() /
           ("publish-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "main-0.25.0a/src/lib");
    fs::create_directories(dir_ / "Shop-1.2.3a");
    fs::create_directories(dir_ / "Again-1.2.3a");
    platform::Save_File(dir_ / "Again-1.2.3a/Abstract.txt", "Once more.\n");
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", Source_Fixture());
    platform::Save_File(dir_ / "Shop-1.2.3a/Abstract.txt", "A shop for all.\nsecond\n");
    // The length is given because a string built from the bare literal would stop at the first
    // zero byte. The four bytes hold 3, lowest byte first, which matches the three product items
    // of the source fixture.
    platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x03\0\0\0", 4));
    Clear();
    Q::Balance::Set_Folder(dir_);
    // Built again here because dir_ was still empty when the members were initialised. The count
    // and the source are already saved by now, so the table is initialised over a complete folder.
    items_ = Qod::Editting::Item_Table(dir_);
    items_.Init_Item_Table(dir_ / "main-0.25.0a");
    auto shop = std::make_shared<Q::Project::PROJECT_RECORD>();
    shop->Name = "Shop";
    // One day and 16 hours make 40 hours. At the rate of 25.00 used by Run that is 1000.00 before
    // tax, or 1.00 for each of 1000 units.
    shop->Work_Days = 1;
    shop->Work_Time = std::chrono::hours(16);
    projects_.Append(shop);
    // A new record copied from the first, so renaming it leaves "Shop" alone while both projects
    // keep the same price.
    auto again = std::make_shared<Q::Project::PROJECT_RECORD>(*shop);
    again->Name = "Again";
    projects_.Append(again);
    projects_.Append(std::make_shared<Q::Project::PROJECT_RECORD>());  // the blank one
  }
  ~Publishing() override {
    Clear();
    fs::remove_all(dir_);
  }
  static void Clear() {
    Q::Balance::Reset();
    Q::Accountant::Accountant().Clear();
    Nimb::Stocks_Manager::Reset();
  }
  // The amount is in hundredths: 500000 stands for 5000.00. The guard is held over both the change
  // in memory and the write, so the two belong to one locked step.
  void Set_Available(std::int64_t hundredths) {
    Q::Balance::Money_Guard guard;
    Q::Balance::Balance.Available = Q::Balance::Amount::From_Count(hundredths);
    Q::Balance::Write_Balance();
  }
  // Reads the balance again before copying it, so a test compares the stored amount and not what a
  // run left in memory. The copy is made before the guard is released.
  Q::Balance::BALANCE_RECORD Balance() {
    Q::Balance::Money_Guard guard;
    Q::Balance::Read_Balance();
    return Q::Balance::Balance;
  }
  // Runs one dialog on the typed keys and returns whether it published. Keys left over are not
  // reported, so a trailing "k" may stay unread when a run succeeds. Output starts empty on each
  // call, so out_ holds the last run only.
  bool Run(const std::string& typed) {
    keys_ = typed;
    at_ = 0;
    out_.clear();
    Context context;
    context.Folder = dir_;
    context.Root = "main-0.25.0a";
    context.Rate = 25.0f;
    context.Projects = &projects_;
    context.Catalogue = &catalogue_;
    context.Items = &items_;
    context.Keys = [this]() -> wchar_t {
      // A dialog that asks for more keys than were typed ends with this exception instead of
      // waiting. A test can thus prove that a prompt does, or does not, come.
      if (at_ >= keys_.size()) throw platform::End_Error("no more keys");
      // Going through unsigned char keeps bytes above 127 from turning into negative wide
      // characters where char is signed.
      return static_cast<wchar_t>(static_cast<unsigned char>(keys_[at_++]));
    };
    context.Output = [this](std::string_view s) { out_ += s; };
    return Publish_Product(context);
  }
  std::string Count_File() { return platform::Read_File(dir_ / "qod.shared.id_count"); }
  std::string Source() { return platform::Read_File(dir_ / "main-0.25.0a/src/lib/qod.ads"); }

  fs::path dir_;
  Qod::Editting::Item_Table items_{fs::temp_directory_path()};  // set in the constructor
  Q::Projects_Manager::PROJECTS_MANAGER_RECORD projects_;
  Q::Main_Game::main_game table_{Q::Main_Game::Catalogue_Capacity};
  // Built from table_, so table_ has to stay declared before it: members are initialised in the
  // order of their declaration.
  Q::Servers::Catalogue catalogue_{table_, {}};
  std::string keys_;
  std::size_t at_ = 0;
  std::string out_;
};

TEST_F(Publishing, WorkedExamplePaysFilesStocksAndLists) {
  Set_Available(500000);
  ASSERT_TRUE(Run("Shop\r1.2.3a\r"));
  EXPECT_EQ(out_, "Enter name : Shop\nVersion : 1.2.3a\nPrice is : 1.00$Set price...\n");
  const auto balance = Balance();
  // The price is 1000.00 plus 10 percent VAT of 100.00, so 1100.00 leaves the available money and
  // the 100.00 is booked as deductible.
  EXPECT_EQ(balance.Available.Count(), 500000 - 110000);
  EXPECT_EQ(balance.TVA_Deductible.Count(), 10000);
  EXPECT_EQ(Count_File(), std::string("\x04\0\0\0", 4));
  EXPECT_NE(Source().find("Shop=>  1.00,\n"), std::string::npos);
  ASSERT_EQ(Q::Accountant::Accountant().Invoice_Count, 1);
  EXPECT_TRUE(fs::exists(dir_ / "billed.txt"));
  ASSERT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stock_Count(), 1);
  // The stock receives 1000 units, which at 1.00 each make up the 1000.00 before tax.
  EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(1).Quantity, 1000.0f);
  EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(1).Number, 1);
  ASSERT_EQ(table_.Last(), 1u);
  const auto& product = *table_.Product(1);
  EXPECT_EQ(*product.Product_Name, "Shop");
  // The first line of the abstract alone becomes the description; the line "second" is not taken
  // over.
  EXPECT_EQ(*product.Product_Description, L"A shop for all.");
  EXPECT_EQ(*product.Product_Page, "Shop.html");
  EXPECT_EQ(product.Unit_HT.Image(), " 1.00");
  EXPECT_EQ(product.TVA_Rate.Image(), " 10.00");
  // The listed tax belongs to one unit, not to the invoice: 10 percent of 1.00 is 0.10, so a unit
  // costs 1.10 with tax.
  EXPECT_EQ(product.Total_TVA.Image(), " 0.10");
  EXPECT_EQ(product.Total_TTC.Image(), " 1.10");

  // A second publication of the name would declare its item twice: refused, nothing changed.
  const std::string source = Source();
  // Item names are compared without regard to case, so "shop" meets the item "Shop". This check
  // comes before the project lookup: no project is named "shop", yet the message speaks of the
  // item. The last key answers the closing prompt.
  EXPECT_FALSE(Run("shop\r1.2.3a\rk"));
  EXPECT_EQ(out_, "Enter name : shop\nVersion : 1.2.3a\nshop is already an item of "
                  "main-0.25.0a/src/lib/qod.ads\nPress any key to continue\n");
  EXPECT_EQ(Source(), source);
  EXPECT_EQ(Count_File(), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(table_.Last(), 1u);
  EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(1).Quantity, 1000.0f);
}

TEST_F(Publishing, AStockOfTheNameIsAddedTo) {
  Nimb::Stock::STOCK_RECORD stock;
  stock.Number = 1;
  stock.Name = L"Shop";
  // The name is filled with blanks up to Name_Length. The publication has to recognise this stock
  // under "Shop" and add to it; otherwise a second stock would appear and the count below would be
  // 2.
  stock.Name.resize(Q::Accountant::Name_Length, L' ');
  stock.Quantity = 5.0f;
  Nimb::Stocks_Manager::Add_Stock(Nimb::Stocks_Manager::Hard_Stocks(), stock);
  Set_Available(500000);
  ASSERT_TRUE(Run("Shop\r1.2.3a\r"));
  ASSERT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stock_Count(), 1);
  EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(1).Quantity, 1005.0f);
  // The stock was added without a unit price, so this value can only come from the publication.
  EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stocks(1).Unit_HT.Image(), " 1.00");
}

// An item count or an order-model source that does not read is said, by its file (and line),
// before anything is asked; nothing is written or paid.
TEST_F(Publishing, ACountOrSourceThatDoesNotReadIsSaidFirst) {
  Set_Available(500000);
  const std::string good = Source_Fixture();
  // The rows fail in turn on the size of the count file, on a count outside 1 to 5, on a count of
  // 4 against three items in the source, and on a fifth source line that is not the enumeration.
  // The third count is within range, so it gets as far as the comparison with the source.
  struct Case {
    std::string count;
    std::string source;
    std::string said;
  } cases[] = {
      {std::string("\x03\0\0\0\0\0\0\0", 8), good,
       "qod.shared.id_count: 8 bytes, 4 expected"},
      {std::string("\x09\0\0\0", 4), good,
       "qod.shared.id_count: 9 product items, 1 .. 5 expected"},
      {std::string("\x04\0\0\0", 4), good,
       "main-0.25.0a/src/lib/qod.ads:5: 3 product items, qod.shared.id_count holds 4"},
      {std::string("\x03\0\0\0", 4), qod_test::With_Line(good, 5, "-- gone"),
       "main-0.25.0a/src/lib/qod.ads:5: not the item enumeration \"type Id_Range is (...);\""},
  };
  for (const Case& c : cases) {
    platform::Save_File(dir_ / "qod.shared.id_count", c.count);
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", c.source);
    // The single key serves the closing prompt. Had the dialog asked for a name first, it would
    // have taken this key and then run out of input with an exception.
    EXPECT_FALSE(Run("k"));
    EXPECT_EQ(out_, "Not published: " + c.said + "\nPress any key to continue\n");
    EXPECT_EQ(Count_File(), c.count);
    EXPECT_EQ(Source(), c.source);
    EXPECT_EQ(table_.Last(), 0u);
    EXPECT_FALSE(fs::exists(dir_ / "billed.txt"));
    EXPECT_EQ(Balance().Available.Count(), 500000);
  }
}

// The unit price is kept in steps of 1/128, and the total before tax is 1000 times that kept
// price, not the raw product of hours and rate. The unit price in cents is cut off, while the
// totals and the taxes are rounded to the nearest cent with halves going up. The VAT is taken from
// the rounded total: 15.63 gives 1.56, and the two add up to 17.19.
TEST_F(Publishing, PricingRoundsTheTotalsAndTheProductTaxToTheCent) {
  struct Case {
    std::int32_t days;
    std::int64_t minutes;
    // Minutes come on top of whole days of 24 hours: the first row is 24 + 16 hours at 25.00,
    // which is 1000.00.
    float rate;
    const char* unit_image;
    const char* unit_ht;
    const char* ht;
    const char* tva;
    const char* ttc;
    // The tax on one unit in hundredths, taken from the unit price in cents: 10 percent of 0.35 is
    // 0.035, which rounds up to 4.
    std::int64_t tax;
  } cases[] = {
      {1, 16 * 60, 25.0f, " 1.00", " 1.00", " 1000.00", " 100.00", " 1100.00", 10},
      // 1000 x 19/128 is 148.4375: HT to the nearest cent; the tax of 0.14 is 0.014.
      {0, 6 * 60, 25.0f, " 0.15", " 0.14", " 148.44", " 14.84", " 163.28", 1},
      {0, 60, 31.25f, " 0.03", " 0.03", " 31.25", " 3.13", " 34.38", 0},  // a half cent of VAT
      {0, 60, 15.625f, " 0.02", " 0.01", " 15.63", " 1.56", " 17.19", 0},  // 15.625: a half up
      {0, 750, 25.0f, " 0.31", " 0.31", " 312.50", " 31.25", " 343.75", 3},  // cents carry tax
      {0, 60, 351.5625f, " 0.35", " 0.35", " 351.56", " 35.16", " 386.72", 4},  // 0.035: up
      {0, 0, 160.0f, " 0.00", " 0.00", " 0.00", " 0.00", " 0.00", 0},
  };
  for (const Case& c : cases) {
    Q::Project::PROJECT_RECORD project;
    project.Work_Days = c.days;
    project.Work_Time = std::chrono::minutes(c.minutes);
    const Pricing p = Price_Project(project, c.rate);
    EXPECT_EQ(p.Unit_Price.Image(), c.unit_image);
    EXPECT_EQ(p.Unit_HT.Image(), c.unit_ht);
    EXPECT_EQ(p.Total_HT.Image(), c.ht);
    EXPECT_EQ(p.Total_TVA.Image(), c.tva);
    EXPECT_EQ(p.Total_TTC.Image(), c.ttc);
    EXPECT_EQ(p.Product_Tax_Hundredths, c.tax);
  }
  Q::Project::PROJECT_RECORD project;
  project.Work_Days = 0;
  project.Work_Time = std::chrono::hours(6);
  // Six hours at 25.00 are 150.00, or 0.15 a unit. In steps of 1/128 that is 19.2, kept as 19. The
  // test reads the raw count because the printed image hides the step.
  EXPECT_EQ(Price_Project(project, 25.0f).Unit_Price.Count(), 19);
  // No time at all is a valid price of zero, as the last row shows, but a negative time is refused
  // with an exception.
  project.Work_Time = -std::chrono::hours(1);
  EXPECT_THROW(Price_Project(project, 25.0f), platform::Constraint_Error);
}

TEST_F(Publishing, LowBalanceChangesNothing) {
  Set_Available(100000);  // 1000.00 < 1100.00
  EXPECT_FALSE(Run("Shop\r1.2.3a\rk"));
  // The price is shown before the balance decides, so this refusal still prints the price line and
  // then waits for a key.
  EXPECT_EQ(out_, "Enter name : Shop\nVersion : 1.2.3a\nPrice is : 1.00$Set price...\n"
                  "Press any key to continue\n");
  // The item and its price line go with the invoice, which was not paid.
  EXPECT_EQ(Source(), Source_Fixture());
  EXPECT_EQ(Count_File(), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(table_.Last(), 0u);
  EXPECT_EQ(Balance().Available.Count(), 100000);
  EXPECT_FALSE(fs::exists(dir_ / "billed.txt"));
  EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stock_Count(), 0);
}

TEST_F(Publishing, ANewProductTaxesItsCentsAndListedOnesStayAsStored) {
  // Listed under the old rule: a unit price of 0.31 with no tax.
  auto old = std::make_shared<Q::Main_Game::PRODUCT_CLASS>();
  old->Product_Name = "Old";
  old->Product_Description = L"Listed before";
  old->Product_Page = "Old.html";
  old->Unit_HT = Q::Main_Game::Unit_HT_Type::From_Count(31);
  old->TVA_Rate = Q::Main_Game::TVA_Rate_Type::From_Count(1000);
  old->Total_TVA = Q::Main_Game::Total_TVA_Type::From_Count(0);
  old->Total_TTC = Q::Main_Game::Total_TTC_Type::From_Count(31);
  table_.Append(old);
  // The old product goes to the file as well as into table_, so the catalogue already lists it
  // when the new one is added.
  Q::Catalogue::Save_Products(table_, dir_, nullptr);
  auto cheap = std::make_shared<Q::Project::PROJECT_RECORD>();
  cheap->Name = "Cheap";
  cheap->Work_Time = std::chrono::minutes(750);  // 312.50 at 25.00: a unit price of 0.31
  projects_.Append(cheap);
  fs::create_directories(dir_ / "Cheap-1.0.0a");
  platform::Save_File(dir_ / "Cheap-1.0.0a/Abstract.txt", "Cheap.\n");
  Set_Available(500000);
  ASSERT_TRUE(Run("Cheap\r1.0.0a\r"));

  // A second table is loaded from the folder, so the checks below see what was saved and not what
  // table_ holds in memory.
  Q::Main_Game::main_game listed(Q::Main_Game::Catalogue_Capacity);
  Q::Catalogue::Load_Products(listed, dir_, nullptr);
  ASSERT_EQ(listed.Last(), 2u);
  const auto& product = *listed.Product(2);
  EXPECT_EQ(*product.Product_Name, "Cheap");
  EXPECT_EQ(product.Unit_HT.Image(), " 0.31");
  // 10 percent of 0.31 is 0.031, rounded to 0.03, which makes 0.34 with tax.
  EXPECT_EQ(product.Total_TVA.Image(), " 0.03");
  EXPECT_EQ(product.Total_TTC.Image(), " 0.34");
  // The old product has the same unit price of 0.31. Had saving worked out its tax again, it would
  // read 0.03 here instead of the stored zero.
  EXPECT_EQ(listed.Product(1)->Total_TVA.Image(), " 0.00");
  EXPECT_EQ(listed.Product(1)->Total_TTC.Image(), " 0.31");
}

TEST_F(Publishing, RefusalsChangeNothing) {
  Set_Available(200000);
  // The names are empty, begin with a digit, hold a hyphen, have 25 letters, or hold a blank. Each
  // is refused with a bell and without a prompt for a key, so no key follows the return.
  for (const char* typed : {"\r", "1shop\r", "sh-op\r", "abcdefghijklmnopqrstuvwxy\r", "s p\r"}) {
    EXPECT_FALSE(Run(typed)) << typed;
    EXPECT_EQ(out_.back(), '\a') << typed;
    EXPECT_EQ(Count_File(), std::string("\x03\0\0\0", 4));
  }
  // The abstract is missing: refused before the item is added.
  fs::remove(dir_ / "Shop-1.2.3a/Abstract.txt");
  EXPECT_FALSE(Run("Shop\r1.2.3a\rk"));
  EXPECT_EQ(out_, "Enter name : Shop\nVersion : 1.2.3a\nCannot read " +
                      (dir_ / "Shop-1.2.3a" / "Abstract.txt").string() +
                      "\nPress any key to continue\n");
  EXPECT_EQ(Count_File(), std::string("\x03\0\0\0", 4));
  // Unknown project (case differs): publishing stops with no item left behind, and says so
  // until a key is read (no key: the end of input ends the dialog there).
  EXPECT_FALSE(Run("shop\r1.2.3a\rk"));
  EXPECT_EQ(out_, "Enter name : shop\nVersion : 1.2.3a\nNo project named shop\n"
                  "Press any key to continue\n");
  EXPECT_THROW(Run("shop\r1.2.3a\r"), platform::End_Error);
  EXPECT_EQ(Count_File(), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(Source(), Source_Fixture());
  EXPECT_EQ(table_.Last(), 0u);
  // No order-model source: nothing asked, nothing changed, nothing paid.
  fs::rename(dir_ / "main-0.25.0a/src/lib/qod.ads", dir_ / "main-0.25.0a/qod.ads.away");
  // The abstract removed above is put back, so the missing source is the only thing wrong in the
  // next run.
  platform::Save_File(dir_ / "Shop-1.2.3a/Abstract.txt", "A shop for all.\n");
  EXPECT_FALSE(Run("k"));
  EXPECT_TRUE(out_.starts_with("Not published: ")) << out_;
  EXPECT_TRUE(out_.ends_with("\nPress any key to continue\n")) << out_;
  EXPECT_EQ(Count_File(), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(table_.Last(), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "billed.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "main_game.txt"));
  EXPECT_EQ(Balance().Available.Count(), 200000);
  fs::rename(dir_ / "main-0.25.0a/qod.ads.away", dir_ / "main-0.25.0a/src/lib/qod.ads");
  // A sixth product item is refused, nothing changed.
  const std::string five = qod_test::Source({{"Nimbrunner", "NIMBRUNNER=>  1.00,"},
                                             {"NIMBTRADE", "NIMBTRADE=>  1.00,"},
                                             {"NIMBHOST", "NIMBHOST=>  1.00,"},
                                             {"Fourth", "Fourth=>  1.00,"},
                                             {"Fifth", "Fifth=>  1.00,"}});
  platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", five);
  platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x05\0\0\0", 4));
  EXPECT_FALSE(Run("Shop\r1.2.3a\rk"));
  EXPECT_TRUE(out_.ends_with("No room for another product item\nPress any key to continue\n"));
  EXPECT_EQ(Count_File(), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(Source(), five);
  EXPECT_EQ(table_.Last(), 0u);
  // The invoice table full: refused before any file changed, said until a key.
  platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", Source_Fixture());
  platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x03\0\0\0", 4));
  // Setting the counter in memory is enough to make the table count as full; no invoices are made
  // for it.
  Q::Accountant::Accountant().Invoice_Count = Q::Accountant::Accountant().Max_Voices;
  EXPECT_FALSE(Run("Shop\r1.2.3a\rk"));
  // This refusal comes after the price line, unlike that of an unreadable source, so the text is
  // looked for within the output and not at its start.
  EXPECT_NE(out_.find("Set price...\nNot published: "), std::string::npos) << out_;
  EXPECT_TRUE(out_.ends_with("\nPress any key to continue\n")) << out_;
  EXPECT_EQ(Count_File(), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(Source(), Source_Fixture());
  EXPECT_FALSE(fs::exists(dir_ / "billed.txt"));
  EXPECT_EQ(Balance().Available.Count(), 200000);
  EXPECT_EQ(table_.Last(), 0u);
}

// Every file a publication writes, as a fresh start would find it. The invoice's date line
// (the clock) is left out of "billed.txt"; an empty journal counts as none.
using Files = std::map<std::string, std::optional<std::string>>;

Files Publication_Files(const fs::path& dir) {
  Files files;
  for (const char* name : {"billed.txt", "hardstock.txt", "q.balance.balance",
                           "q.balance.invoice_num", "main_game.txt", "qod.shared.id_count",
                           "main-0.25.0a/src/lib/qod.ads"}) {
    // A missing file is kept as an empty optional, so it differs from a file that exists with no
    // content.
    files[name] = platform::Read_File_If_Exists(dir / name);
  }
  // The reference stays valid when "journal" is added to the map below, since inserting into a
  // std::map moves no element.
  auto& billed = files["billed.txt"];
  if (billed) {
    std::istringstream in(*billed);
    std::string line, kept;
    for (int n = 1; std::getline(in, line); ++n)
      if (n % 7 != 0) kept += line + "\n";
    billed = kept;
  }
  auto journal = platform::Read_File_If_Exists(dir / Q::Books_Journal::Journal_File);
  files["journal"] = journal && !journal->empty() ? journal : std::nullopt;
  return files;
}

// Names the files that differ, for the failure messages. Both maps must hold the same names,
// because at() throws on a missing one; two results of one snapshot function do.
std::string Differences(const Files& got, const Files& want) {
  std::string text;
  for (const auto& [name, content] : want)
    if (got.at(name) != content) text += " " + name;
  return text.empty() ? " none" : text;
}

// Repeats a publication once for each file step it takes. Each round starts from Make_World,
// because step numbers only match the logged ones when the run begins from the same files and
// memory.
class Publishing_Steps : public Publishing {
 protected:
  // A catalogue that already lists a product, on file and in memory, and money enough for
  // three publications.
  void Make_World() {
    Clear();
    Q::Balance::Set_Folder(dir_);
    // These files come into being through a publication and would otherwise survive from the round
    // before. The other files are overwritten further down instead of removed.
    for (const char* name : {"billed.txt", "hardstock.txt", "q.balance.invoice_num",
                             Q::Books_Journal::Journal_File})
      fs::remove(dir_ / name);
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", Source_Fixture());
    platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x03\0\0\0", 4));
    items_ = Qod::Editting::Item_Table(dir_);
    items_.Init_Item_Table(dir_ / "main-0.25.0a");
    table_ = Q::Main_Game::main_game(Q::Main_Game::Catalogue_Capacity);
    auto old = std::make_shared<Q::Main_Game::PRODUCT_CLASS>();
    old->Product_Name = "Old";
    old->Product_Description = L"Listed before";
    old->Product_Page = "Old.html";
    table_.Append(old);
    Q::Catalogue::Save_Products(table_, dir_, nullptr);
    Set_Available(500000);
  }
  // Memory as a restart finds it: nothing but what the files hold.
  void Fresh_Start() {
    Clear();
    Q::Balance::Money_Guard guard;
    // The recovery has to come before the invoices and stocks are loaded, because it can still
    // change their files. Loading first would keep amounts in memory that the files no longer
    // hold.
    Q::Accountant::Recover_Books(dir_);
    if (fs::exists(dir_ / "billed.txt"))
      Q::Accountant::Accountant().Invoice_Count = Q::Accountant::Restore_Invoices(
          Q::Accountant::Accountant().Invoices, dir_ / "billed.txt");
    Nimb::Stocks_Manager::Load_Stocks(dir_);
  }
  // Counts invoices in a snapshot whose date lines are gone: six lines each, so 12 line ends are
  // two invoices. A missing file means none.
  static int Invoices(const Files& files) {
    const auto& billed = files.at("billed.txt");
    return billed ? static_cast<int>(std::count(billed->begin(), billed->end(), '\n') / 6) : 0;
  }
  // The name has to stand right before a line end, so the page "Shop.html" does not count as
  // "Shop".
  static bool Lists(const Files& files, const char* name) {
    const auto& catalogue = files.at("main_game.txt");
    return catalogue && catalogue->find(std::string(name) + "\n") != std::string::npos;
  }
  // A clean publication from the world: the files before and after, and its file steps.
  void Reference() {
    Make_World();
    before_ = Publication_Files(dir_);
    money_test::Step_File_System counting;
    {
      // The counting file system is in place for the run alone, so neither the set-up nor the
      // snapshots add steps to the log.
      platform::Scoped_File_System scope(counting);
      ASSERT_TRUE(Run("Shop\r1.2.3a\r"));
    }
    after_ = Publication_Files(dir_);
    steps_ = counting.Log();
    // These checks make sure that the two snapshots really differ in invoice, catalogue, count and
    // source. Were they alike, the later comparisons would prove nothing.
    ASSERT_EQ(Invoices(before_), 0);
    ASSERT_EQ(Invoices(after_), 1);
    ASSERT_TRUE(Lists(after_, "Shop"));
    ASSERT_NE(after_.at("qod.shared.id_count"), before_.at("qod.shared.id_count"));
    ASSERT_NE(after_.at("main-0.25.0a/src/lib/qod.ads"), before_.at("main-0.25.0a/src/lib/qod.ads"));
  }
  // Publishing again from where a step left the files: once more, exactly (Shop when it is
  // not published yet, another project when it is).
  void Expect_Retry_Publishes_Once(const Files& now, const std::string& what) {
    const int invoices = Invoices(now);
    // "Shop" cannot be published twice, because its name is then already an item, so "Again"
    // stands in for it at the same price.
    EXPECT_TRUE(Run(invoices == 0 ? "Shop\r1.2.3a\r" : "Again\r1.2.3a\r")) << what;
    const Files again = Publication_Files(dir_);
    EXPECT_EQ(Invoices(again), invoices + 1) << what;
    // The old product, those published before and the new one: 2 when nothing had been published,
    // 3 when "Shop" had.
    EXPECT_EQ(table_.Last(), static_cast<std::size_t>(invoices + 2)) << what;
    // The count starts at 3, so it is 4 after a first publication and 5 after a second, the most
    // that is accepted.
    EXPECT_EQ(*again.at("qod.shared.id_count"),
              std::string(1, static_cast<char>(4 + invoices)) + std::string(3, '\0'))
        << what;
  }
  Files before_, after_;
  std::vector<std::string> steps_;
};

TEST_F(Publishing_Steps, AFailedWriteAtAnyStepLeavesEveryFileAndTheMemoryAsBefore) {
  Reference();
  // Guards against a log that stays nearly empty, with which the loop would pass after testing
  // almost nothing.
  ASSERT_GT(steps_.size(), 20u);
  for (std::size_t step = 1; step <= steps_.size(); ++step) {
    const std::string what = "failing at step " + std::to_string(step) + " (" +
                             steps_[step - 1] + ")";
    Make_World();
    bool published;
    {
      // The failure strikes once, at the given step counted from 1. Later file steps work again,
      // so the undoing of the publication can reach the disk.
      money_test::Step_File_System faulty(money_test::Step_File_System::Mode::FAIL_ONCE,
                                          static_cast<int>(step));
      platform::Scoped_File_System scope(faulty);
      // The final key answers the prompt that follows a failed save; a successful run leaves it
      // unread.
      published = Run("Shop\r1.2.3a\rk");
    }
    const Files now = Publication_Files(dir_);
    // Only emptying the journal, once every file is written, may fail and the publication
    // stand.
    EXPECT_EQ(published, step == steps_.size()) << what;
    if (!published) {
      EXPECT_EQ(now, before_) << what << ": changed" << Differences(now, before_);
      EXPECT_NE(out_.find("Invoice not saved"), std::string::npos) << what;
      EXPECT_EQ(table_.Last(), 1u) << what;
      // The item table, the invoices and the stocks live in memory too. The retry below runs
      // without a restart, so they have to be taken back along with the files.
      EXPECT_EQ(items_.Id_Count(), 3) << what;
      EXPECT_EQ(Q::Accountant::Accountant().Invoice_Count, 0) << what;
      EXPECT_EQ(Nimb::Stocks_Manager::Hard_Stocks().Stock_Count(), 0) << what;
      EXPECT_EQ(Balance().Available.Count(), 500000) << what;
    } else {
      // The journal left full is found done by the next recovery.
      {
        Q::Balance::Money_Guard guard;
        Q::Books_Journal::Recover(dir_);
      }
      const Files settled = Publication_Files(dir_);
      EXPECT_EQ(settled, after_) << what << ": differs" << Differences(settled, after_);
    }
    Expect_Retry_Publishes_Once(now, what);
  }
}

TEST_F(Publishing_Steps, AKillAtAnyStepKeepsTheProductExactlyWithItsInvoice) {
  Reference();
  for (std::size_t step = 1; step <= steps_.size(); ++step) {
    const std::string what = "killed at step " + std::to_string(step) + " (" +
                             steps_[step - 1] + ")";
    Make_World();
    const int status = money_test::Crash_At_Step(static_cast<int>(step), [&] {
      Run("Shop\r1.2.3a\r");
    });
    // The round counts only if the run ended at the step asked for. A run that finished or failed
    // in another way would leave files that say nothing about this step.
    ASSERT_TRUE(money_test::Crashed_At_Its_Step(status)) << what << " status " << status;

    Fresh_Start();
    const Files now = Publication_Files(dir_);
    // The recovery may go either way, but all files have to go together: an invoice without its
    // item, or an item without its invoice, matches neither snapshot.
    EXPECT_TRUE(now == before_ || now == after_)
        << what << ": from before" << Differences(now, before_) << ", from after"
        << Differences(now, after_);
    // What a restart loads: the catalogue as on file.
    table_ = Q::Main_Game::main_game(Q::Main_Game::Catalogue_Capacity);
    Q::Catalogue::Load_Products(table_, dir_, nullptr);
    // The old product alone, or the old one and "Shop", depending on which way the recovery went.
    EXPECT_EQ(table_.Last(), now == after_ ? 2u : 1u) << what;
    Expect_Retry_Publishes_Once(now, what);
  }
}

// WOPR's "Del product": the item count and the source change together or not at all.
class Deleting : public Publishing {
 protected:
  void Make_World() {
    Clear();
    Q::Balance::Set_Folder(dir_);
    for (const char* name : {"billed.txt", Q::Books_Journal::Journal_File}) fs::remove(dir_ / name);
    platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", Source_Fixture());
    platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x03\0\0\0", 4));
    items_ = Qod::Editting::Item_Table(dir_);
    items_.Init_Item_Table(dir_ / "main-0.25.0a");
  }
  // Unlike Publication_Files, this keeps "billed.txt" whole. A deletion writes no invoice, so
  // there is no date line to make two snapshots differ.
  Files Now() const {
    Files files;
    for (const char* name : {"billed.txt", "qod.shared.id_count", "main-0.25.0a/src/lib/qod.ads"})
      files[name] = platform::Read_File_If_Exists(dir_ / name);
    auto journal = platform::Read_File_If_Exists(dir_ / Q::Books_Journal::Journal_File);
    files["journal"] = journal && !journal->empty() ? journal : std::nullopt;
    return files;
  }
  // The second product (slot 6, NIMBTRADE) goes.
  void Delete() { Delete_Product_Item(items_, dir_, "main-0.25.0a", 6); }
  // Slots count from 1 and the first four are not products, so the three products fill slots 5 to
  // 7. Once slot 6 is deleted, NIMBHOST moves down from 7 into it; its name there tells whether
  // the table has changed.
  void Expect_Table(std::int32_t count, const char* slot_6, const std::string& what) {
    EXPECT_EQ(items_.Id_Count(), count) << what;
    EXPECT_EQ(items_.Item_Name(6), slot_6) << what;
  }
  // A clean deletion: the files before and after, and its file steps.
  void Reference() {
    Make_World();
    before_ = Now();
    money_test::Step_File_System counting;
    {
      platform::Scoped_File_System scope(counting);
      Delete();
    }
    after_ = Now();
    steps_ = counting.Log();
    Expect_Table(2, "NIMBHOST", "reference");
    ASSERT_EQ(*after_.at("qod.shared.id_count"), std::string("\x02\0\0\0", 4));
    const auto lines = platform::Read_Wide_Lines(dir_ / "main-0.25.0a/src/lib/qod.ads");
    ASSERT_EQ(lines.size(), 39u);
    // NIMBTRADE is gone from the enumeration, and the entries around it keep their order.
    EXPECT_EQ(lines[4], L"type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBHOST, "
                        L"Null_Item, Objectif, Motivations, Objet, arguments);");
    EXPECT_EQ(lines[30], L"NIMBRUNNER=>  177.76,");
    EXPECT_EQ(lines[31], L"NIMBHOST=>  212.02,");  // line 32, the price of slot 6, is gone
    EXPECT_EQ(lines[32], L"NULL_ITEM=>  0.00);");
    ASSERT_FALSE(after_.at("journal"));
    // The deletion books no voice: no "billed.txt" where there was none.
    ASSERT_FALSE(before_.at("billed.txt"));
    EXPECT_FALSE(after_.at("billed.txt"));
  }
  Files before_, after_;
  std::vector<std::string> steps_;
};

TEST_F(Deleting, AFailedWriteAtAnyStepLeavesCountTableAndSourceAsBefore) {
  Reference();
  ASSERT_GT(steps_.size(), 5u);
  for (std::size_t step = 1; step <= steps_.size(); ++step) {
    const std::string what = "failing at step " + std::to_string(step) + " (" +
                             steps_[step - 1] + ")";
    Make_World();
    bool deleted = true;
    {
      money_test::Step_File_System faulty(money_test::Step_File_System::Mode::FAIL_ONCE,
                                          static_cast<int>(step));
      platform::Scoped_File_System scope(faulty);
      // A failed deletion throws, where a failed publication returns false. Only the input and
      // output error is caught, so any other exception fails the test.
      try {
        Delete();
      } catch (const platform::Io_Error&) {
        deleted = false;
      }
    }
    // Only emptying the journal, once every file is written, may fail and the deletion stand.
    EXPECT_EQ(deleted, step == steps_.size()) << what;
    if (!deleted) {
      const Files now = Now();
      EXPECT_EQ(now, before_) << what << ": changed" << Differences(now, before_);
      Expect_Table(3, "NIMBTRADE", what);
    } else {
      // The deletion stands although the journal could not be emptied; the recovery below has to
      // clear it without deleting a second item.
      Expect_Table(2, "NIMBHOST", what);
      {
        Q::Balance::Money_Guard guard;
        Q::Books_Journal::Recover(dir_);
      }
    }
    if (!deleted) Delete();  // once more, from where the failure left things
    const Files settled = Now();
    EXPECT_EQ(settled, after_) << what << ": differs" << Differences(settled, after_);
    Expect_Table(2, "NIMBHOST", what);
  }
}

TEST_F(Deleting, AKillAtAnyStepIsFinishedOrUndoneAtTheNextStart) {
  Reference();
  for (std::size_t step = 1; step <= steps_.size(); ++step) {
    const std::string what = "killed at step " + std::to_string(step) + " (" +
                             steps_[step - 1] + ")";
    Make_World();
    const int status = money_test::Crash_At_Step(static_cast<int>(step), [&] {
      Delete();
    });
    ASSERT_TRUE(money_test::Crashed_At_Its_Step(status)) << what << " status " << status;

    // The start-up: the books' recovery. No "billed.txt" either way.
    Clear();
    std::string line;
    {
      Q::Balance::Money_Guard guard;
      // The recovery returns a line on what it did. An empty line and one that says "dropped" are
      // both accepted; any other has to be the exact message that the change was finished.
      line = Q::Accountant::Recover_Books(dir_);
    }
    const Files now = Now();
    EXPECT_TRUE(now == before_ || now == after_)
        << what << ": from before" << Differences(now, before_) << ", from after"
        << Differences(now, after_);
    // Without a voice a whole journal is always finished.
    if (!line.empty() && line.find("dropped") == std::string::npos) {
      EXPECT_EQ(line, "q-books.journal: change of main-0.25.0a/src/lib/qod.ads, "
                      "qod.shared.id_count finished")
          << what;
    }
  }
}

TEST_F(Deleting, WithOneItemOrASourceWithoutItsPriceLineNothingChanges) {
  Make_World();
  platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads",
                      qod_test::Source({{"Nimbrunner", "NIMBRUNNER=>  1.00,"}}));
  platform::Save_File(dir_ / "qod.shared.id_count", std::string("\x01\0\0\0", 4));
  // Make_World loaded a table of three items, so it is initialised again from the source and the
  // count that hold one.
  items_.Init_Item_Table(dir_ / "main-0.25.0a");
  before_ = Now();
  // Slot 5 is the only product left. Deleting it is passed over without an exception, since a
  // count of 0 would lie below the accepted 1 to 5.
  Delete_Product_Item(items_, dir_, "main-0.25.0a", 5);
  EXPECT_EQ(Now(), before_);
  EXPECT_EQ(items_.Id_Count(), 1);
  // A source too short to hold the item's price line: refused, nothing written.
  Make_World();
  platform::Save_File(dir_ / "main-0.25.0a/src/lib/qod.ads", "1\n2\n3\n4\n5\n6\n");
  before_ = Now();
  EXPECT_THROW(Delete(), Qod::Editting::Source_Error);
  EXPECT_EQ(Now(), before_);
  Expect_Table(3, "NIMBTRADE", "short source");
}

TEST(Publish_Read_Line, EchoBackspaceAndEndOfInput) {
  std::string out;
  // The literal is split because a hex escape takes every hex digit that follows: "\x7fc" would be
  // read as one character instead of a delete key and the letter c.
  std::wstring keys = L"ab\x7f" L"c\r";
  std::size_t at = 0;
  auto reader = [&]() -> wchar_t { return keys.at(at++); };
  auto output = [&](std::string_view s) { out += s; };
  EXPECT_EQ(Read_Line(reader, output), L"ac");
  // A deleted character is wiped by stepping back, printing a blank and stepping back again. The
  // return key is echoed as a newline.
  EXPECT_EQ(out, "ab\b \bc\n");
  // Ctrl-D as the first key of a line is the end of input and throws.
  keys = L"\x04";
  at = 0;
  EXPECT_THROW(Read_Line(reader, output), platform::End_Error);
  // The line ends with a newline here and with a return above; both finish it.
  keys = L"x\x04\n";  // Ctrl-D inside a line is no end
  at = 0;
  EXPECT_EQ(Read_Line(reader, output), L"x");
}

}  // namespace
