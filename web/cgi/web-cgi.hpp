// The CGI layer shared by the site's programs: the request (fields in order, cookies), the
// response header, HTML escaping, settings from the environment, login-name checks, the signed
// "logname" cookie, and a client connection to the servers of `main` with a read time-out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/binary.hpp"
#include "platform/errors.hpp"

namespace cgicc {
class CgiInput;
}

namespace Web::Cgi {

// The largest request body a program takes. The largest form, Qodweb's specification form
// with its hidden order fields, is about 33 KiB when every character is percent-encoded.
inline constexpr std::size_t Max_Body = 64 * 1024;

// One request as the web server hands it over. Valid is false outside a web server (no
// REQUEST_METHOD), and for a request refused unread (Refused); then everything else is empty.
struct Request {
  bool Valid = false;
  // CONTENT_LENGTH was no decimal number or above Max_Body: nothing of the body was read or
  // made room for. The program answers its error page, after a header (a web server waits
  // for one).
  bool Refused = false;
  std::vector<std::pair<std::string, std::string>> Fields;   // decoded, in request order
  std::vector<std::pair<std::string, std::string>> Cookies;  // in header order
  std::string Remote_User;

  std::size_t Count() const { return Fields.size(); }
  // Key at `position`, 1 .. Count(); Constraint_Error outside.
  const std::string& Key(std::size_t position) const;
  bool Has(std::string_view key) const;
  // The first value of `key`; empty when absent.
  std::string Value(std::string_view key) const;
  std::size_t Cookie_Count() const { return Cookies.size(); }
  std::string Cookie(std::string_view name) const;
};

// Reads the request through cgicc: from the process's environment and standard input, or from
// `input` (tests). The query string of a GET, the form body of a POST. A body that cannot be
// parsed (a malformed multipart form) gives a valid request without fields or cookies. A
// CONTENT_LENGTH that is not a decimal number or is above Max_Body is refused (Refused) before
// anything is read: cgicc would make room for the announced size first.
Request Read_Request(cgicc::CgiInput* input = nullptr);
// As Read_Request for a program that reads no field and no cookie: whether the request is
// valid or refused, and nothing of its body read.
Request Read_Request_Without_Body(cgicc::CgiInput* input = nullptr);

// A cookie that a response sets. Name and value must be checked texts (header values are only
// checked names or fixed texts): Constraint_Error on any byte outside [A-Za-z0-9._:-].
struct Set_Cookie {
  std::string Name;
  std::string Value;
  std::string Domain;
  std::string Path = "/";
  long long Max_Age = 2147483647;
};

// "Content-Type: text/html", the cookie line when given, and the empty line.
std::string Header(const std::optional<Set_Cookie>& cookie = std::nullopt);

// & < > " ' as &amp; &lt; &gt; &quot; &#39;.
std::string Escape(std::string_view text);

// The environment variable `name`, or `fallback` when it is unset or empty.
std::string Setting(const char* name, std::string_view fallback);
// This machine's name (the default host).
std::string Host_Name();
// PELORA_READ_TIMEOUT in seconds (default 60).
std::chrono::milliseconds Read_Timeout();

// Drops trailing blanks of `name` and tells whether what is left is 1 to 64 of letters, digits,
// ".", "_", "-", not starting with "." or "-". On success `name` holds the trimmed name.
bool Check_Name(std::string& name);

// The first line of the key file, or empty when it cannot be read (then nothing verifies).
std::string Read_Cookie_Key(const std::string& key_file);
// The lower-case hex HMAC-SHA256 of `message` under `key`.
std::string Hmac_Sha256_Hex(std::string_view message, std::string_view key);
// The signed "logname" value: "name:E:" and the tag of "name:E" under `key`, E being the
// expiry in seconds since 1970 (decimal), so that a copied cookie stops opening anything.
std::string Sign_Name(std::string_view name, std::string_view key, std::int64_t expires);
// PELORA_COOKIE_HOURS as seconds, whole hours above 0; 8 hours when unset or not such a number.
std::int64_t Cookie_Lifetime();
// Seconds since 1970, now.
std::int64_t Now_Seconds();
// The name of a signed value whose tag verifies under a non-empty key, whose expiry is later
// than `now` and whose name passes Check_Name; empty otherwise.
std::string Verified_Name(std::string_view value, std::string_view key,
                          std::int64_t now = Now_Seconds());

// A connection to a server of `main`. Reads that wait longer than the time-out end like a
// broken connection (End_Error).
class Client : public platform::Byte_Source {
 public:
  // Looks `host` up by name, takes its first IPv4 address and connects to `port`;
  // `pause` is waited after creating the socket and after connecting (as designed).
  // Socket failures raise platform::Io_Error.
  Client(const std::string& host, std::uint16_t port, std::chrono::milliseconds read_timeout,
         std::chrono::milliseconds pause, bool reuse_address = false);
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Read_Exact(char* out, std::size_t count) override;
  void Write(std::string_view bytes);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace Web::Cgi
