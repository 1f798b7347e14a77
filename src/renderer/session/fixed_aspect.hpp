// The fixed display aspect that MORVIK_DISPLAY_ASPECT may impose on presentation for the process.
#pragma once

#include <optional>
#include <utility>

#include "base/types.hpp"

namespace morvik::session {

inline constexpr u32 kMaxAspectSide = 16384;

// "WIDTH:HEIGHT" with both sides decimal, whole and in 1..16384; a null text is (0, 0), anything else
// nothing.
std::optional<std::pair<u32, u32>> parse_fixed_aspect(const char* text);

}  // namespace morvik::session
