// The console configuration file SYSCONF: a table of typed, named items, walked only to find the clock
// bias of the System Menu.
#pragma once

#include <optional>
#include <span>

#include "base/types.hpp"

namespace sablon::nand {

inline constexpr u32 kSysconfSize = 16384;

// The value of "IPL.CB" when the whole item table is sound and holds exactly one "IPL.AR" of type 3
// and one "IPL.CB" of type 5; nothing otherwise.
std::optional<u32> sysconf_clock_bias(std::span<const u8> sysconf);

}  // namespace sablon::nand
