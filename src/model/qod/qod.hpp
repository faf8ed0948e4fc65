// The order model shared by the main server and the Qodweb order form: the records of a
// client's contact and card data, orders, invoices and the full registration of an order, the
// enumerations both sides exchange, the money type and the price table.
//
// Everything that crosses port 1970 is the stream image of these types, written and read here
// only: little-endian scalars, one byte per enumeration (its position) and per Boolean, fixed
// text fields without bounds (narrow fields one byte a character, wide fields two), no type
// tags, no padding. The records keep every text field at its full width, blank-padded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/binary.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"

namespace Qod {

PLATFORM_ENUM(Id_Range, NAME, EMAIL, ADDRESS, PHONE, NIMBRUNNER, NIMBTRADE, NIMBHOST, NULL_ITEM,
              OBJECTIF, MOTIVATIONS, OBJET, ARGUMENTS)
PLATFORM_ENUM(command_enum, NULL_ITEM, CMD, VALIDATION, PAIEMENT)
PLATFORM_ENUM(solution_enum, CARTE, OUTILS, UTILITAIRE, APPLICATION, PROGICIEL, SYSTEM)
PLATFORM_ENUM(method_enum, NONE, GENETICAL, SEARCH, FINDING, NEURAL, REENFORCING)
PLATFORM_ENUM(process_enum, MANUEL, AUTOMATIQUE)
PLATFORM_ENUM(forfait_enum, NONE, CHARGE, ETUDE, ARCHITECTURE, COMPUTATION, MARCHER, ENQUETE,
              SONDAGE, WEB_SITE, INFORMATISATION, PRESTATION)
PLATFORM_ENUM(context_enum, ADA, GTK, ASSEMBLAGE, SQL)
PLATFORM_ENUM(int_enum, NONE, CMD_LINE, WIN, NETWORK, HTML)

// The product items: Id_Range positions First_Product .. Null_Item - 1.
inline constexpr int First_Product = 4;
inline constexpr int Null_Position = 7;  // position of NULL_ITEM in Id_Range
// Whether `item` is one of the product items.
bool Is_Product(Id_Range item);

// The money of the order model: a count of smalls of 1/128, within 0 .. 6_399_999_999
// (0.0 .. 49_999_999.99). Every store is checked (Constraint_Error).
class PRICE_TYPE {
 public:
  static constexpr std::int64_t Last_Count = 6'399'999'999;
  constexpr PRICE_TYPE() = default;
  static PRICE_TYPE From_Count(std::int64_t smalls);
  std::int64_t Count() const { return smalls_; }
  // The count of smalls nearest to `cents` hundredths (Constraint_Error out of range): the
  // amount whose image and Cents() are exactly `cents`.
  static PRICE_TYPE From_Cents(std::int64_t cents);
  // Two decimals, rounded to the nearest hundredth (halves up), a leading blank: 22_753
  // smalls show as " 177.76".
  std::string Image() const;
  // The hundredths the image shows: nearest, halves up; 22_753 smalls give 17_776.
  std::int64_t Cents() const { return (smalls_ * 100 + 64) / 128; }
  // Truncated hundredths: (smalls x 25) div 32; 22_753 smalls give 17_775.
  std::int64_t Hundredths() const { return smalls_ * 25 / 32; }
  friend bool operator==(PRICE_TYPE, PRICE_TYPE) = default;

