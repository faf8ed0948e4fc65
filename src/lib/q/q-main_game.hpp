// A product of the catalogue that the agency publishes, the catalogue itself, and the image in
// which a product crosses the products-server connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/binary.hpp"
#include "platform/fixed.hpp"

namespace Q::Main_Game {

using Unit_HT_Type = platform::Fixed<std::int32_t, 100, 2, -9999999, 9999999>;
using TVA_Rate_Type = platform::Fixed<std::uint32_t, 100, 2, 0, 100000>;
using Total_TVA_Type = platform::Fixed<std::int64_t, 100, 2, -999999999999, 999999999999>;
using Total_TTC_Type = platform::Fixed<std::int64_t, 100, 2, -99999999999, 99999999999>;

// A new product has its three texts absent and its four amounts at 0.00. Copying copies the
// texts.
class PRODUCT_CLASS {
 public:
  std::optional<std::string> Product_Name;          // 8-bit
  std::optional<std::wstring> Product_Description;  // one line
  std::optional<std::string> Product_Page;          // 8-bit: the name followed by ".html"
  Unit_HT_Type Unit_HT;
  TVA_Rate_Type TVA_Rate;
  Total_TVA_Type Total_TVA;
  Total_TTC_Type Total_TTC;
};

using Product_Access = std::shared_ptr<PRODUCT_CLASS>;

// Transfer image of a product: the three texts as wide strings with their two 32-bit bounds
// (8-bit characters as code points 0 .. 255), then the four amounts as counts of hundredths in
// 32-bit signed, 32-bit unsigned, 64-bit and 64-bit signed integers; little-endian, nothing
// between the items. Write raises Constraint_Error, writing nothing, when a text is absent.
void Write(platform::Binary_Writer& Stream, const PRODUCT_CLASS& Product);

// Reads a product image. Raises Constraint_Error on an amount outside its range or a bad
// string bound and End_Error when the image stops short; a wide character of the name or
// page above 255 reads as a blank.
PRODUCT_CLASS Read(platform::Binary_Reader& Stream);

// The catalogue: at most Capacity products, held at 1 .. Last in the order appended.
class main_game {
 public:
  explicit main_game(std::size_t Capacity) : capacity_(Capacity) { table_.reserve(Capacity); }

  std::size_t Capacity() const { return capacity_; }
  std::size_t Last() const { return table_.size(); }

  // Holds Product at Last + 1; Constraint_Error, changing nothing, when the catalogue is full.
  void Append(Product_Access Product);

  // The product at Index (1 .. Last); Constraint_Error outside.
  const Product_Access& Product(std::size_t Index) const;

 private:
  std::size_t capacity_;
  std::vector<Product_Access> table_;
};

// The capacity of the program's one catalogue.
inline constexpr std::size_t Catalogue_Capacity = 10;

}  // namespace Q::Main_Game
