/*
 * Carries the form's half of the talk with the main server over one connected stream. The login
 * has to come first, then the caller's command byte, then the order block, and the price reply is
 * read last. Values travel in a fixed sequence, so a read or write out of turn makes the rest of
 * the stream unreadable. Bad values are raised as platform errors and left to the caller; only a
 * failed login is reported by a return value.
 */
#include "web/qodweb/qodweb-client.hpp"

#include <fstream>

#include "platform/enums.hpp"

namespace Qodweb::Client {

std::unique_ptr<Web::Cgi::Client> Connect_Main_Server(const Server_Settings& settings) {
  return std::make_unique<Web::Cgi::Client>(settings.Host, settings.Port, settings.Read_Timeout,
                                            settings.Pause, /*reuse_address=*/true);
}

bool Login_Main_Server(Web::Cgi::Client& stream, const Server_Settings& settings) {
  std::ifstream file(settings.Account_File);
  std::string name, digest;
  if (!file || !std::getline(file, name) || !std::getline(file, digest)) return false;
  // getline leaves the carriage return of a CRLF file, which would make the digest 41 characters
  // long and fail the length test below.
  for (std::string* s : {&name, &digest})
    while (!s->empty() && (s->back() == '\r' || s->back() == ' ')) s->pop_back();
  if (name.empty() || digest.size() != 40) return false;
  platform::Binary_Writer out;
  out.Put_String(name);
  out.Put_String(digest);
  stream.Write(out.Bytes());
  platform::Binary_Reader in(stream);
  return in.Get_Bool();
}

std::string Order_Block(const Qod::ENREGISTREMENT_RECORD& record) {
  platform::Binary_Writer out;
  out.Put_Wide_String(Qod::Fixed(record.Coordonates.Name, Qod::Name_Width));
  out.Put_String(Qod::Fixed(record.Coordonates.Email, Qod::Email_Width));
  out.Put_Wide_String(Qod::Fixed(record.Coordonates.Address, Qod::Address_Width));
  out.Put_String(Qod::Fixed(record.Coordonates.Phone, Qod::Phone_Width));
  // An item not ordered still takes its full width, so the block's length never depends on the
  // order.
  for (const std::string& program : record.Programs)
    out.Put_String(Qod::Fixed(program, Qod::Program_Item_Width));
  for (const std::wstring* text : {&record.Logiciel.Objectif, &record.Logiciel.Motivations,
                                   &record.Logiciel.Objet, &record.Logiciel.Arguments})
    out.Put_Wide_String(Qod::Fixed(*text, Qod::Text_Width));
  return out.Take();
}

void Write_Order_Block(Web::Cgi::Client& stream, const Qod::ENREGISTREMENT_RECORD& record) {
  stream.Write(Order_Block(record));
}

std::int32_t Read_Natural(platform::Binary_Reader& in) {
  const std::int32_t value = in.Get_I32();
  if (value < 0) PLATFORM_RAISE(platform::Constraint_Error);
  return value;
}

Price_Reply Read_Price_Reply(platform::Binary_Reader& in, bool guarded,
                             const std::function<void(Qod::Id_Range, Qod::PRICE_TYPE)>& on_entry) {
  Price_Reply reply;
  const std::int32_t count = Read_Natural(in);
  // A count of 0 goes straight on to the totals.
  for (std::int32_t i = 0; i < count; ++i) {
    const int code = in.Get_U8();
    // This check stands outside the guard: a bad code ends the exchange even when `guarded` is
    // set.
    if (code < Qod::First_Product || code > Qod::Null_Position)
      PLATFORM_RAISE(platform::Constraint_Error);
    const auto item = platform::Val<Qod::Id_Range>(code);
    Qod::PRICE_TYPE amount;
    if (guarded) {
      try {
        Qod::Read(in, amount);
      } catch (const platform::Error&) {
        continue;  // this entry is dropped; the next read tells whether the reply goes on
      }
    } else {
      Qod::Read(in, amount);
    }
    // When a code comes twice, the later amount replaces the earlier one here, while `on_entry`
    // sees both.
    reply.Prices[Qod::Price_Slot(item)] = amount;
    if (on_entry) on_entry(item, amount);
  }
  Qod::Read(in, reply.HT);
  Qod::Read(in, reply.TVA);
  Qod::Read(in, reply.TTC);
  return reply;
}

}  // namespace Qodweb::Client
