#include "model/qod/qod-editting.hpp"

#include <cctype>

#include "platform/files.hpp"
#include "platform/persistent.hpp"
#include "platform/wide.hpp"

namespace Qod::Editting {

namespace {

constexpr std::wstring_view Head = L"type Id_Range is (Name, Email, Address, Phone, ";
constexpr std::wstring_view Tail = L"Null_Item, Objectif, Motivations, Objet, arguments);";

platform::Persistent<std::int32_t> Count_Value(const std::filesystem::path& folder) {
  return platform::Persistent<std::int32_t>(folder, std::string(Shared::Id_Count_File), 1);
}

}  // namespace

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

std::wstring Price_Line(std::string_view name, PRICE_TYPE price) {
  return platform::From_Latin1(name) + L"=> " + platform::From_Latin1(price.Image()) + L",";
}

Item_Table::Item_Table(std::filesystem::path folder) : folder_(std::move(folder)) {}

void Item_Table::Read_Id_Count() {
  auto bytes = platform::Read_File_If_Exists(folder_ / Shared::Id_Count_File);
  if (!bytes) return;
  const std::int32_t value = Count_Value(folder_).Get();
  if (value < 1) throw platform::Constraint_Error("qod.shared.id_count below 1");
  id_count_ = value;
}

void Item_Table::Write_Id_Count() const { Count_Value(folder_).Set(id_count_); }

void Item_Table::Init_Item_Table() {
  for (std::size_t p = 0; p < platform::Count<Id_Range>(); ++p) {
    items_[static_cast<std::size_t>(p + 1)] =
        std::string(platform::Image(platform::Val<Id_Range>(static_cast<long long>(p))));
  }
}

void Item_Table::Add_Item(std::string_view name) {
  Read_Id_Count();
  const std::int32_t n = id_count_;
  if (n >= Id_Count_Max) throw platform::Constraint_Error("no room for another product item");
  items_[static_cast<std::size_t>(n + 5)] = std::string(name);
  id_count_ = n + 1;
  Write_Id_Count();
}

void Item_Table::Remove_Item(std::int32_t index) {
  Read_Id_Count();
  if (id_count_ == 1) return;
  if (index < 0) throw platform::Constraint_Error("negative item slot");
  Shift_Down(items_, index);
  id_count_ -= 1;
  Write_Id_Count();
}

namespace {
std::string Slot_Text(const std::array<std::optional<std::string>, Slot_Last + 1>& items,
                      std::int32_t index) {
  if (index < 4 || index > 9) throw platform::Constraint_Error("item slot outside 4 .. 9");
  const auto& text = items[static_cast<std::size_t>(index)];
  return text ? *text : std::string();
}
}  // namespace

std::string Id_Count_Image(std::int32_t count) {
  platform::Binary_Writer writer;
  platform::Persistent_Traits<std::int32_t>::Write(writer, count);
  return std::string(writer.Bytes());
}

std::string Item_Table::Item_Name(std::int32_t index) const {
  return Slot_Text(items_, index);
}

std::wstring Item_Table::Enumeration(const Slots& items, std::int32_t count) {
  if (count > Id_Count_Max) throw platform::Constraint_Error("item slot above 9");
  std::wstring line(Head);
  // Slot 5 is the first product; an empty table still names the model's own first product.
  const std::string first = items[5] ? *items[5] : std::string("NIMBRUNNER");
  line += platform::From_Latin1(Mixed_Case(first)) + L", ";
  for (std::int32_t s = 6; s <= count + 4; ++s) {
    line += platform::From_Latin1(Slot_Text(items, s)) + L", ";
  }
  line += Tail;
  return line;
}

std::wstring Item_Table::Id_Range_Line() {
  Read_Id_Count();
  return Enumeration(items_, id_count_);
}

std::vector<std::wstring> Item_Table::Read_Source(const std::filesystem::path& file) {
  std::vector<std::wstring> lines = platform::Read_Wide_Lines(file);
  // A final line end leaves no line of its own; only a source longer than the buffer counts.
  if (lines.size() > Source_Lines_Max) {
    throw Source_Error(file.string() + " holds more than 115 lines");
  }
  if (lines.size() < 5) throw Source_Error(file.string() + " has no enumeration line");
  return lines;
}

std::string Item_Table::Source_With_Item(const std::filesystem::path& file, const Slots& items,
                                         std::int32_t count, PRICE_TYPE price) {
  const std::wstring enumeration = Enumeration(items, count);
  std::vector<std::wstring> lines = Read_Source(file);
  const std::size_t at = static_cast<std::size_t>(count + 30);  // line number, from 1
  if (lines.size() >= Source_Lines_Max) throw Source_Error("source buffer full");
  if (at > lines.size() + 1) throw Source_Error("source too short for the price line");
  lines[4] = enumeration;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at - 1),
               Price_Line(Slot_Text(items, count + 4), price));
  return platform::Wide_Lines_Text(lines);
}

