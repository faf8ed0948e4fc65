// The order form: one run serves one request, the order step, the validation step or the
// payment step, talking to the main server of `main` for it.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "web/cgi/web-cgi.hpp"
#include "web/qodweb/qodweb-client.hpp"

namespace Qodweb::Order_Form {

struct Settings {
  Client::Server_Settings Server;
  std::string Web_Root = "/var/www/html/";
  std::string Payment_Line;
  std::string Cookie_Key;
  std::chrono::milliseconds Listing_Pause{5000};
  // PELORA_HOST, PELORA_MAIN_PORT, PELORA_READ_TIMEOUT, PELORA_ACCOUNT_FILE, PELORA_WEB_ROOT,
  // PELORA_PAYMENT_LINE, PELORA_COOKIE_KEY_FILE; defaults as designed.
  static Settings From_Environment();
};

// Writes the whole response; any error ends it where it stands (the exit status stays 0).
void Run(const Web::Cgi::Request& request, const Settings& settings, std::ostream& out);

}  // namespace Qodweb::Order_Form
