// The product identity items of the order model: the persistent count of product items, the
// in-memory table of item names, and the rewrite of the order model's own source text when a
// product is published or deleted.
//
// Threads: an Item_Table belongs to the agent that made it (the WOPR agent, whose publishing
// dialog and delete command run on its thread); it has no lock. The count lives in its file
// and is read before and written after every use, so that programs sharing the folder agree.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/qod/qod.hpp"
#include "platform/errors.hpp"

namespace Qod::Shared {

// "qod.shared.id_count": exactly the 4-byte little-endian image of the count.
inline constexpr std::string_view Id_Count_File = "qod.shared.id_count";

}  // namespace Qod::Shared

namespace Qod::Editting {

inline constexpr int Slot_Last = 15;
// The source buffer holds at most this many lines; a longer source is refused unwritten.
inline constexpr std::size_t Source_Lines_Max = 115;
// The product items the enumeration line can write: slots 5 .. 9.
inline constexpr std::int32_t Id_Count_Max = 5;

// The source a rewrite reads and writes, under its root directory.
inline constexpr std::string_view Source_Path = "src/lib/qod.ads";

// The source does not read as the order model the rewrite keeps: its message begins with the
// file and line ("main-0.25.0a/src/lib/qod.ads:5: ..."). Also a source too long for the buffer.
PLATFORM_DECLARE_ERROR(Source_Error, "QOD.EDITTING.SOURCE_ERROR");

// "NIMBRUNNER" -> "Nimbrunner", "NULL_ITEM" -> "Null_Item": the literal as the source writes it.
std::string Mixed_Case(std::string_view name);

// The price line of an item: the name, "=> ", the image of Price (" 177.75"), ",".
std::wstring Price_Line(std::string_view name, PRICE_TYPE price);

// What adding an item changes on disk, made before anything is written, so that the caller can
// write it in one commit with its other files and only then let the table follow.
struct Added_Item {
  std::string Name;
  std::int32_t Id_Count = 1;          // the count after the add
  std::vector<std::string> Products;  // the product items after, in order
  std::string Count_Image;            // the content of "qod.shared.id_count" after
  std::string Source_Text;            // the content of the source after
};

// What deleting an item changes on disk, made before anything is written (as Added_Item).
struct Removed_Item {
  std::int32_t Index = 0;             // the slot removed
  std::int32_t Id_Count = 1;          // the count after the removal
  std::vector<std::string> Products;  // the product items after, in order
  std::string Count_Image;            // the content of "qod.shared.id_count" after
  std::string Source_Text;            // the content of the source after
};

// The content of "qod.shared.id_count" for a count.
std::string Id_Count_Image(std::int32_t count);

// The source as the table reads it. A well formed source has, on line 5, the enumeration
// "type Id_Range is (Name, Email, Address, Phone, <products>, Null_Item, Objectif,
// Motivations, Objet, Arguments);" (case and blanks free, each literal once, case ignored) and
// the price line "<item>=> <price>," of the product in slot s on line s + 26, in the order of
// the enumeration; no other line is a price line but, at most once, Null_Item's.
// `products` receives the product items as their price lines spell them. Source_Error, with
// `shown` and the line, when the lines are not so or the products are not `count`.
void Check_Source(const std::vector<std::wstring>& lines, std::int32_t count,
                  std::string_view shown, std::vector<std::string>* products = nullptr);

class Item_Table {
 public:
  // `folder` holds "qod.shared.id_count" (the folder `main` started in); a source under it is
  // named relative to it in messages.
  explicit Item_Table(std::filesystem::path folder);

  // The count as last read or written (1 before any file is read).
  std::int32_t Id_Count() const { return id_count_; }
  // Loads the count from its file; no file leaves it unchanged. A file of other than 4 bytes
  // (End_Error when shorter, Constraint_Error when longer) or a count outside 1 ..
  // Id_Count_Max (Constraint_Error) is refused, its message beginning with the file's name,
  // and the count in memory stays as it was.
  void Read_Id_Count();

  // Slots 1 .. 4 take "NAME" .. "PHONE", then the product items of line 5 of
  // Root/src/lib/qod.ads as their price lines spell them, then "NULL_ITEM" .. "ARGUMENTS".
  // The count is read first and the source must agree with it (Check_Source). Any failure
  // (Source_Error, the count's, Io_Error for a source that cannot be read) leaves the table
  // and the count as they were.
  void Init_Item_Table(const std::filesystem::path& root);
  // The text of slot Index, 4 .. 9 (an empty text for an empty slot); Constraint_Error outside.
  std::string Item_Name(std::int32_t index) const;
  // Whether Name is a literal of the table (case ignored), as a published item must not be.
  bool Is_Item(std::string_view name) const;
  // The enumeration line: the fixed head naming slot 5 (mixed case), slots 6 .. Id_Count + 4,
  // the fixed tail. Constraint_Error when Id_Count is above Id_Count_Max.
  std::wstring Id_Range_Line();

  // What publishing Name at Price leaves on disk, read from the count and the source as they
  // are now (the table follows them): the count one more, line 5 naming Name after the last
  // product, its price line inserted after the last product's. Nothing is written or kept.
  // Constraint_Error when there is no room (Id_Count_Max items) or Name is already a literal
  // of the enumeration (case ignored); the failures of Init_Item_Table; Source_Error for a
  // source too long.
  Added_Item Plan_Add_Item(const std::filesystem::path& root, std::string_view name,
                           PRICE_TYPE price);
  // The table follows a planned add once its files are written.
  void Take_Added_Item(const Added_Item& added);

  // What deleting the product in slot Index (5 .. Id_Count + 4) leaves on disk, read as
  // Plan_Add_Item reads: the count one less, the item gone from line 5 and its price line
  // removed. Nothing (no change to make) with Id_Count 1, where the source names its one
  // product in the enumeration's head. Constraint_Error for a slot that holds no product; the
  // failures of Init_Item_Table. Nothing is written or kept.
  std::optional<Removed_Item> Plan_Remove_Item(const std::filesystem::path& root,
                                               std::int32_t index);
  // The table follows a planned removal once its files are written.
  void Take_Removed_Item(const Removed_Item& removed);

 private:
  using Slots = std::array<std::optional<std::string>, Slot_Last + 1>;
  struct Loaded {
    std::int32_t Count = 1;
    std::vector<std::wstring> Lines;
    std::vector<std::string> Products;
  };
  // The count and the source as they are now, checked against each other.
  Loaded Load(const std::filesystem::path& root) const;
  std::int32_t Stored_Count() const;
  std::string Shown(const std::filesystem::path& file) const;
  static Slots Filled(const std::vector<std::string>& products);
  static std::wstring Enumeration(const Slots& items, std::int32_t count);
  std::filesystem::path folder_;
  std::int32_t id_count_ = 1;
  Slots items_{};
};

}  // namespace Qod::Editting
