// SHA-256 (FIPS 180-4), from the crypto library: the digests that tie an installed title to the WAD it
// came from.
#pragma once

#include <array>
#include <span>
#include <string>

#include "base/types.hpp"

namespace torvane::runner {

using Sha256Digest = std::array<u8, 32>;

Sha256Digest sha256(std::span<const u8> data);
// 64 lower-case hexadecimal digits.
std::string sha256_hex(const Sha256Digest& digest);

}  // namespace torvane::runner
