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

// The rewrite refused the source (too long, too short for the lines it changes, missing).
PLATFORM_DECLARE_ERROR(Source_Error, "QOD.EDITTING.SOURCE_ERROR");

// "NIMBRUNNER" -> "Nimbrunner", "NULL_ITEM" -> "Null_Item": the literal as the source writes it.
std::string Mixed_Case(std::string_view name);

// The price line of an item: the name, "=> ", the image of Price (" 177.75"), ",".
std::wstring Price_Line(std::string_view name, PRICE_TYPE price);

// What adding an item changes on disk, made before anything is written, so that the caller can
// write it in one commit with its other files and only then let the table follow.
struct Added_Item {
  std::string Name;
  std::int32_t Id_Count = 1;   // the count after the add
  std::string Count_Image;     // the content of "qod.shared.id_count" after
  std::string Source_Text;     // the content of the source after
};

// What deleting an item changes on disk, made before anything is written (as Added_Item).
struct Removed_Item {
  std::int32_t Index = 0;      // the slot removed
  std::int32_t Id_Count = 1;   // the count after the removal
  std::string Count_Image;     // the content of "qod.shared.id_count" after
  std::string Source_Text;     // the content of the source after
};

// The content of "qod.shared.id_count" for a count.
std::string Id_Count_Image(std::int32_t count);

class Item_Table {
 public:
  // `folder` holds "qod.shared.id_count" (the folder `main` started in).
  explicit Item_Table(std::filesystem::path folder);

  // The count as last read or written (1 before any file is read).
  std::int32_t Id_Count() const { return id_count_; }
  // Loads the count from its file; no file leaves it unchanged. Constraint_Error for a stored
  // value below 1, End_Error for a short file.
  void Read_Id_Count();
  // Stores the count (temporary file + rename).
  void Write_Id_Count() const;

  // Slots 1 .. 12 take "NAME" .. "ARGUMENTS", the literals of Id_Range in order.
  void Init_Item_Table();
  // Name becomes slot Id_Count + 5 and the count grows by one. Constraint_Error, nothing
  // changed, when Id_Count is already Id_Count_Max (the enumeration line could not write a
  // sixth product).
  void Add_Item(std::string_view name);
  // With Id_Count 1 nothing happens. Otherwise slots Index + 1 .. 15 move down one (slot 15
  // keeps its text) and the count drops by one. Constraint_Error for a negative Index.
  void Remove_Item(std::int32_t index);
  // The text of slot Index, 4 .. 9 (an empty text for an empty slot); Constraint_Error outside.
  std::string Item_Name(std::int32_t index) const;
  // The enumeration line: the fixed head naming slot 5 (mixed case), slots 6 .. Id_Count + 4,
  // the fixed tail. Constraint_Error when Id_Count is above Id_Count_Max.
  std::wstring Id_Range_Line();

  // Rewrites Root/src/lib/qod.ads: line 5 becomes the enumeration line and the price line of
  // the item just added (slot Id_Count + 4) is inserted at line Id_Count + 30. Name is not
  // used. Nothing is written when the file cannot be read, holds more than 115 lines, or is
  // too short; the write goes to a temporary file renamed over the source.
  void Edit_Spec_Add_Item(const std::filesystem::path& root, std::string_view name,
                          PRICE_TYPE price);
  // Add_Item then Edit_Spec_Add_Item, neither written nor kept: what they would leave on disk.
  // The failures of both, with nothing changed (the count read from its file).
  Added_Item Plan_Add_Item(const std::filesystem::path& root, std::string_view name,
                           PRICE_TYPE price);
  // The table follows a planned add once its files are written.
  void Take_Added_Item(const Added_Item& added);

  // Rewrites the source after Remove_Item (Index): line 5 becomes the enumeration line and
  // line Index + 26, where the add put that item's price, is removed.
  void Edit_Spec_Remove_Item(const std::filesystem::path& root, std::int32_t index);
  // Remove_Item then Edit_Spec_Remove_Item, neither written nor kept: what they would leave on
  // disk. Nothing (no change to make) with Id_Count 1, where the source names its one product
  // in the enumeration's head. The failures of both, with nothing changed.
  std::optional<Removed_Item> Plan_Remove_Item(const std::filesystem::path& root,
                                               std::int32_t index);
  // The table follows a planned removal once its files are written.
  void Take_Removed_Item(const Removed_Item& removed);

 private:
  using Slots = std::array<std::optional<std::string>, Slot_Last + 1>;
  static std::wstring Enumeration(const Slots& items, std::int32_t count);
  // The source with line 5 the enumeration of `items` and the price line of slot count + 4
  // inserted at line count + 30.
  static std::string Source_With_Item(const std::filesystem::path& file, const Slots& items,
                                      std::int32_t count, PRICE_TYPE price);
  // The source with line 5 the enumeration of `items` and the price line of slot `index`
  // (line index + 26) removed.
  static std::string Source_Without_Item(const std::filesystem::path& file, const Slots& items,
                                         std::int32_t count, std::int32_t index);
  // Slots index + 1 .. 15 moved down one (slot 15 keeps its text).
  static void Shift_Down(Slots& items, std::int32_t index);
  static std::vector<std::wstring> Read_Source(const std::filesystem::path& file);
  std::filesystem::path folder_;
  std::int32_t id_count_ = 1;
  Slots items_{};
};

}  // namespace Qod::Editting
