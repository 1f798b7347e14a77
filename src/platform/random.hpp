// Randomness from the operating system.
#pragma once

#include <span>

#include "base/types.hpp"

namespace sablon::platform {

// Fills `out` with bytes from the system's random source; aborts only if the kernel refuses outright.
void fill_random(std::span<u8> out);

}  // namespace sablon::platform
