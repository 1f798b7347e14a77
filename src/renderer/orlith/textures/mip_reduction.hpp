// The plain reduction of an RGBA8 level to the next one down, and how far two runs of bytes differ:
// what the judgement of a chain's smaller levels rests on.
#pragma once

#include "base/types.hpp"

namespace orlith::gfx {

// Each texel of the out_w x out_h level is the rounded mean of a 2 x 2 footprint of the w x h level
// `src`, the footprint clamped at the edges (out_w is w / 2, or 1).
void reduce_level(const u8* src, u32 w, u32 h, u32 out_w, u32 out_h, u8* out);

// The sum over `bytes` bytes of the squared differences, exact.
u64 squared_difference(const u8* a, const u8* b, u64 bytes);

}  // namespace orlith::gfx
