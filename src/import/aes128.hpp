// AES-128 in CBC mode, from the crypto library: the title key under the common key, and each content under
// its title key.
#pragma once

#include <array>
#include <span>

#include "base/types.hpp"

namespace sablon::import {

using AesKey = std::array<u8, 16>;
using AesBlock = std::array<u8, 16>;

// Both take whole 16-byte blocks; `out` is as long as `in` and may be the same bytes.
void aes128_cbc_decrypt(const AesKey& key, AesBlock iv, std::span<const u8> in, std::span<u8> out);
void aes128_cbc_encrypt(const AesKey& key, AesBlock iv, std::span<const u8> in, std::span<u8> out);

}  // namespace sablon::import