void Item_Table::Edit_Spec_Add_Item(const std::filesystem::path& root, std::string_view,
                                    PRICE_TYPE price) {
  Read_Id_Count();
  const std::filesystem::path file = root / Source_Path;
  platform::Save_File(file, Source_With_Item(file, items_, id_count_, price));
}

Added_Item Item_Table::Plan_Add_Item(const std::filesystem::path& root, std::string_view name,
                                     PRICE_TYPE price) {
  Read_Id_Count();
  const std::int32_t n = id_count_;
  if (n >= Id_Count_Max) throw platform::Constraint_Error("no room for another product item");
  Slots items = items_;
  items[static_cast<std::size_t>(n + 5)] = std::string(name);
  Added_Item added;
  added.Name = std::string(name);
  added.Id_Count = n + 1;
  added.Count_Image = Id_Count_Image(n + 1);
  added.Source_Text = Source_With_Item(root / Source_Path, items, n + 1, price);
  return added;
}

void Item_Table::Take_Added_Item(const Added_Item& added) {
  items_[static_cast<std::size_t>(added.Id_Count + 4)] = added.Name;
  id_count_ = added.Id_Count;
}

void Item_Table::Shift_Down(Slots& items, std::int32_t index) {
  for (std::int32_t s = index; s < Slot_Last; ++s) {
    items[static_cast<std::size_t>(s)] = items[static_cast<std::size_t>(s + 1)];
  }
}

std::string Item_Table::Source_Without_Item(const std::filesystem::path& file, const Slots& items,
                                            std::int32_t count, std::int32_t index) {
  const std::wstring enumeration = Enumeration(items, count);
  std::vector<std::wstring> lines = Read_Source(file);
  const std::int64_t at = static_cast<std::int64_t>(index) + 26;
  if (at < 6 || at > static_cast<std::int64_t>(lines.size())) {
    throw Source_Error("no price line for that item");
  }
  lines[4] = enumeration;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at - 1));
  return platform::Wide_Lines_Text(lines);
}

void Item_Table::Edit_Spec_Remove_Item(const std::filesystem::path& root, std::int32_t index) {
  Read_Id_Count();
  const std::filesystem::path file = root / Source_Path;
  platform::Save_File(file, Source_Without_Item(file, items_, id_count_, index));
}

std::optional<Removed_Item> Item_Table::Plan_Remove_Item(const std::filesystem::path& root,
                                                         std::int32_t index) {
  Read_Id_Count();
  if (id_count_ == 1) return std::nullopt;
  if (index < 0) throw platform::Constraint_Error("negative item slot");
  Slots items = items_;
  Shift_Down(items, index);
  Removed_Item removed;
  removed.Index = index;
  removed.Id_Count = id_count_ - 1;
  removed.Count_Image = Id_Count_Image(removed.Id_Count);
  removed.Source_Text = Source_Without_Item(root / Source_Path, items, removed.Id_Count, index);
  return removed;
}

void Item_Table::Take_Removed_Item(const Removed_Item& removed) {
  Shift_Down(items_, removed.Index);
  id_count_ = removed.Id_Count;
}

}  // namespace Qod::Editting
