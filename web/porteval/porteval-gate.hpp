// The login gate: one run serves one request (log out, member page, log in, login page).
#pragma once

#include <cstdint>

#include <ostream>
#include <string>

#include "web/cgi/web-cgi.hpp"
#include "web/porteval/porteval-users_manager.hpp"

namespace Porteval::Gate {

struct Settings {
  Users_Manager::Site Site;
  std::string Users_File = ".users";
  std::string Cookie_Key;       // empty: no cookie verifies
  std::int64_t Cookie_Seconds = 8 * 3600;  // how long a login's cookie opens the member page
  // From the environment (PELORA_WEB_ROOT, PELORA_USERS_FILE, PELORA_GATE_PAGE,
  // PELORA_HTPASSWD, PELORA_COOKIE_KEY_FILE, PELORA_COOKIE_HOURS), defaults as designed.
  static Settings From_Environment();
};

// Writes the whole response for `request`; returns the exit status (non-zero only after the
// password tool error page).
int Run(const Web::Cgi::Request& request, const Settings& settings, std::ostream& out);

}  // namespace Porteval::Gate
