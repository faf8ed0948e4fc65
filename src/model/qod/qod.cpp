/*
 * Converts the order records to and from a fixed byte image, and holds the checked money
 * arithmetic and unit prices they rely on. A larger record calls the overloads of its parts, down
 * to single prices, flags and enumerations. Each Write has a Read that takes the same fields in
 * the same order; the bytes carry no lengths, so the two must change together, along with the size
 * constants. A Read fills its record field by field, so an error part way leaves the earlier
 * fields already replaced.
 */
#include "model/qod/qod.hpp"

namespace Qod {

bool Is_Product(Id_Range item) {
  const int p = platform::Pos(item);
  return p >= First_Product && p < Null_Position;
}

PRICE_TYPE PRICE_TYPE::From_Count(std::int64_t smalls) {
  // The one gate through which a nonzero count enters a PRICE_TYPE; the other makers and the
  // stream Read end here.
  if (smalls < 0 || smalls > Last_Count) PLATFORM_RAISE(platform::Constraint_Error);
  PRICE_TYPE p;
  p.smalls_ = smalls;
  return p;
}

PRICE_TYPE PRICE_TYPE::From_Cents(std::int64_t cents) {
  // This bound keeps the multiplication below far from overflow; From_Count then applies the real
  // limit to the result. For example 17_775 cents give 2_275_250 / 100 = 22_752 smalls, which
  // Cents() turns back into 17_775.
  if (cents < 0 || cents > Last_Count) PLATFORM_RAISE(platform::Constraint_Error);
  // Within half a small of cents x 1.28: the amount is off by less than 0.4 hundredth, so
  // it shows, and converts back to, the same hundredths.
  return From_Count((cents * 128 + 50) / 100);
}

std::string PRICE_TYPE::Image() const {
  const std::int64_t hundredths = Cents();
  std::string cents = std::to_string(hundredths % 100);
  // A remainder under ten needs its zero: 5 becomes "05", so 705 hundredths show as " 7.05".
  if (cents.size() < 2) cents.insert(0, "0");
  return " " + std::to_string(hundredths / 100) + "." + cents;
}

std::size_t Price_Slot(Id_Range item) {
  const int p = platform::Pos(item);
  // Unlike Is_Product, NULL_ITEM is accepted here: position 7 gives slot 3, the last element.
  if (p < First_Product || p > Null_Position) PLATFORM_RAISE(platform::Constraint_Error);
  return static_cast<std::size_t>(p - First_Product);
}

// Listed in Id_Range order from First_Product, as Price_Slot indexes it; the images are 177.76,
// 78.70, 212.02 and 0.00. From_Count is not constexpr, so static initialisers in other source
// files must not rely on these values being set.
const PRICE_ARRAY my_prices = {PRICE_TYPE::From_Count(22'753), PRICE_TYPE::From_Count(10'073),
                               PRICE_TYPE::From_Count(27'138), PRICE_TYPE::From_Count(0)};

const BANK_INFO_TYPE null_card{};

std::string Fixed(std::string_view text, std::size_t width) {
  // substr stops at the end of a shorter text, so only the resize below pads.
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::wstring Fixed(std::wstring_view text, std::size_t width) {
  std::wstring s(text.substr(0, width));
  s.resize(width, L' ');
  return s;
}

namespace {

template <class E>
void Put_Enum(platform::Binary_Writer& out, E e) {
  // The position is what travels, so reordering or inserting literals changes the meaning of bytes
  // already written.
  out.Put_U8(static_cast<std::uint8_t>(platform::Pos(e)));
}

template <class E>
E Get_Enum(platform::Binary_Reader& in) {
  return platform::Val<E>(in.Get_U8());
}

template <std::size_t N>
void Put_Flags(platform::Binary_Writer& out, const std::array<bool, N>& flags) {
  // One byte per flag with no count in front: the array size N is part of the format.
  for (bool f : flags) out.Put_Bool(f);
}

template <std::size_t N>
void Get_Flags(platform::Binary_Reader& in, std::array<bool, N>& flags) {
  for (bool& f : flags) f = in.Get_Bool();
}

}  // namespace

void Write(platform::Binary_Writer& out, const PRICE_TYPE& value) {
  out.Put_U64(static_cast<std::uint64_t>(value.Count()));
}

void Read(platform::Binary_Reader& in, PRICE_TYPE& value) {
  const std::uint64_t smalls = in.Get_U64();
  // Compared while still unsigned, so a value with its top bit set is refused as too large instead
  // of turning negative in the cast.
  if (smalls > static_cast<std::uint64_t>(PRICE_TYPE::Last_Count))
    PLATFORM_RAISE(platform::Constraint_Error);
  value = PRICE_TYPE::From_Count(static_cast<std::int64_t>(smalls));
}

void Write(platform::Binary_Writer& out, const COORDONATES_TYPE& value) {
  out.Put_Fixed_Wide_Text(value.Name, Name_Width);
  out.Put_Fixed_Text(value.Email, Email_Width);
  out.Put_Fixed_Wide_Text(value.Address, Address_Width);
  out.Put_Fixed_Text(value.Phone, Phone_Width);
}

void Read(platform::Binary_Reader& in, COORDONATES_TYPE& value) {
  value.Name = in.Get_Fixed_Wide_Text(Name_Width);
  value.Email = in.Get_Fixed_Text(Email_Width);
  value.Address = in.Get_Fixed_Wide_Text(Address_Width);
  value.Phone = in.Get_Fixed_Text(Phone_Width);
}

void Write(platform::Binary_Writer& out, const BANK_INFO_TYPE& value) {
  // The four widths add up to 56 wide characters, 112 bytes; they repeat the defaults in
  // BANK_INFO_TYPE and must match them.
  out.Put_Fixed_Wide_Text(value.Card_Num, 14);
  out.Put_Fixed_Wide_Text(value.Sign, 3);
  out.Put_Fixed_Wide_Text(value.Exp_Date, 7);
  out.Put_Fixed_Wide_Text(value.Name, 32);
}

void Read(platform::Binary_Reader& in, BANK_INFO_TYPE& value) {
  value.Card_Num = in.Get_Fixed_Wide_Text(14);
  value.Sign = in.Get_Fixed_Wide_Text(3);
  value.Exp_Date = in.Get_Fixed_Wide_Text(7);
  value.Name = in.Get_Fixed_Wide_Text(32);
}

void Write(platform::Binary_Writer& out, const CLIENT_RECORD& value) {
  // The cast selects the base overload; without it the call would resolve to this same function
  // and never end. The size is 256 + 112 + 4 + 1 = 373 bytes.
  Write(out, static_cast<const COORDONATES_TYPE&>(value));
  Write(out, value.Bank);
  out.Put_I32(value.Id);
  out.Put_Bool(value.Marked);
}

void Read(platform::Binary_Reader& in, CLIENT_RECORD& value) {
  Read(in, static_cast<COORDONATES_TYPE&>(value));
  Read(in, value.Bank);
  value.Id = in.Get_I32();
  value.Marked = in.Get_Bool();
}

void Write(platform::Binary_Writer& out, const COMMAND_RECORD& value) {
  Write(out, static_cast<const CLIENT_RECORD&>(value));
  // Four prices and three totals of 8 bytes follow the 373 of the client part, then 256 for the
  // second set of contact fields: 685 in all.
  for (const PRICE_TYPE& p : value.Prices) Write(out, p);
  Write(out, value.Total_HT);
  Write(out, value.Total_TVA);
  Write(out, value.Total_TTC);
  Write(out, value.Coordonates);
}

void Read(platform::Binary_Reader& in, COMMAND_RECORD& value) {
  Read(in, static_cast<CLIENT_RECORD&>(value));
  for (PRICE_TYPE& p : value.Prices) Read(in, p);
  Read(in, value.Total_HT);
  Read(in, value.Total_TVA);
  Read(in, value.Total_TTC);
  Read(in, value.Coordonates);
}

void Write(platform::Binary_Writer& out, const LOGICIEL_TYPE& value) {
  for (const std::wstring* t : {&value.Objectif, &value.Motivations, &value.Objet, &value.Arguments})
    out.Put_Fixed_Wide_Text(*t, Text_Width);
}

void Read(platform::Binary_Reader& in, LOGICIEL_TYPE& value) {
  // Pointers let the loop assign to the record's own fields; their order here is the stream order
  // and must match the Write above.
  for (std::wstring* t : {&value.Objectif, &value.Motivations, &value.Objet, &value.Arguments})
    *t = in.Get_Fixed_Wide_Text(Text_Width);
}

void Write(platform::Binary_Writer& out, const SOLUTION_MODEL_TYPE& value) {
  out.Put_Fixed_Wide_Text(value.Program_Name, Name_Width);
  out.Put_Fixed_Wide_Text(value.Axiomatique, Axiomatique_Width);
  Put_Enum(out, value.Formule);
  Put_Flags(out, value.Carte);
  Put_Enum(out, value.Method);
  Put_Flags(out, value.Context);
  Put_Enum(out, value.Maquetage);
  Put_Flags(out, value.Interfaces);
}

void Read(platform::Binary_Reader& in, SOLUTION_MODEL_TYPE& value) {
  value.Program_Name = in.Get_Fixed_Wide_Text(Name_Width);
  value.Axiomatique = in.Get_Fixed_Wide_Text(Axiomatique_Width);
  value.Formule = Get_Enum<solution_enum>(in);
  Get_Flags(in, value.Carte);
  value.Method = Get_Enum<method_enum>(in);
  Get_Flags(in, value.Context);
  value.Maquetage = Get_Enum<process_enum>(in);
  Get_Flags(in, value.Interfaces);
}

void Write(platform::Binary_Writer& out, const ENREGISTREMENT_RECORD& value) {
  Write(out, value.Coordonates);
  // Always ten items of 24 bytes, blank ones included, so the texts after them start at a fixed
  // offset, 256 + 240 = 496.
  for (const std::string& item : value.Programs) out.Put_Fixed_Text(item, Program_Item_Width);
  Write(out, value.Logiciel);
  Write(out, value.Solution_Model);
}

void Read(platform::Binary_Reader& in, ENREGISTREMENT_RECORD& value) {
  Read(in, value.Coordonates);
  for (std::string& item : value.Programs) item = in.Get_Fixed_Text(Program_Item_Width);
  Read(in, value.Logiciel);
  Read(in, value.Solution_Model);
}

}  // namespace Qod
