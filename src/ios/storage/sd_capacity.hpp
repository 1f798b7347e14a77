// The SD card's capacity classes: which image sizes a card can state exactly, and the card-specific data
// register (CSD) that states them. Standard-capacity cards (version 1) cover images up to 2 GiB,
// high-capacity cards (version 2) up to 32 GiB.
#pragma once

#include <array>
#include <optional>

#include "base/types.hpp"

namespace sablon::ios {

inline constexpr u64 kSdStandardCapacityLimit = u64{2} << 30;
inline constexpr u64 kSdHighCapacityLimit = u64{32} << 30;

bool sd_size_acceptable(u64 size);
bool sd_high_capacity(u64 size);
// The CSD as the 16 bytes of a CMD9 response, or nothing when the size fits no capacity class.
std::optional<std::array<u8, 16>> sd_capacity_response(u64 size);

}  // namespace sablon::ios
