// SHA-1 (FIPS 180-4), from the crypto library.
#pragma once

#include <array>

#include "base/types.hpp"

namespace sablon {

using Sha1Digest = std::array<u8, 20>;

Sha1Digest sha1(const void* data, u64 length);

}  // namespace sablon
