#include "model/qod/qod-editting.hpp"

#include <algorithm>
#include <cctype>

#include "platform/files.hpp"
#include "platform/persistent.hpp"
#include "platform/wide.hpp"

namespace Qod::Editting {

namespace {

// Head and Tail frame the product names, each of which is followed by ", ", so Tail needs no comma
// in front. Their nine literals must stay those of Contact_Items and Text_Items, in the same
// order, or Check_Source refuses the line built from them; case does not matter.
constexpr std::wstring_view Head = L"type Id_Range is (Name, Email, Address, Phone, ";
constexpr std::wstring_view Tail = L"Null_Item, Objectif, Motivations, Objet, arguments);";

}  // namespace

// A letter is raised at the start and after each "_", and lowered elsewhere: "BLUE_INK" becomes
// "Blue_Ink". The bytes go through unsigned char because toupper and tolower are undefined for
// negative values other than EOF.
std::string Mixed_Case(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
    upper = (c == '_');
  }
  return out;
}

// Must stay readable by Priced_Item, which needs the name first and then "=>", since the planned
// lines are checked again after this one is inserted.
std::wstring Price_Line(std::string_view name, PRICE_TYPE price) {
  return platform::From_Latin1(name) + L"=> " + platform::From_Latin1(price.Image()) + L",";
}

namespace {

constexpr std::array<std::string_view, 4> Contact_Items{"NAME", "EMAIL", "ADDRESS", "PHONE"};
constexpr std::array<std::string_view, 5> Text_Items{"NULL_ITEM", "OBJECTIF", "MOTIVATIONS",
                                                     "OBJET", "ARGUMENTS"};
// The product in slot s has its price on line s + 26: the first on line 31.
constexpr std::size_t First_Price_Line = 31;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool Same_Literal(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// A carriage return counts as a blank, so one left at the end of a line does not spoil the match.
bool Is_Blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; }

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && Is_Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Is_Blank(text.back())) text.remove_suffix(1);
  return text;
}

// Plain ASCII letters only, so a name that passes Is_Identifier loses nothing when it is narrowed
// to Latin-1.
bool Is_Letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool Is_Digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// An identifier as the names of items are made: a letter, then letters, digits and "_".
bool Is_Identifier(std::wstring_view text) {
  if (text.empty() || !Is_Letter(text.front())) return false;
  for (wchar_t c : text)
    if (!(Is_Letter(c) || Is_Digit(c) || c == L'_')) return false;
  return true;
}

