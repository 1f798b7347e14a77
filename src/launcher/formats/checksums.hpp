// One-shot checksums over a buffer in memory: the game-image identification, the patch checks and the
// host's own file checks all hash whole files with these. Digests are in the standard's byte order.
#pragma once

#include "base/types.hpp"

// CRC-32 of ISO-HDLC (zlib's); 0 for an empty buffer.
u32 trelkui_crc32_compute(const void* data, u64 size);
void trelkui_sha256_compute(const void* data, u64 size, u8 out[32]);
void trelkui_sha1_compute(const void* data, u64 size, u8 out[20]);
// 40 lower-case hex digits and the terminator: always 41 bytes.
void trelkui_sha1_hex(const u8 digest[20], char out[41]);
// 2 * size lower-case hex digits and the terminator.
void trelkui_hex_lower(const u8* digest, u64 size, char* out);
