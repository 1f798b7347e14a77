#include "import/sha256.hpp"

#include <mbedtls/sha256.h>

#include <stdexcept>

#include "import/hex_text.hpp"

namespace torvane::runner {

Sha256Digest sha256(std::span<const u8> data) {
  Sha256Digest digest{};
  if (mbedtls_sha256_ret(data.data(), data.size(), digest.data(), 0) != 0) throw std::runtime_error("SHA-256 failed");
  return digest;
}

std::string sha256_hex(const Sha256Digest& digest) { return sablon::import::encode_hex(digest); }

}  // namespace torvane::runner
