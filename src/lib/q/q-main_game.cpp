/*
 * Converts a product to and from its byte image, and keeps a bounded list of shared products. Read
 * takes the items in the same order and widths as Write puts them, so the two must change
 * together.
 */
#include "lib/q/q-main_game.hpp"

#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace Q::Main_Game {

void Write(platform::Binary_Writer& Stream, const PRODUCT_CLASS& Product) {
  if (!Product.Product_Name || !Product.Product_Description || !Product.Product_Page)
    throw platform::Constraint_Error("product without a name, description or page");
  platform::Binary_Writer image;
  image.Put_Wide_String(platform::From_Latin1(*Product.Product_Name));
  image.Put_Wide_String(*Product.Product_Description);
  image.Put_Wide_String(platform::From_Latin1(*Product.Product_Page));
  // Amounts travel as their counts: 12.50 is sent as 1250.
  image.Put_I32(static_cast<std::int32_t>(Product.Unit_HT.Count()));
  image.Put_U32(static_cast<std::uint32_t>(Product.TVA_Rate.Count()));
  image.Put_I64(Product.Total_TVA.Count());
  image.Put_I64(Product.Total_TTC.Count());
  // Whole or nothing: a description that cannot be written leaves the stream as it was.
  Stream.Put_Bytes(image.Bytes());
}

PRODUCT_CLASS Read(platform::Binary_Reader& Stream) {
  PRODUCT_CLASS p;
  // Undoes the widening done by Write, which sends 8-bit texts as wide strings.
  p.Product_Name = platform::To_Latin1(Stream.Get_Wide_String());
  p.Product_Description = Stream.Get_Wide_String();
  p.Product_Page = platform::To_Latin1(Stream.Get_Wide_String());
  p.Unit_HT = Unit_HT_Type::From_Count(Stream.Get_I32());
  p.TVA_Rate = TVA_Rate_Type::From_Count(Stream.Get_U32());
  p.Total_TVA = Total_TVA_Type::From_Count(Stream.Get_I64());
  p.Total_TTC = Total_TTC_Type::From_Count(Stream.Get_I64());
  return p;
}

void main_game::Append(Product_Access Product) {
  // Compares with the limit given at construction, since a vector may reserve more room than it
  // was asked for.
  if (table_.size() >= capacity_) throw platform::Constraint_Error("catalogue full");
  table_.push_back(std::move(Product));
}

const Product_Access& main_game::Product(std::size_t Index) const {
  // Indexes start at 1, so 1 reads table_[0]. Refusing 0 also keeps the unsigned subtraction below
  // from wrapping.
  if (Index < 1 || Index > table_.size()) throw platform::Constraint_Error();
  return table_[Index - 1];
}

}  // namespace Q::Main_Game
