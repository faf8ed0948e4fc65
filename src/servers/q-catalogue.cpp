/*
 * Carries a product table to and from a text file whose only structure is the order of its lines,
 * so Put_Product and Get_Product must handle the same seven fields in the same sequence. Saving
 * builds the whole text in memory before Save_File is called. Loading fills one new product at a
 * time and appends it only once all its fields are read. Both directions echo lines through
 * Echo_Line.
 */
#include "servers/q-catalogue.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "platform/files.hpp"
#include "platform/wide.hpp"

namespace Q::Catalogue {

using Q::Main_Game::PRODUCT_CLASS;

namespace {

// An empty Echo means no output; the test is needed because calling an empty std::function throws.
void Echo_Line(const Output_Function& Echo, std::wstring_view line) {
  if (Echo) Echo(platform::To_UTF8(line) + "\n");
}

void Put(Q::Tree_Format::Wide_Output& File, const Output_Function& Echo, std::wstring_view line) {
  File.Put_Line(line);
  Echo_Line(Echo, line);
}

template <class Amount>
Amount Get_Amount(Q::Tree_Format::Wide_Input& File, const Output_Function& Echo,
                  const char* What) {
  // Read outside the try, so the end of the file or bad UTF-8 passes through unchanged and is not
  // reported as a wrong amount.
  const std::string line = platform::To_Latin1(File.Get_Line());
  Amount value;
  try {
    value = Amount::Value(line);
  } catch (const platform::Constraint_Error&) {
    // Images of amounts that are not negative start with a blank, as in " 1234.50"; it is cut so
    // that the range in the message has no doubled blank.
    auto image = [](std::int64_t count) {
      std::string text = Amount::From_Count(count).Image();
      return text.front() == ' ' ? text.substr(1) : text;
    };
    throw platform::Constraint_Error(std::string("not ") + What + " (" + image(Amount::First) +
                                     " .. " + image(Amount::Last) + ")");
  }
  // Echoes the parsed value's image, not the line as read, so the output shows what was stored.
  Echo_Line(Echo, platform::From_Latin1(value.Image()));
  return value;
}

std::string Get_Narrow(Q::Tree_Format::Wide_Input& File, const Output_Function& Echo) {
  std::string value = platform::To_Latin1(File.Get_Line());
  Echo_Line(Echo, platform::From_Latin1(value));
  return value;
}

}  // namespace

void Put_Product(Q::Tree_Format::Wide_Output& File, const PRODUCT_CLASS& Product,
                 const Output_Function& Echo) {
  // An absent text still takes its line, since leaving it out would shift every later field; it
  // reads back as an empty text, no longer absent.
  auto narrow = [](const std::optional<std::string>& text) {
    return text ? platform::From_Latin1(*text) : std::wstring();
  };
  Put(File, Echo, narrow(Product.Product_Name));
  Put(File, Echo, Product.Product_Description.value_or(L""));
  Put(File, Echo, narrow(Product.Product_Page));
  Put(File, Echo, platform::From_Latin1(Product.Unit_HT.Image()));
  Put(File, Echo, platform::From_Latin1(Product.TVA_Rate.Image()));
  Put(File, Echo, platform::From_Latin1(Product.Total_TVA.Image()));
  Put(File, Echo, platform::From_Latin1(Product.Total_TTC.Image()));
}

void Get_Product(PRODUCT_CLASS& Product, Q::Tree_Format::Wide_Input& File,
                 const Output_Function& Echo) {
  Product.Product_Name = Get_Narrow(File, Echo);
  // Kept wide, unlike the name and the page, so characters above 255 survive here.
  Product.Product_Description = File.Get_Line();
  Echo_Line(Echo, *Product.Product_Description);
  Product.Product_Page = Get_Narrow(File, Echo);
  Product.Unit_HT = Get_Amount<Q::Main_Game::Unit_HT_Type>(File, Echo, "a price before VAT");
  Product.TVA_Rate = Get_Amount<Q::Main_Game::TVA_Rate_Type>(File, Echo, "a VAT rate");
  Product.Total_TVA = Get_Amount<Q::Main_Game::Total_TVA_Type>(File, Echo, "a VAT amount");
  Product.Total_TTC = Get_Amount<Q::Main_Game::Total_TTC_Type>(File, Echo, "a price with VAT");
}

std::string Products_Text(const Q::Main_Game::main_game& Table, const Output_Function& Echo) {
  Q::Tree_Format::Wide_Output file;
  // Positions count from 1 and include Last, so an empty table skips the loop and gives empty
  // text.
  for (std::size_t i = 1; i <= Table.Last(); ++i) Put_Product(file, *Table.Product(i), Echo);
  return std::string(file.Content());
}

void Save_Products(const Q::Main_Game::main_game& Table, const std::filesystem::path& Folder,
                   const Output_Function& Echo) {
  platform::Save_File(Folder / Products_Filename, Products_Text(Table, Echo));
}

void Load_Products(Q::Main_Game::main_game& Table, const std::filesystem::path& Folder,
                   const Output_Function& Echo) {
  const auto path = Folder / Products_Filename;
  // Only a missing file is "not found": a link loop or a folder that cannot be entered is
  // opened all the same, so that the refusal says why.
  std::error_code ec;
  if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
    if (Echo) Echo("Products file : main_game.txt : not found.\n");
    throw Products_Not_Found("main_game.txt: not found");
  }
  auto file = Q::Tree_Format::Wide_Input::Open(path);
  // A refusal names the file and the line where reading stopped.
  try {
    while (!file.End_Of_File()) {
      auto product = std::make_shared<PRODUCT_CLASS>();
      try {
        Get_Product(*product, file, Echo);
      } catch (const platform::End_Error&) {
        return;  // a truncated last product: keep the ones before it
      }
      // Tested after a whole product is read: a file that exactly fills the table loads, and a
      // truncated product after that is dropped without this error.
      if (Table.Last() >= Table.Capacity())
        throw platform::Constraint_Error("more than " + std::to_string(Table.Capacity()) +
                                         " products");
      Table.Append(std::move(product));
    }
  } catch (const platform::Constraint_Error& error) {
    // Rethrown with the same type, so callers can still tell a bad value from bad UTF-8.
    throw platform::Constraint_Error(file.Where() + error.what());
  } catch (const platform::Encoding_Error& error) {
    throw platform::Encoding_Error(file.Where() + error.what());
  }
}

}  // namespace Q::Catalogue
