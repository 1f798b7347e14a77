// A guest range as host bytes: through the host's `resolve` when the configuration gives one, else inside
// MEM1 through its physical address or its cached or uncached mirror.
#pragma once

#include "base/types.hpp"
#include "renderer_api/native_gx_config.hpp"

namespace morvik::session {

inline constexpr u32 kPhysicalMask = 0x1FFFFFFF;
inline constexpr u32 kCachedMirror = 0x80000000;
inline constexpr u32 kUncachedMirror = 0xC0000000;

struct HostRange {
  const u8* pointer = nullptr;
  u32 offset = 0;     // guest physical offset
  u32 available = 0;  // bytes readable from `pointer`
};

// False when the range is not guest memory or shorter than `size`.
bool resolve_range(const MorvikNativeGxConfig& config, u32 address, u32 size, HostRange& out);

}  // namespace morvik::session
