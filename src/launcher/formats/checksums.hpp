// Checksums: one-shot over a buffer in memory, for the patch checks and the host's own file checks, and
// the three of a game image taken together over a stream of pieces, so that a file of any size is hashed
// in flat memory. Digests are in the standard's byte order.
#pragma once

#include <memory>

#include "base/types.hpp"

// CRC-32 of ISO-HDLC (zlib's); 0 for an empty buffer.
u32 trelkui_crc32_compute(const void* data, u64 size);
void trelkui_sha256_compute(const void* data, u64 size, u8 out[32]);
void trelkui_sha1_compute(const void* data, u64 size, u8 out[20]);
// 40 lower-case hex digits and the terminator: always 41 bytes.
void trelkui_sha1_hex(const u8 digest[20], char out[41]);
// 2 * size lower-case hex digits and the terminator.
void trelkui_hex_lower(const u8* digest, u64 size, char* out);

// CRC-32, SHA-256 and SHA-1 of one stream, fed in pieces of any size.
class TrelkuiImageHash {
 public:
  TrelkuiImageHash();
  ~TrelkuiImageHash();
  TrelkuiImageHash(const TrelkuiImageHash&) = delete;
  TrelkuiImageHash& operator=(const TrelkuiImageHash&) = delete;

  void update(const void* data, u64 size);
  // The digests of everything fed; the hash is spent afterwards.
  void finish(u32* crc32, u8 sha256[32], u8 sha1[20]);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
