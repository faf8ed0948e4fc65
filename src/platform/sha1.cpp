/*
 * Hashes the bytes in one call to OpenSSL and spells the digest out as hexadecimal text.
 */
#include "platform/sha1.hpp"

#include <openssl/evp.h>

#include "platform/errors.hpp"

namespace platform {

std::string Sha1_Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1 ||
      length != 20)
    throw Error(PLATFORM_UNIT_LINE());
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA3 gives "a3", and 20 bytes give 40 characters.
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace platform
