/*
 * Computes CRC-32 with zlib and SHA-256 and SHA-1 with mbedTLS, over one buffer or over a stream,
 * and turns digests into hex text. For a stream, the constructor starts all three sums, update
 * feeds each of them the same bytes, and a single finish closes them.
 */
#include "launcher/formats/checksums.hpp"

#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

u32 trelkui_crc32_compute(const void* data, u64 size) {
  const auto* bytes = static_cast<const Bytef*>(data);
  // With a null buffer zlib returns its starting value, 0, which is also the result when size is 0
  // and the loop is skipped.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes its length as a 32-bit count; walk larger buffers in pieces.
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<u64>(size, UINT_MAX));
    crc = crc32(crc, bytes, piece);
    bytes += piece;
    size -= piece;
  }
  return static_cast<u32>(crc);
}

void trelkui_sha256_compute(const void* data, u64 size, u8 out[32]) {
  (void)mbedtls_sha256_ret(static_cast<const unsigned char*>(data), static_cast<size_t>(size), out, 0);
}

void trelkui_sha1_compute(const void* data, u64 size, u8 out[20]) {
  (void)mbedtls_sha1_ret(static_cast<const unsigned char*>(data), static_cast<size_t>(size), out);
}

// Held behind a pointer so that the header needs neither zlib nor mbedTLS.
struct TrelkuiImageHash::State {
  uLong crc = crc32(0L, Z_NULL, 0);
  mbedtls_sha256_context sha256;
  mbedtls_sha1_context sha1;
};

TrelkuiImageHash::TrelkuiImageHash() : state_(std::make_unique<State>()) {
  mbedtls_sha256_init(&state_->sha256);
  mbedtls_sha1_init(&state_->sha1);
  (void)mbedtls_sha256_starts_ret(&state_->sha256, 0);
  (void)mbedtls_sha1_starts_ret(&state_->sha1);
}

// finish does not free the contexts; they are released here whether or not it was called.
TrelkuiImageHash::~TrelkuiImageHash() {
  mbedtls_sha256_free(&state_->sha256);
  mbedtls_sha1_free(&state_->sha1);
}

void TrelkuiImageHash::update(const void* data, u64 size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // zlib's count is the narrow one, so all three sums share its pieces of at most UINT_MAX bytes.
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<u64>(size, UINT_MAX));
    state_->crc = crc32(state_->crc, bytes, piece);
    (void)mbedtls_sha256_update_ret(&state_->sha256, bytes, piece);
    (void)mbedtls_sha1_update_ret(&state_->sha1, bytes, piece);
    bytes += piece;
    size -= piece;
  }
}

void TrelkuiImageHash::finish(u32* crc, u8 sha256[32], u8 sha1[20]) {
  *crc = static_cast<u32>(state_->crc);
  (void)mbedtls_sha256_finish_ret(&state_->sha256, sha256);
  (void)mbedtls_sha1_finish_ret(&state_->sha1, sha1);
}

// The high half of each byte comes first: 0xA7 becomes "a7". `out` needs room for 2 * size + 1
// characters.
void trelkui_hex_lower(const u8* digest, u64 size, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (u64 i = 0; i < size; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  out[2 * size] = '\0';
}

void trelkui_sha1_hex(const u8 digest[20], char out[41]) { trelkui_hex_lower(digest, 20, out); }
