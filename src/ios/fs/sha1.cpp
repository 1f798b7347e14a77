/*
 * Wraps mbedTLS's SHA-1 as a single call and as a stream, turning every nonzero library status
 * into a std::runtime_error, so a digest is returned only when the calculation succeeded.
 */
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

// Defined here so that the header needs no mbedTLS include; the destructor frees the context
// before the unique_ptr releases its memory.
struct Sha1Stream::State {
  mbedtls_sha1_context context;
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>()) {
  mbedtls_sha1_init(&state_->context);
  if (mbedtls_sha1_starts_ret(&state_->context) != 0) throw std::runtime_error("SHA-1 failed");
}

Sha1Stream::~Sha1Stream() { mbedtls_sha1_free(&state_->context); }

void Sha1Stream::update(std::span<const u8> data) {
  if (mbedtls_sha1_update_ret(&state_->context, data.data(), data.size()) != 0)
    throw std::runtime_error("SHA-1 failed");
}

Sha1Digest Sha1Stream::finish() {
  Sha1Digest digest{};
  if (mbedtls_sha1_finish_ret(&state_->context, digest.data()) != 0) throw std::runtime_error("SHA-1 failed");
  return digest;
}

}  // namespace sablon
