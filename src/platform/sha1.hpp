// SHA-1 digests as the login gate and the order server exchange them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The SHA-1 digest of `bytes` as 40 lower-case hexadecimal characters. Any thread may call it.
// Raises platform::Error when the crypto library fails.
std::string Sha1_Hex(std::string_view bytes);

}  // namespace platform
