// The product publishing dialog: a current project becomes a product of the catalogue, priced
// from its work time, paid for as an invoice, entered into the hardware stocks and listed for
// the products server.
//
// Threads: runs on the calling agent's thread and reads its two lines itself. The commit is
// made under Q::Balance::Money_Lock(), the catalogue read and appended under the catalogue's
// lock (never both held); the item table is the caller's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/q-accountant.hpp"
#include "model/q-projects_manager.hpp"
#include "model/qod/qod-editting.hpp"
#include "servers/q-servers.hpp"

namespace Q::Agence::Publish {

// The author's name, the invoice's peer: a setting (at most 32 characters).
inline constexpr std::wstring_view Default_Author = L"Pelora";

// Reads one key; raises platform::End_Error when the input has ended.
using Key_Reader = std::function<wchar_t()>;
using Output_Function = std::function<void(std::string_view)>;

// Reads keys up to a line feed (or carriage return), echoing each one to `output`; backspace
// (8 or 127) takes back the last character. Ctrl-D as the first key of a line is the end of
// input (platform::End_Error), as is the end of the keys. At most `limit` characters are kept.
std::wstring Read_Line(const Key_Reader& keys, const Output_Function& output,
                       std::size_t limit = 256);

// What "Enter name : " accepts: a letter, then letters, digits and "_", 24 at most (the name
// becomes a source literal, an order field of 24, a directory and a page name).
bool Valid_Product_Name(std::string_view name);

// The amounts of a publication, from the project's work time and the rate.
struct Pricing {
  Qod::PRICE_TYPE Price;
  Qod::PRICE_TYPE Unit_Price;             // Price / 1000, truncated to 1/128
  Q::Accountant::Price Unit_HT;           // Unit_Price truncated to hundredths
  Q::Accountant::Amount Total_HT;         // 1000 x Unit_Price, rounded to the cent
  Q::Accountant::Amount Total_TVA;        // 10 % of Total_HT, rounded to the cent
  Q::Accountant::Amount Total_TTC;
  std::int64_t Product_Tax_Hundredths;    // 10 % of Unit_HT, rounded to the cent
};
// Constraint_Error when the price leaves the order model's range.
Pricing Price_Project(const Q::Project::PROJECT_RECORD& project, float rate);

struct Context {
  // Where `main` started, the money folder (Q::Balance::Folder()): billed.txt, the catalogue,
  // the item count, the project folders.
  std::filesystem::path Folder;
  std::filesystem::path Root;       // the program's own tree ("main-0.25.0a"), relative to Folder
  float Rate = 160.0f;
  const Q::Projects_Manager::PROJECTS_MANAGER_RECORD* Projects = nullptr;
  Q::Servers::Catalogue* Catalogue = nullptr;  // null: nothing can be listed
  Qod::Editting::Item_Table* Items = nullptr;
  Key_Reader Keys;
  Output_Function Output;
  std::wstring Author{Default_Author};
};

// Runs the dialog and returns whether the invoice was paid. A refused name rings the bell and
// changes nothing. A paid publication is one commit of the books (the invoice, its stock, the
// balance and the counter, the catalogue "main_game.txt" with the new product, the item count
// and the order-model source): after a crash or a failed write they are on disk all together
// or not at all. The item table is read again from the source and the count first: when they
// do not read (Item_Table::Init_Item_Table) that is said before anything is asked. A name that
// is already an item, an unknown project, a price out of range, an order-model source that cannot
// take the item, an unpaid invoice (money short) or a failed write leave every file, the table
// and the catalogue as they were; a line says why and stays, followed by "Press any key to
// continue", until one key is read. End of input ends the dialog at once (platform::End_Error
// reaches the caller).
bool Publish_Product(Context& context);

// WOPR's "Del product" for the item in `Slot` (5 .. Id_Count + 4): the lowered item count and
// the order-model source under Folder / Root without the item reach disk in one commit of the
// books, as a publication's files do, and only then does the table follow. With one item
// nothing changes. A failure (a source that cannot lose the item, a failed write) raises with
// the count, the table and the source as before; a crash between the writes is finished at
// the next start.
void Delete_Product_Item(Qod::Editting::Item_Table& Items, const std::filesystem::path& Folder,
                         const std::filesystem::path& Root, std::int32_t Slot);

}  // namespace Q::Agence::Publish
