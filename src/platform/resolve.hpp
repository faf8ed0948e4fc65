// Host name look-up: every IPv4 address a name has, in dotted form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"

namespace platform {

// The name does not resolve (no such host, or no address of the kind asked for).
PLATFORM_DECLARE_ERROR(Host_Error, "HOST_ERROR");
// The look-up itself failed (the resolver could not be asked, or answered an error).
PLATFORM_DECLARE_ERROR(Resolver_Error, "RESOLVER_ERROR");

// The IPv4 addresses of `name` in the order the resolver gives them, without repeats
// ("127.0.0.1"). Host_Error when the name does not resolve; Resolver_Error on any other
// failure. Any thread may call.
std::vector<std::string> Resolve_Host(std::string_view name);

// The machine's own name (gethostname); "localhost" when it cannot be read.
std::string Local_Host_Name();

}  // namespace platform
