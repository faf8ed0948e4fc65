#include "agents/admin/q-agence-publish.hpp"

#include <cctype>
#include <cmath>
#include <mutex>
#include <vector>

#include "lib/q/q-main_game.hpp"
#include "lib/q/q-versions.hpp"
#include "model/q-balance.hpp"
#include "model/q-books_journal.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/wide.hpp"
#include "servers/q-catalogue.hpp"

namespace Q::Agence::Publish {

namespace {

constexpr std::int64_t Nanoseconds_Per_Hour = 3'600'000'000'000;

std::wstring Padded(std::wstring_view text) {
  std::wstring field(text.substr(0, Q::Accountant::Name_Length));
  field.resize(Q::Accountant::Name_Length, L' ');
  return field;
}

}  // namespace

std::wstring Read_Line(const Key_Reader& keys, const Output_Function& output, std::size_t limit) {
  std::wstring line;
  for (;;) {
    const wchar_t key = keys();
    if (key == L'\n' || key == L'\r') {
      output("\n");
      return line;
    }
    if (key == 4 && line.empty()) throw platform::End_Error("end of input");
    if (key == 8 || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        output("\b \b");
      }
      continue;
    }
    if (key < 32 || line.size() >= limit) continue;
    line.push_back(key);
    output(platform::To_UTF8(std::wstring_view(&key, 1)));
  }
}

bool Valid_Product_Name(std::string_view name) {
  if (name.empty() || name.size() > 24) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) || static_cast<unsigned char>(name[0]) > 127) {
    return false;
  }
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u > 127 || !(std::isalnum(u) || c == '_')) return false;
  }
  return true;
}

Pricing Price_Project(const Q::Project::PROJECT_RECORD& project, float rate) {
  const float hours = static_cast<float>(static_cast<double>(project.Work_Time.count()) /
                                         static_cast<double>(Nanoseconds_Per_Hour));
  const float price = (hours + static_cast<float>(project.Work_Days) * 24.0f) * rate;
  if (!std::isfinite(price)) throw platform::Constraint_Error("price out of range");
  const double smalls = std::nearbyint(static_cast<double>(price) * 128.0);
  if (smalls < 0.0 || smalls > static_cast<double>(Qod::PRICE_TYPE::Last_Count)) {
    throw platform::Constraint_Error("price out of range");
  }
  Pricing p;
  p.Price = Qod::PRICE_TYPE::From_Count(static_cast<std::int64_t>(smalls));
  p.Unit_Price = Qod::PRICE_TYPE::From_Count(p.Price.Count() / 1000);
  const std::int64_t unit_ht = p.Unit_Price.Hundredths();
  p.Unit_HT = Q::Accountant::Price::From_Count(unit_ht);
  // 1000 x Unit_Price is count x 3125 / 4 hundredths: to the nearest cent, a half up (the
  // price is never negative, so up is away from zero).
  p.Total_HT = Q::Accountant::Amount::From_Count((p.Unit_Price.Count() * 3125 + 2) / 4);
  // 10 % of the whole HT amount, to the nearest cent.
  p.Total_TVA = Q::Accountant::Amount::From_Count((p.Total_HT.Count() + 5) / 10);
  p.Total_TTC = Q::Accountant::Amount::From_Count(p.Total_HT.Count() + p.Total_TVA.Count());
  // The product's tax: 10 % of its whole unit price as listed, to the nearest cent.
  p.Product_Tax_Hundredths = (unit_ht + 5) / 10;
  return p;
}

