// The CGI request reader (method, query string, cookies, content type, body) and each site
// program's dispatch on the request. The programs' servers are pointed at a local port where
// nothing listens, so that every exchange ends at the connection, as with a server down.
// One input: REQUEST_METHOD, QUERY_STRING, HTTP_COOKIE, CONTENT_TYPE, body, between "\n====\n".
#include <cgicc/CgiInput.h>

#include <cstring>
#include <sstream>

#include "fuzz_support.hpp"
#include "platform/errors.hpp"
#include "web/cgi/web-cgi.hpp"
#include "web/lumerin/lumerin-shop.hpp"
#include "web/porteval/porteval-gate.hpp"
#include "web/qodweb/qodweb-order_form.hpp"

namespace {

class Fuzz_Input : public cgicc::CgiInput {
 public:
  explicit Fuzz_Input(const std::vector<std::string_view>& parts)
      : method_(parts[0]), query_(parts[1]), cookie_(parts[2]), type_(parts[3]), body_(parts[4]) {}
  size_t read(char* data, size_t length) override {
    const size_t n = std::min(length, body_.size() - at_);
    std::memcpy(data, body_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::string getenv(const char* name) override {
    const std::string_view n = name;
    if (n == "REQUEST_METHOD") return method_;
    if (n == "QUERY_STRING") return query_;
    if (n == "HTTP_COOKIE") return cookie_;
    if (n == "CONTENT_TYPE") return type_;
    if (n == "CONTENT_LENGTH") return std::to_string(body_.size());
    if (n == "REMOTE_USER") return "fuzz";
    return {};
  }

 private:
  std::string method_, query_, cookie_, type_, body_;
  size_t at_ = 0;
};

constexpr std::uint16_t Closed_Port = 1;  // privileged: nothing of ours listens there

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz_Input input(Fuzz::Parts(Fuzz::View(data, size), 5));
  Web::Cgi::Request request;
  try {
    request = Web::Cgi::Read_Request(&input);
  } catch (const platform::Error&) {
    return 0;
  }
  const auto root = Fuzz::Scratch().string() + "/";
  std::ostringstream page;
  Porteval::Gate::Settings gate;
  gate.Site.Web_Root = root;
  gate.Site.Gate_Page = root + "gate.html";
  gate.Site.Htpasswd = "/bin/false";
  gate.Users_File = root + "users";
  gate.Cookie_Key = "fuzz-key";
  Porteval::Gate::Run(request, gate, page);

  Lumerin::Shop::Settings shop;
  shop.Host = "127.0.0.1";
  shop.Products_Port = Closed_Port;
  shop.Pause = std::chrono::milliseconds(0);
  Lumerin::Shop::Run(request, shop, page);

  Qodweb::Order_Form::Settings form;
  form.Server.Host = "127.0.0.1";
  form.Server.Port = Closed_Port;
  form.Server.Pause = std::chrono::milliseconds(0);
  form.Server.Read_Timeout = std::chrono::milliseconds(100);
  form.Server.Account_File = root + "account";
  form.Web_Root = root;
  form.Cookie_Key = "fuzz-key";
  form.Listing_Pause = std::chrono::milliseconds(0);
  Qodweb::Order_Form::Run(request, form, page);
  return 0;
}
