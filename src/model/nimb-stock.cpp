/*
 * Supplies one shared default stock and the fixed-width names that lookups compare.
 */
#include "model/nimb-stock.hpp"

namespace Nimb::Stock {

const STOCK_RECORD& Null_Stock() {
  static const STOCK_RECORD stock;
  return stock;
}

std::wstring Name_Field(std::wstring_view Name) {
  std::wstring field(Name.substr(0, Name_Length));
  field.resize(Name_Length, L' ');
  return field;
}

}  // namespace Nimb::Stock