bool Publish_Product(Context& c) {
  const auto put_line = [&](std::string_view text) {
    c.Output(text);
    c.Output("\n");
  };
  // A refusal or a failure stays on screen until a key: the caller's redraw comes after it.
  const auto wait_key = [&] {
    c.Output("Press any key to continue");
    c.Keys();
    c.Output("\n");
  };
  const auto tell = [&](std::string_view text) {
    put_line(text);
    wait_key();
  };
  // The table is read from the order model's source as it is now: a source or an item count
  // that does not read is said before anything is asked, and nothing is published on it.
  const std::filesystem::path source = c.Root / Qod::Editting::Source_Path;
  try {
    c.Items->Init_Item_Table(c.Folder / c.Root);
  } catch (const platform::Error& error) {
    tell(std::string("Not published: ") + error.what());
    return false;
  }
  c.Output("Enter name : ");
  const std::string name = platform::To_Latin1(Read_Line(c.Keys, c.Output, 256));
  if (!Valid_Product_Name(name)) {
    c.Output("\a");
    return false;
  }
  c.Output("Version : ");
  const auto version =
      Q::Versions::Version_IO::Value(platform::To_Latin1(Read_Line(c.Keys, c.Output, 256)));

  // What changes nothing comes first.
  if (c.Items->Id_Count() >= Qod::Editting::Id_Count_Max) {
    tell("No room for another product item");
    return false;
  }
  if (c.Items->Is_Item(name)) {
    tell(name + " is already an item of " + source.generic_string());
    return false;
  }
  if (c.Catalogue == nullptr) {
    tell("No catalogue");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(c.Catalogue->Lock);
    if (c.Catalogue->Table.Last() >= c.Catalogue->Table.Capacity()) {
      tell("Catalogue is full");
      return false;
    }
  }
  Q::Projects_Manager::Project_Access project;
  if (c.Projects != nullptr) {
    std::lock_guard<Q::Projects_Manager::List_Lock> guard(c.Projects->Lock);
    for (const auto& p : c.Projects->Projects) {
      if (p && p->Name == name) {
        project = p;
        break;
      }
    }
  }
  std::wstring description;
  if (project) {
    const std::filesystem::path abstract =
        c.Folder / (name + "-" + Q::Versions::Version_IO::Image(version, '.')) / "Abstract.txt";
    try {
      const auto lines = platform::Read_Wide_Lines(abstract);
      if (!lines.empty()) description = lines.front();
    } catch (const platform::Error&) {
      tell("Cannot read " + abstract.string());
      return false;
    }
  }

  // Without a project nothing is published: no item is left behind to name a product that
  // never reaches the catalogue.
  if (!project) {
    tell("No project named " + name);
    return false;
  }

  Pricing pricing;
  try {
    pricing = Price_Project(*project, c.Rate);
  } catch (const platform::Constraint_Error&) {
    tell("Price out of range");
    return false;
  }
  c.Output("Price is :" + pricing.Unit_Price.Image() + "$");
  put_line("Set price...");

  // Everything the publication writes is made first, and reaches disk in the invoice's commit:
  // the item count, the order-model source and the catalogue are on file exactly when the paid
  // invoice is.
  Qod::Editting::Added_Item added;
  try {
    added = c.Items->Plan_Add_Item(c.Folder / c.Root, name, pricing.Unit_Price);
  } catch (const platform::Error& error) {
    tell(std::string("Cannot add the item: ") + error.what());
    return false;
  }

  Q::Accountant::VOICE_LINE_RECORD line = Q::Accountant::Null_Line();
  line.Number = 0;
  line.Name = Padded(platform::From_Latin1(name));
  line.Account_Num = 10;
  line.Unit_HT = pricing.Unit_HT;
  line.TVA_Rate = Q::Accountant::Rate::From_Count(1000);
  line.Quantity = 1000.0f;
  line.Total_HT = pricing.Total_HT;
  line.Total_TVA = pricing.Total_TVA;
  line.Total_TTC = pricing.Total_TTC;
  Q::Accountant::INVOICE_RECORD invoice(Q::Accountant::Null_Invoice());
  invoice.Add_Line(line);
  invoice.Peer_Name = Padded(c.Author);

  auto product = std::make_shared<Q::Main_Game::PRODUCT_CLASS>();
  product->Product_Name = name;
  product->Product_Description = description;
  product->Product_Page = name + ".html";
  product->Unit_HT = Q::Main_Game::Unit_HT_Type::From_Count(pricing.Unit_HT.Count());
  product->TVA_Rate = Q::Main_Game::TVA_Rate_Type::From_Count(1000);
  product->Total_TVA = Q::Main_Game::Total_TVA_Type::From_Count(pricing.Product_Tax_Hundredths);
  product->Total_TTC = Q::Main_Game::Total_TTC_Type::From_Count(pricing.Unit_HT.Count() +
                                                               pricing.Product_Tax_Hundredths);
  std::string catalogue_text;
  {
    // This dialog is the catalogue's only writer while the agency runs: the table copied here
    // is still the table when the product is appended below.
    std::lock_guard<std::mutex> lock(c.Catalogue->Lock);
    Q::Main_Game::main_game listed = c.Catalogue->Table;
    listed.Append(product);
    catalogue_text = Q::Catalogue::Products_Text(listed, nullptr);
  }

  std::vector<Q::Books_Journal::File_Change> more{
      {std::string(Q::Catalogue::Products_Filename), std::nullopt, catalogue_text},
      {std::string(Qod::Shared::Id_Count_File), std::nullopt, added.Count_Image},
      {source.generic_string(), std::nullopt, added.Source_Text},
  };
  bool paid = false;
  bool failed = false;
  {
    Q::Balance::Money_Guard guard;
    try {
      paid = Q::Accountant::Pay_And_File_Invoice(invoice, c.Folder / "billed.txt",
                                                 Q::Accountant::Accountant(),
                                                 Q::Accountant::Stock_Move::HARD_IN,
                                                 std::move(more));
    } catch (const platform::Io_Error& error) {
      // The commit was undone: no file and nothing in memory changed.
      put_line(std::string("Invoice not saved: ") + error.what());
      failed = true;
    } catch (const std::exception& error) {
      // Refused before any file changed: the books full, the stock table full.
      put_line(std::string("Not published: ") + error.what());
      failed = true;
    }
  }
  if (failed || !paid) {
    // Unpaid, the books have said why (the money available against the price).
    wait_key();
    return false;
  }

  c.Items->Take_Added_Item(added);
  {
    std::lock_guard<std::mutex> lock(c.Catalogue->Lock);
    c.Catalogue->Table.Append(product);
  }
  return true;
}

// The commit carries no voice, so a journal left by a crash is finished at the next start.
void Delete_Product_Item(Qod::Editting::Item_Table& Items, const std::filesystem::path& Folder,
                         const std::filesystem::path& Root, std::int32_t Slot) {
  const std::optional<Qod::Editting::Removed_Item> removed =
      Items.Plan_Remove_Item(Folder / Root, Slot);
  if (!removed) return;
  Q::Books_Journal::Commit commit;  // no voice file
  commit.Files = {
      {(Root / Qod::Editting::Source_Path).generic_string(), std::nullopt, removed->Source_Text},
      {std::string(Qod::Shared::Id_Count_File), std::nullopt, removed->Count_Image},
  };
  {
    Q::Balance::Money_Guard guard;
    Q::Books_Journal::Apply(Folder, std::move(commit));
  }
  Items.Take_Removed_Item(*removed);
}

}  // namespace Q::Agence::Publish
