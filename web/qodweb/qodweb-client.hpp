// The order form's side of the main server exchange: connect, log in with the site's account,
// the order block, and the price reply. Everything else of the stream images is the order
// model's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/qod/qod.hpp"
#include "web/cgi/web-cgi.hpp"

namespace Qodweb::Client {

struct Server_Settings {
  std::string Host;
  std::uint16_t Port = 1970;
  std::chrono::milliseconds Read_Timeout{60000};
  std::chrono::milliseconds Pause{100};
  std::string Account_File;  // line 1 the account name, line 2 the password's SHA-1 hex digest
};

// The connection; raises platform::Io_Error when the host does not resolve or nobody listens.
std::unique_ptr<Web::Cgi::Client> Connect_Main_Server(const Server_Settings& settings);

// Sends the account name and digest of the account file and reads the server's answer. False
// without sending anything when the file is missing or holds no name and 40-character digest.
bool Login_Main_Server(Web::Cgi::Client& stream, const Server_Settings& settings);

// The 2,680-byte order block: contact fields, the ten program entries and the four free texts,
// each a string image with its full fixed bounds.
std::string Order_Block(const Qod::ENREGISTREMENT_RECORD& record);
void Write_Order_Block(Web::Cgi::Client& stream, const Qod::ENREGISTREMENT_RECORD& record);

struct Price_Reply {
  Qod::PRICE_ARRAY Prices{};
  Qod::PRICE_TYPE HT, TVA, TTC;
};

// Reads the count (not negative), the entries (item code 4 to 7 and amount), then the three
// totals. `guarded`: an entry whose amount is above the price range, or cannot be read, is
// dropped and the loop goes on; otherwise it ends the exchange (Constraint_Error). `on_entry`
// is called after each kept entry. Constraint_Error / End_Error on every other bad value.
Price_Reply Read_Price_Reply(platform::Binary_Reader& in, bool guarded,
                             const std::function<void(Qod::Id_Range, Qod::PRICE_TYPE)>& on_entry = {});

// An Integer that must not be negative (Constraint_Error otherwise).
std::int32_t Read_Natural(platform::Binary_Reader& in);

}  // namespace Qodweb::Client
