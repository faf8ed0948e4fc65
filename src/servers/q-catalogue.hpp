// The product catalogue file "main_game.txt": seven UTF-8 lines a product (name, description,
// page, price before VAT, VAT rate, VAT amount, price with VAT), products one after the other in
// table order, nothing else. Amounts are written " 1234.50", "-3.10".
//
// Every routine echoes what it reads or writes, line by line, on its output; the catalogue is
// read at start-up and written at shut-down by the main procedure's thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "lib/q/q-main_game.hpp"
#include "model/q-tree_format.hpp"
#include "platform/errors.hpp"

namespace Q::Catalogue {

inline constexpr std::string_view Products_Filename = "main_game.txt";

// Receives whole lines, each with its line end.
using Output_Function = std::function<void(std::string_view)>;

// The catalogue file is not there at start-up.
PLATFORM_DECLARE_ERROR(Products_Not_Found, "Q.CATALOGUE.PRODUCTS_NOT_FOUND");

// Adds the seven lines of Product to File and echoes each one. An absent text is written as an
// empty line.
void Put_Product(Q::Tree_Format::Wide_Output& File, const Q::Main_Game::PRODUCT_CLASS& Product,
                 const Output_Function& Echo);

// Reads the next seven lines of File into Product, echoing each field as stored (names
// narrowed to 8 bits, a character above 255 as a blank; amounts as their images).
// platform::End_Error when the file ends inside the product (the fields read so far are set);
// platform::Constraint_Error for an amount line that is not a decimal number or lies outside
// its field's range.
void Get_Product(Q::Main_Game::PRODUCT_CLASS& Product, Q::Tree_Format::Wide_Input& File,
                 const Output_Function& Echo);

// The content of "main_game.txt" for the products 1 .. Last of Table, each line echoed.
std::string Products_Text(const Q::Main_Game::main_game& Table, const Output_Function& Echo);

// Rewrites Folder/"main_game.txt" with the products 1 .. Last of Table, in order, through a
// temporary file and a rename (a failed save, platform::Io_Error, leaves the previous file).
// An empty table gives an empty file.
void Save_Products(const Q::Main_Game::main_game& Table, const std::filesystem::path& Folder,
                   const Output_Function& Echo);

// Appends the products of Folder/"main_game.txt" to Table in file order. A product cut short
// by the end of the file is dropped and the loading ends there. When the file is missing, the
// line "Products file : main_game.txt : not found." goes to Echo and Products_Not_Found is
// raised. Errors of Get_Product other than the end of the file, and Constraint_Error of a full
// table, go on to the caller with the products before them loaded, their message naming the
// file and the line ("main_game.txt:4: not a price before VAT (...)"); platform::Io_Error
// names the file when it cannot be read (no right, a folder, a device).
void Load_Products(Q::Main_Game::main_game& Table, const std::filesystem::path& Folder,
                   const Output_Function& Echo);

}  // namespace Q::Catalogue
