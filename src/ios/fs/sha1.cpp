#include "ios/fs/sha1.hpp"

#include <mbedtls/sha1.h>

#include <stdexcept>

namespace sablon {

Sha1Digest sha1(const void* data, u64 length) {
  Sha1Digest digest{};
  if (mbedtls_sha1_ret(static_cast<const unsigned char*>(data), static_cast<std::size_t>(length), digest.data()) != 0)
    throw std::runtime_error("SHA-1 failed");
  return digest;
}

}  // namespace sablon
