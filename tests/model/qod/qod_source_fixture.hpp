// Order-model sources for the tests of WOPR's item table and rewrites: laid out as the shipped
// "qod.ads" is, the item enumeration on line 5 and the price of the product in slot s on line
// s + 26, Null_Item's price after the last product's.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qod_test {

// One product: its literal as line 5 writes it, and its price line.
struct Product {
  std::string Literal;
  std::string Price_Line;
};

inline std::vector<Product> Built_In() {
  return {{"Nimbrunner", "NIMBRUNNER=>  177.76,"},
          {"NIMBTRADE", "NIMBTRADE=>  78.70,"},
          {"NIMBHOST", "NIMBHOST=>  212.02,"}};
}

// `lines` lines; the others are comments, one of them with UTF-8 that must come back as is.
inline std::string Source(const std::vector<Product>& products = Built_In(), int lines = 40) {
  std::string enumeration = "type Id_Range is (Name, Email, Address, Phone, ";
  for (const Product& p : products) enumeration += p.Literal + ", ";
  enumeration += "Null_Item, Objectif, Motivations, Objet, arguments);";
  const int null_line = 31 + static_cast<int>(products.size());
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    if (i == 5) {
      text += enumeration;
    } else if (i >= 31 && i < null_line) {
      text += products[static_cast<std::size_t>(i - 31)].Price_Line;
    } else if (i == null_line) {
      text += "NULL_ITEM=>  0.00);";
    } else if (i == 2) {
      text += "--  \xC3\xA9t\xC3\xA9";
    } else {
      text += "-- line " + std::to_string(i);
    }
    text += "\n";
  }
  return text;
}

// The text with line `n` (from 1) replaced by `line`.
inline std::string With_Line(const std::string& text, int n, const std::string& line) {
  std::string out;
  std::size_t at = 0;
  for (int i = 1; at < text.size(); ++i) {
    const std::size_t end = text.find('\n', at);
    const std::string current = text.substr(at, end - at);
    out += (i == n ? line : current) + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

}  // namespace qod_test
