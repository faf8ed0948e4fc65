// One stock: a named quantity with its unit price before VAT and its VAT rate.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.hpp"

namespace Nimb::Stock {

using Price = platform::Fixed<std::int32_t, 100, 2, INT32_MIN, INT32_MAX>;  // hundredths
using Rate = platform::Fixed<std::uint32_t, 100, 2, 0, UINT32_MAX>;        // percent, hundredths

inline constexpr std::size_t Name_Length = 32;
inline constexpr float Quantity_First = -100'000.0f;
inline constexpr float Quantity_Last = 100'000.0f;

struct STOCK_RECORD {
  std::int32_t Number = 0;  // key of Remove_Stock and Add_To_Stock
  std::wstring Name = std::wstring(Name_Length, L' ');  // 32 characters; key of the rest
  float Quantity = 0.0f;    // -100_000.0 .. 100_000.0, may be negative
  Price Unit_HT;
  Rate TVA_Rate;
  friend bool operator==(const STOCK_RECORD&, const STOCK_RECORD&) = default;
};

// The stock with every default: what a freed slot holds.
const STOCK_RECORD& Null_Stock();

// The name as a 32-character field: blank-padded, or cut after 32 characters.
std::wstring Name_Field(std::wstring_view Name);

}  // namespace Nimb::Stock
