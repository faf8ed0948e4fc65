/*
 * Turns a host name into dotted IPv4 text through the system resolver, and reads the machine's own
 * name.
 */
#include "platform/resolve.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {
struct Info_Deleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
}  // namespace

std::vector<std::string> Resolve_Host(std::string_view name) {
  const std::string host(name);
  // c_str() below ends at the first null byte, so "a\0b" would be looked up as "a".
  if (host.empty() || host.find('\0') != std::string::npos) throw Host_Error("empty host name");
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  const int code = getaddrinfo(host.c_str(), nullptr, &hints, &raw);
  // Owned before the code is checked, so that both throws below free whatever list there is; a
  // null one is never passed to freeaddrinfo.
  std::unique_ptr<addrinfo, Info_Deleter> list(raw);
  if (code == EAI_NONAME || code == EAI_NODATA || code == EAI_FAMILY) {
    throw Host_Error(host + ": " + gai_strerror(code));
  }
  if (code != 0) throw Resolver_Error(host + ": " + gai_strerror(code));
  std::vector<std::string> addresses;
  for (addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.emplace_back(text);
    }
  }
  return addresses;
}

std::string Local_Host_Name() {
  char name[256] = {};
  // The byte held back stays zero, so a name cut to fit still ends.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace platform