// The literals of an enumeration line "type Id_Range is ( ... );", as written; nothing when
// the line is not one.
std::optional<std::vector<std::string>> Enumeration_Literals(std::wstring_view line) {
  line = Trim(line);
  const auto open = line.find(L'(');
  const auto close = line.rfind(L')');
  if (open == std::wstring_view::npos || close == std::wstring_view::npos || close < open) {
    return std::nullopt;
  }
  // Nothing but ";" may follow the last ")", so a remark at the end of the line makes it no
  // enumeration.
  if (Trim(line.substr(close + 1)) != L";") return std::nullopt;
  // The head: "type", "Id_Range", "is", with any blanks between.
  std::vector<std::string> words;
  std::wstring word;
  for (wchar_t c : line.substr(0, open)) {
    if (Is_Blank(c)) {
      if (!word.empty()) words.push_back(Upper(platform::To_Latin1(word)));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  // Flushes the last word when no blank stands before the "(", as in "is(Name".
  if (!word.empty()) words.push_back(Upper(platform::To_Latin1(word)));
  if (words != std::vector<std::string>{"TYPE", "ID_RANGE", "IS"}) return std::nullopt;
  std::vector<std::string> literals;
  std::wstring_view list = line.substr(open + 1, close - open - 1);
  for (;;) {
    const auto comma = list.find(L',');
    // Without a comma, substr takes all that is left, which is the last literal. An empty list or
    // a comma before the ")" yields an empty literal, which is no identifier, so the line is
    // refused.
    const std::wstring_view literal = Trim(list.substr(0, comma));
    if (!Is_Identifier(literal)) return std::nullopt;
    literals.push_back(platform::To_Latin1(literal));
    if (comma == std::wstring_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return literals;
}

// The item a price line "<item>=> ..." prices; nothing for any other line.
std::optional<std::string> Priced_Item(std::wstring_view line) {
  line = Trim(line);
  std::size_t end = 0;
  while (end < line.size() && (Is_Letter(line[end]) || Is_Digit(line[end]) || line[end] == L'_'))
    ++end;
  const std::wstring_view name = line.substr(0, end);
  if (!Is_Identifier(name)) return std::nullopt;
  // Blanks may stand before the arrow, so "Ink => 2," prices "Ink". In "when Ink =>" the name read
  // is "when" and no arrow follows it, so that line prices nothing.
  if (!Trim(line.substr(end)).starts_with(L"=>")) return std::nullopt;
  return platform::To_Latin1(name);
}

}  // namespace

// Raises Source_Error at the first mismatch. `products` may be null; otherwise it is assigned at
// the very end, so a refused source leaves it as it was.
void Check_Source(const std::vector<std::wstring>& lines, std::int32_t count,
                  std::string_view shown, std::vector<std::string>* products) {
  // Does not return: the code below relies on that when it uses `literals` or indexes `lines`
  // after a failed test has been refused.
  const auto refuse = [&](std::size_t line, const std::string& why) {
    throw Source_Error(std::string(shown) + ":" + std::to_string(line) + ": " + why);
  };
  if (lines.size() > Source_Lines_Max) {
    throw Source_Error(std::string(shown) + ": more than " + std::to_string(Source_Lines_Max) +
                       " lines");
  }
  if (lines.size() < 5) refuse(5, "no such line, the item enumeration expected");
  const auto literals = Enumeration_Literals(lines[4]);
  if (!literals) refuse(5, "not the item enumeration \"type Id_Range is (...);\"");
  const std::size_t fixed = Contact_Items.size() + Text_Items.size();
  // The length test comes first and guards the subtraction below. With 11 literals, 0 to 3 are the
  // contact items, 4 and 5 the products, and 6 to 10 the text items.
  bool framed = literals->size() >= fixed;
  for (std::size_t i = 0; framed && i < Contact_Items.size(); ++i)
    framed = Same_Literal((*literals)[i], Contact_Items[i]);
  for (std::size_t i = 0; framed && i < Text_Items.size(); ++i)
    framed = Same_Literal((*literals)[literals->size() - Text_Items.size() + i], Text_Items[i]);
  if (!framed) {
    refuse(5, "the enumeration must begin with Name, Email, Address, Phone and end with "
              "Null_Item, Objectif, Motivations, Objet, Arguments");
  }
  // Compares the fixed literals too, ignoring case, so a product called "email" is refused as a
  // second Email.
  for (std::size_t i = 0; i < literals->size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (Same_Literal((*literals)[i], (*literals)[j]))
        refuse(5, (*literals)[i] + " declared twice");
  const std::vector<std::string> declared(literals->begin() + Contact_Items.size(),
                                          literals->end() - Text_Items.size());
  if (static_cast<std::int64_t>(declared.size()) != count) {
    refuse(5, std::to_string(declared.size()) + " product items, " +
                  std::string(Shared::Id_Count_File) + " holds " + std::to_string(count));
  }
  // Each product's price line at its place, spelling it as it likes; no other price line
  // but Null_Item's, once.
  std::vector<std::string> spelled;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    const std::size_t at = First_Price_Line + i;
    const auto item = at <= lines.size() ? Priced_Item(lines[at - 1]) : std::nullopt;
    if (!item || !Same_Literal(*item, declared[i]))
      refuse(at, "the price line of " + declared[i] + " expected");
    spelled.push_back(*item);
  }
  bool null_priced = false;
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    if (n >= First_Price_Line && n < First_Price_Line + declared.size()) continue;
    // Looks at the whole file, not just the lines near the prices: a line anywhere that begins
    // with a name and "=>" counts as a price line.
    const auto item = Priced_Item(lines[n - 1]);
    if (!item) continue;
    if (Same_Literal(*item, "NULL_ITEM") && !null_priced) {
      null_priced = true;
      continue;
    }
    const bool known = Same_Literal(*item, "NULL_ITEM") ||
                       std::any_of(declared.begin(), declared.end(),
                                   [&](const std::string& d) { return Same_Literal(d, *item); });
    refuse(n, known ? "a second price line of " + *item
                    : "the price line of " + *item + ", which line 5 does not declare");
  }
  if (products != nullptr) *products = std::move(spelled);
}

Item_Table::Item_Table(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::int32_t Item_Table::Stored_Count() const {
  // Exactly one 4-byte image: any other size is damage, not a count.
  const std::string name(Shared::Id_Count_File);
  const auto bytes = platform::Read_File_If_Exists(folder_ / Shared::Id_Count_File);
  // Without a count file the count already in memory stands, and it skips the range check below.
  if (!bytes) return id_count_;
  if (bytes->size() != 4) {
    const std::string message =
        name + ": " + std::to_string(bytes->size()) + " bytes, 4 expected";
    if (bytes->size() < 4) throw platform::End_Error(message);
    throw platform::Constraint_Error(message);
  }
  platform::Memory_Source source(*bytes);
  platform::Binary_Reader reader(source);
  const std::int32_t value = platform::Persistent_Traits<std::int32_t>::Read(reader);
  if (value < 1 || value > Id_Count_Max) {
    throw platform::Constraint_Error(name + ": " + std::to_string(value) +
                                     " product items, 1 .. " + std::to_string(Id_Count_Max) +
                                     " expected");
  }
  return value;
}

// The count is assigned after Stored_Count has returned, so a damaged file leaves the old one in
// place.
void Item_Table::Read_Id_Count() { id_count_ = Stored_Count(); }

std::string Item_Table::Shown(const std::filesystem::path& file) const {
  const std::filesystem::path relative = file.lexically_relative(folder_);
  // An empty result means the path cannot be expressed relative to the folder, and a leading ".."
  // that it lies outside; both are then shown as given. The empty test must come first, as an
  // empty path has no first part to look at.
  if (relative.empty() || *relative.begin() == "..") return file.generic_string();
  return relative.generic_string();
}

Item_Table::Loaded Item_Table::Load(const std::filesystem::path& root) const {
  Loaded loaded;
  loaded.Count = Stored_Count();
  const std::filesystem::path file = root / Source_Path;
  loaded.Lines = platform::Read_Wide_Lines(file);
  Check_Source(loaded.Lines, loaded.Count, Shown(file), &loaded.Products);
  return loaded;
}

// Slot 0 stays empty, the contact items take 1 to 4, the products start at 5 and the text items
// follow directly: with two products they begin at slot 7. No bound is checked here, so the list
// must not exceed Id_Count_Max; Load and Plan_Add_Item see to that.
Item_Table::Slots Item_Table::Filled(const std::vector<std::string>& products) {
  Slots items{};
  std::size_t s = 1;
  for (std::string_view item : Contact_Items) items[s++] = std::string(item);
  for (const std::string& item : products) items[s++] = item;
  for (std::string_view item : Text_Items) items[s++] = std::string(item);
  return items;
}

void Item_Table::Init_Item_Table(const std::filesystem::path& root) {
  Loaded loaded = Load(root);
  // Reached only when both files were read and agree, so a failed load keeps the former names and
  // count.
  items_ = Filled(loaded.Products);
  id_count_ = loaded.Count;
}

namespace {
std::string Slot_Text(const std::array<std::optional<std::string>, Slot_Last + 1>& items,
                      std::int32_t index) {
  if (index < 4 || index > 9) throw platform::Constraint_Error("item slot outside 4 .. 9");
  const auto& text = items[static_cast<std::size_t>(index)];
  return text ? *text : std::string();
}
}  // namespace

// Uses the same Persistent_Traits as Stored_Count, so the image reads back as the number written.
std::string Id_Count_Image(std::int32_t count) {
  platform::Binary_Writer writer;
  platform::Persistent_Traits<std::int32_t>::Write(writer, count);
  return std::string(writer.Bytes());
}

std::string Item_Table::Item_Name(std::int32_t index) const {
  return Slot_Text(items_, index);
}

// Covers the contact and text items as well as the products, and ignores case.
bool Item_Table::Is_Item(std::string_view name) const {
  return std::any_of(items_.begin(), items_.end(), [&](const std::optional<std::string>& item) {
    return item && Same_Literal(*item, name);
  });
}

std::wstring Item_Table::Enumeration(const Slots& items, std::int32_t count) {
  if (count > Id_Count_Max) throw platform::Constraint_Error("item slot above 9");
  std::wstring line(Head);
  // Slot 5 is the first product; an empty table still names the model's own first product.
  const std::string first = items[5] ? *items[5] : std::string("NIMBRUNNER");
  line += platform::From_Latin1(Mixed_Case(first)) + L", ";
  // The last product sits in slot count + 4: a count of 3 adds slots 6 and 7 after the first
  // product in slot 5, and a count of 1 adds none.
  for (std::int32_t s = 6; s <= count + 4; ++s) {
    line += platform::From_Latin1(Slot_Text(items, s)) + L", ";
  }
  line += Tail;
  return line;
}

std::wstring Item_Table::Id_Range_Line() {
  // The count is read afresh but the names come from the table, so the table must already hold the
  // products that belong to that count.
  Read_Id_Count();
  return Enumeration(items_, id_count_);
}

Added_Item Item_Table::Plan_Add_Item(const std::filesystem::path& root, std::string_view name,
                                     PRICE_TYPE price) {
  Loaded loaded = Load(root);
  const std::int32_t n = loaded.Count;
  if (n >= Id_Count_Max) throw platform::Constraint_Error("no room for another product item");
  // Checked against the full set of items, so a new product can be called neither "phone" nor the
  // name of an existing product in another case.
  for (const auto& item : Filled(loaded.Products)) {
    if (item && Same_Literal(*item, name)) {
      throw platform::Constraint_Error(std::string(name) + " is already an item of " +
                                       Shown(root / Source_Path));
    }
  }
  Added_Item added;
  added.Name = std::string(name);
  added.Id_Count = n + 1;
  added.Products = loaded.Products;
  added.Products.push_back(added.Name);
  const Slots items = Filled(added.Products);
  std::vector<std::wstring>& lines = loaded.Lines;
  lines[4] = Enumeration(items, added.Id_Count);
  // After the last product's price line (the source was checked to hold it): before
  // Null_Item's, which closes the prices.
  const std::size_t at = First_Price_Line + static_cast<std::size_t>(n);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at - 1), Price_Line(name, price));
  Check_Source(lines, added.Id_Count, Shown(root / Source_Path));
  added.Count_Image = Id_Count_Image(added.Id_Count);
  added.Source_Text = platform::Wide_Lines_Text(lines);
  return added;
}

void Item_Table::Take_Added_Item(const Added_Item& added) {
  items_ = Filled(added.Products);
  id_count_ = added.Id_Count;
}

std::optional<Removed_Item> Item_Table::Plan_Remove_Item(const std::filesystem::path& root,
                                                         std::int32_t index) {
  Loaded loaded = Load(root);
  // The last product cannot be removed, which is reported by an empty result rather than an error.
  // This comes before the slot test, so with one product left the index does not matter.
  if (loaded.Count == 1) return std::nullopt;
  if (index < 5 || index > loaded.Count + 4) {
    throw platform::Constraint_Error("no product item in slot " + std::to_string(index));
  }
  Removed_Item removed;
  removed.Index = index;
  removed.Id_Count = loaded.Count - 1;
  removed.Products = loaded.Products;
  removed.Products.erase(removed.Products.begin() + (index - 5));
  std::vector<std::wstring>& lines = loaded.Lines;
  lines[4] = Enumeration(Filled(removed.Products), removed.Id_Count);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(First_Price_Line - 1) + (index - 5));
  Check_Source(lines, removed.Id_Count, Shown(root / Source_Path));
  removed.Count_Image = Id_Count_Image(removed.Id_Count);
  removed.Source_Text = platform::Wide_Lines_Text(lines);
  return removed;
}

// Works from the plan alone and reads no file, so the table ends up with exactly the names and
// count that the planned text was checked for.
void Item_Table::Take_Removed_Item(const Removed_Item& removed) {
  items_ = Filled(removed.Products);
  id_count_ = removed.Id_Count;
}

}  // namespace Qod::Editting