 private:
  std::int64_t smalls_ = 0;
};

// Indexed by the product items and NULL_ITEM (Id_Range positions 4 .. 7): element 0 is
// NIMBRUNNER, element 3 NULL_ITEM.
using PRICE_ARRAY = std::array<PRICE_TYPE, 4>;
// The slot of `item` in a PRICE_ARRAY (Constraint_Error for an item that has none).
std::size_t Price_Slot(Id_Range item);
// The unit price of each product item; NULL_ITEM 0.
extern const PRICE_ARRAY my_prices;

// Ten program items of 24 narrow characters each.
using PROGRAM_ARRAY = std::array<std::string, 10>;
using CARTE_TYPE = std::array<bool, 11>;
using CONTEXT_TYPE = std::array<bool, 4>;
using INT_TYPE = std::array<bool, 5>;

// Fixed field widths.
inline constexpr std::size_t Name_Width = 32, Email_Width = 48, Address_Width = 64,
                             Phone_Width = 16, Program_Item_Width = 24, Text_Width = 255,
                             Axiomatique_Width = 4096;

// Wire sizes of the records.
inline constexpr std::size_t Coordonates_Size = 256, Client_Size = 373, Command_Size = 685,
                             Logiciel_Size = 2040, Solution_Model_Size = 8279,
                             Enregistrement_Size = 10815;

// A text of exactly `width` characters: `text` cut or padded with blanks on the right.
std::string Fixed(std::string_view text, std::size_t width);
std::wstring Fixed(std::wstring_view text, std::size_t width);

struct COORDONATES_TYPE {
  std::wstring Name = std::wstring(Name_Width, L' ');
  std::string Email = std::string(Email_Width, ' ');
  std::wstring Address = std::wstring(Address_Width, L' ');
  std::string Phone = std::string(Phone_Width, ' ');
  virtual ~COORDONATES_TYPE() = default;
  friend bool operator==(const COORDONATES_TYPE&, const COORDONATES_TYPE&) = default;
};

struct BANK_INFO_TYPE {
  std::wstring Card_Num = std::wstring(14, L' ');
  std::wstring Sign = std::wstring(3, L' ');
  std::wstring Exp_Date = std::wstring(7, L' ');
  std::wstring Name = std::wstring(32, L' ');
  friend bool operator==(const BANK_INFO_TYPE&, const BANK_INFO_TYPE&) = default;
};
extern const BANK_INFO_TYPE null_card;

struct CLIENT_RECORD : COORDONATES_TYPE {
  BANK_INFO_TYPE Bank;
  std::int32_t Id = 0;
  bool Marked = false;
  friend bool operator==(const CLIENT_RECORD&, const CLIENT_RECORD&) = default;
};

struct COMMAND_RECORD : CLIENT_RECORD {
  PRICE_ARRAY Prices{};
  PRICE_TYPE Total_HT, Total_TVA, Total_TTC;
  COORDONATES_TYPE Coordonates;
  friend bool operator==(const COMMAND_RECORD&, const COMMAND_RECORD&) = default;
};

struct FACTURE_RECORD : COMMAND_RECORD {
  FACTURE_RECORD() = default;
  // The invoice of an order: the same fields.
  explicit FACTURE_RECORD(const COMMAND_RECORD& order) : COMMAND_RECORD(order) {}
  friend bool operator==(const FACTURE_RECORD&, const FACTURE_RECORD&) = default;
};

struct LOGICIEL_TYPE {
  std::wstring Objectif = std::wstring(Text_Width, L' ');
  std::wstring Motivations = std::wstring(Text_Width, L' ');
  std::wstring Objet = std::wstring(Text_Width, L' ');
  std::wstring Arguments = std::wstring(Text_Width, L' ');
  friend bool operator==(const LOGICIEL_TYPE&, const LOGICIEL_TYPE&) = default;
};

struct SOLUTION_MODEL_TYPE {
  std::wstring Program_Name = std::wstring(Name_Width, L' ');
  std::wstring Axiomatique = std::wstring(Axiomatique_Width, L' ');
  solution_enum Formule = solution_enum::CARTE;
  CARTE_TYPE Carte{};
  method_enum Method = method_enum::NONE;
  CONTEXT_TYPE Context{true, false, false, false};
  process_enum Maquetage = process_enum::MANUEL;
  INT_TYPE Interfaces{};
  friend bool operator==(const SOLUTION_MODEL_TYPE&, const SOLUTION_MODEL_TYPE&) = default;
};

struct ENREGISTREMENT_RECORD {
  COORDONATES_TYPE Coordonates;
  PROGRAM_ARRAY Programs{std::string(24, ' '), std::string(24, ' '), std::string(24, ' '),
                         std::string(24, ' '), std::string(24, ' '), std::string(24, ' '),
                         std::string(24, ' '), std::string(24, ' '), std::string(24, ' '),
                         std::string(24, ' ')};
  LOGICIEL_TYPE Logiciel;
  SOLUTION_MODEL_TYPE Solution_Model;
  friend bool operator==(const ENREGISTREMENT_RECORD&, const ENREGISTREMENT_RECORD&) = default;
};

// Stream write: the record's image, field by field (the sizes above). Text fields are written
// at their full width (cut or padded).
void Write(platform::Binary_Writer& out, const PRICE_TYPE& value);
void Write(platform::Binary_Writer& out, const COORDONATES_TYPE& value);
void Write(platform::Binary_Writer& out, const BANK_INFO_TYPE& value);
void Write(platform::Binary_Writer& out, const CLIENT_RECORD& value);
void Write(platform::Binary_Writer& out, const COMMAND_RECORD& value);
void Write(platform::Binary_Writer& out, const LOGICIEL_TYPE& value);
void Write(platform::Binary_Writer& out, const SOLUTION_MODEL_TYPE& value);
void Write(platform::Binary_Writer& out, const ENREGISTREMENT_RECORD& value);

// Stream read into a record: exactly its image's bytes (platform::End_Error when the source
// ends first). An enumeration byte beyond its type's literals, or a Boolean byte other than 0
// and 1, is a Constraint_Error. A price above its range is a Constraint_Error.
void Read(platform::Binary_Reader& in, PRICE_TYPE& value);
void Read(platform::Binary_Reader& in, COORDONATES_TYPE& value);
void Read(platform::Binary_Reader& in, BANK_INFO_TYPE& value);
void Read(platform::Binary_Reader& in, CLIENT_RECORD& value);
void Read(platform::Binary_Reader& in, COMMAND_RECORD& value);
void Read(platform::Binary_Reader& in, LOGICIEL_TYPE& value);
void Read(platform::Binary_Reader& in, SOLUTION_MODEL_TYPE& value);
void Read(platform::Binary_Reader& in, ENREGISTREMENT_RECORD& value);

// The image of a record as bytes, and a record read from bytes (End_Error when short).
template <class Record>
std::string Image_Of(const Record& record) {
  platform::Binary_Writer out;
  Write(out, record);
  return out.Take();
}
template <class Record>
Record Record_Of(std::string_view bytes) {
  platform::Memory_Source source(bytes);
  platform::Binary_Reader in(source);
  Record record;
  Read(in, record);
  return record;
}

}  // namespace Qod
