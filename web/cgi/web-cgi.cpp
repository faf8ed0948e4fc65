/*
 * Turns one CGI request into a Request and supplies the parts of a reply: header, escaped text,
 * settings and login cookie. The method and the announced body size are checked before cgicc is
 * allowed to parse anything. Sign_Name and Verified_Name are two halves of one cookie format and
 * must change together: both compute the tag with Hmac_Sha256_Hex over the same "name:expiry"
 * text. Client owns one socket from constructor to Close, and reading or writing bytes after that
 * raises End_Error.
 */
#include "web/cgi/web-cgi.hpp"

#include <algorithm>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cgicc/CgiEnvironment.h>
#include <cgicc/CgiInput.h>
#include <cgicc/Cgicc.h>
#include <cgicc/HTTPCookie.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/files.hpp"

namespace Web::Cgi {

const std::string& Request::Key(std::size_t position) const {
  // Positions count from 1, so 0 is refused before the subtraction below could wrap round.
  if (position < 1 || position > Fields.size()) PLATFORM_RAISE(platform::Constraint_Error);
  return Fields[position - 1].first;
}

bool Request::Has(std::string_view key) const {
  for (const auto& [k, v] : Fields)
    if (k == key) return true;
  return false;
}

std::string Request::Value(std::string_view key) const {
  // Keys are compared exactly, case included. When a key is repeated the first field wins; an
  // empty result may also be a field sent empty, which Has can tell apart.
  for (const auto& [k, v] : Fields)
    if (k == key) return v;
  return {};
}

std::string Request::Cookie(std::string_view name) const {
  for (const auto& [k, v] : Cookies)
    if (k == name) return v;
  return {};
}

namespace {
// Whether CONTENT_LENGTH (absent: no body) is a decimal number no greater than Max_Body.
bool Body_Within_Bound(cgicc::CgiInput& source) {
  const std::string length = source.getenv("CONTENT_LENGTH");
  if (length.empty()) return true;
  // Nineteen digits always fit an unsigned 64-bit number, so stoull cannot overflow. A sign is no
  // digit, so "-1" is refused instead of wrapping to a huge value.
  if (length.size() > 19 ||
      !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // The bound is included: 65536 passes and 65537 does not.
  return std::stoull(length) <= Max_Body;
}

// The method and the announced body's size; Valid only when both are right.
Request Checked_Request(cgicc::CgiInput& source) {
  Request request;
  // Refused stays false here, which lets the caller tell a run outside a web server from a refused
  // body.
  if (source.getenv("REQUEST_METHOD").empty()) return request;
  if (!Body_Within_Bound(source)) {
    request.Refused = true;
    return request;
  }
  request.Valid = true;
  return request;
}
}  // namespace

Request Read_Request_Without_Body(cgicc::CgiInput* input) {
  cgicc::CgiInput standard;
  return Checked_Request(input != nullptr ? *input : standard);
}

Request Read_Request(cgicc::CgiInput* input) {
  cgicc::CgiInput standard;
  cgicc::CgiInput& source = input != nullptr ? *input : standard;
  Request request = Checked_Request(source);
  if (!request.Valid) return request;
  // Held in an optional so that it can be built inside the try and still be used after it.
  std::optional<cgicc::Cgicc> cgi;
  try {
    cgi.emplace(&source);
  } catch (const std::exception&) {
    // cgicc refuses a malformed multipart body by throwing: the request is then answered as
    // one without fields or cookies, so that the program still ends its page.
    return request;
  }
  // Repeated names are all kept, in order; Value relies on this to return the first.
  for (const cgicc::FormEntry& entry : cgi->getElements())
    request.Fields.emplace_back(entry.getName(), entry.getValue());
  for (const cgicc::HTTPCookie& cookie : cgi->getEnvironment().getCookieList())
    request.Cookies.emplace_back(cookie.getName(), cookie.getValue());
  request.Remote_User = cgi->getEnvironment().getRemoteUser();
  return request;
}

namespace {
// The permitted set leaves out CR, LF, ";" and blanks, so a text cannot end the header line or add
// a cookie attribute. ":" is permitted because the signed value uses it as separator. An empty
// text passes.
bool Header_Safe(std::string_view text) {
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}
}  // namespace

std::string Header(const std::optional<Set_Cookie>& cookie) {
  std::string header = "Content-Type: text/html\r\n";
  if (cookie) {
    // The name needs its own test for emptiness. "/" is outside the permitted set, so the plain
    // root path is let through by itself, and a longer path containing "/" raises.
    if (cookie->Name.empty() || !Header_Safe(cookie->Name) || !Header_Safe(cookie->Value) ||
        !Header_Safe(cookie->Domain) || !Header_Safe(cookie->Path == "/" ? "" : cookie->Path))
      PLATFORM_RAISE(platform::Constraint_Error);
    header += "Set-Cookie: " + cookie->Name + "=" + cookie->Value;
    if (!cookie->Domain.empty()) header += "; Domain=" + cookie->Domain;
    header += "; Path=" + cookie->Path + "; Max-Age=" + std::to_string(cookie->Max_Age) + "\r\n";
  }
  // The empty line ends the header, so nothing can be added to it after this.
  return header + "\r\n";
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input never escapes its own output, but a second call would: "<" gives
  // "&lt;", and escaping that gives "&amp;lt;".
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Setting(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::string(fallback);
  return value;
}

std::string Host_Name() {
  // The zero fill and the length of one less keep the name terminated even if gethostname cuts it
  // short.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::chrono::milliseconds Read_Timeout() {
  const std::string text = Setting("PELORA_READ_TIMEOUT", "60");
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // Written as !(seconds > 0) so that NaN is rejected too. Trailing text, or more than a day
  // (86400), also gives the default; "1.5" gives 1500 ms.
  if (end == text.c_str() || *end != '\0' || !(seconds > 0) || seconds > 86400)
    return std::chrono::seconds(60);
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

bool Check_Name(std::string& name) {
  // The work is done on a copy, so a rejected name is left as the caller passed it.
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  // The test for emptiness comes first, since trimmed[0] needs a character.
  if (trimmed.empty() || trimmed.size() > 64 || trimmed[0] == '.' || trimmed[0] == '-')
    return false;
  for (char c : trimmed) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  name = trimmed;
  return true;
}

std::string Read_Cookie_Key(const std::string& key_file) {
  std::ifstream in(key_file);
  // Trailing CRs and blanks are dropped, so a key file with CR LF line ends gives the same key as
  // one with LF. Leading blanks belong to the key.
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string Hmac_Sha256_Hex(std::string_view message, std::string_view key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
           &length) == nullptr)
    PLATFORM_RAISE(platform::Program_Error);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  // SHA-256 gives 32 bytes, hence 64 digits, high half first: byte 0x3f becomes "3f".
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string Sign_Name(std::string_view name, std::string_view key, std::int64_t expires) {
  // For "ann" and 1700000000 the tag covers "ann:1700000000", and the result is that text, ":" and
  // 64 hex digits. The name is not checked here; one that Check_Name would refuse gives a value
  // that never verifies.
  const std::string signed_part = std::string(name) + ":" + std::to_string(expires);
  return signed_part + ":" + Hmac_Sha256_Hex(signed_part, key);
}

std::int64_t Cookie_Lifetime() {
  const std::string text = Setting("PELORA_COOKIE_HOURS", "");
  long long hours = 0;
  // At most six digits, so stoll cannot overflow. "12" gives 43200 seconds; "0" falls back to 8
  // hours, 28800 seconds.
  if (!text.empty() && text.size() <= 6 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    hours = std::stoll(text);
  return (hours > 0 ? hours : 8) * 3600;
}

std::int64_t Now_Seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Verified_Name(std::string_view value, std::string_view key, std::int64_t now) {
  // Anyone can compute a tag under an empty key, so without one no value is accepted.
  if (key.empty()) return {};
  // The value is split from the right: tag, then expiry, and the rest is the name. A further ":"
  // would end up in the name, where Check_Name refuses it.
  const auto last = value.rfind(':');
  // A separator at position 0 must stop here, or last - 1 would wrap round.
  if (last == std::string_view::npos || last == 0) return {};
  const auto middle = value.rfind(':', last - 1);
  if (middle == std::string_view::npos) return {};
  const std::string_view signed_part = value.substr(0, last);
  const std::string_view tag = value.substr(last + 1);
  const std::string expected = Hmac_Sha256_Hex(signed_part, key);
  // The lengths must match first, because CRYPTO_memcmp reads the same count from both texts. Its
  // running time does not depend on where they differ, so it must not become a plain comparison.
  if (tag.size() != expected.size() || CRYPTO_memcmp(tag.data(), expected.data(), tag.size()) != 0)
    return {};
  const std::string_view expiry = value.substr(middle + 1, last - middle - 1);
  // Eighteen digits always fit a signed 64-bit number, so the conversion below cannot throw.
  if (expiry.empty() || expiry.size() > 18 ||
      !std::all_of(expiry.begin(), expiry.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  // A value whose expiry equals `now` has already expired.
  if (std::stoll(std::string(expiry)) <= now) return {};
  std::string name(value.substr(0, middle));
  std::string checked = name;
  // Check_Name trims its argument, so the comparison refuses a signed name with trailing blanks.
  if (!Check_Name(checked) || checked != name) return {};
  return name;
}

Client::Client(const std::string& host, std::uint16_t port, std::chrono::milliseconds read_timeout,
               std::chrono::milliseconds pause, bool reuse_address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    throw platform::Io_Error("cannot resolve " + host);
  // Asking for AF_INET only makes this cast valid. The address is copied because freeaddrinfo
  // releases the list.
  sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  // The lookup was given no service, so the port is filled in here, in network byte order.
  address.sin_port = htons(port);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw platform::Io_Error(std::string("socket: ") + std::strerror(errno));
  std::this_thread::sleep_for(pause);
  if (reuse_address) {
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A second wait: with address reuse the constructor sleeps three times `pause` instead of
    // twice.
    std::this_thread::sleep_for(pause);
  }
  timeval tv{};
  // 1500 ms becomes 1 second and 500000 microseconds.
  tv.tv_sec = read_timeout.count() / 1000;
  tv.tv_usec = (read_timeout.count() % 1000) * 1000;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Close may change errno, so the code is saved first. Closing here is necessary because the
    // destructor does not run when a constructor throws.
    const int code = errno;
    Close();
    throw platform::Io_Error(std::string("connect: ") + std::strerror(code));
  }
  std::this_thread::sleep_for(pause);
}

Client::~Client() { Close(); }

void Client::Close() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 makes a second Close, including the destructor's, do nothing.
  fd_ = -1;
}

void Client::Read_Exact(char* out, std::size_t count) {
  while (count > 0) {
    if (fd_ < 0) PLATFORM_RAISE(platform::End_Error);
    // recv may deliver fewer bytes than asked for, hence the loop. The time-out applies to each
    // recv, not to the whole read, and bytes received before a failure remain in `out`.
    const ssize_t n = ::recv(fd_, out, count, 0);
    if (n < 0 && errno == EINTR) continue;
    // End of stream, a time-out and a failure all end the exchange the same way.
    if (n <= 0) PLATFORM_RAISE(platform::End_Error);
    out += n;
    count -= static_cast<std::size_t>(n);
  }
}

void Client::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (fd_ < 0) PLATFORM_RAISE(platform::End_Error);
    // MSG_NOSIGNAL makes a connection closed by the peer an ordinary error instead of a SIGPIPE
    // that would end the program. send may take only part of the bytes; the rest goes round again.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) PLATFORM_RAISE(platform::End_Error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace Web::Cgi
