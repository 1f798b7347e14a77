// Scissor, face culling, clipping and the coplanar flag.
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"

using namespace orlith::gx::api;

namespace {

constexpr u32 kScissorOrigin = 342;
constexpr u32 kXfClipMode = 0x1005;

}  // namespace

void GXSetScissor(u32 left, u32 top, u32 width, u32 height) {
  // Both corners are offset by the origin, and the second is inclusive: left 0 with width 640
  // gives 342 and 981.
  const u32 x0 = left + kScissorOrigin;
  const u32 y0 = top + kScissorOrigin;
  const u32 x1 = x0 + width - 1;
  const u32 y1 = y0 + height - 1;
  // The sums are not masked, so each must fit in 11 bits or it spills into the neighbouring field.
  __gx->scissorWord0 = (__gx->scissorWord0 & ~0x7FF7FFu) | y0 | x0 << 12;
  __gx->scissorWord1 = (__gx->scissorWord1 & ~0x7FF7FFu) | y1 | x1 << 12;
  write_bp(__gx->scissorWord0);
  write_bp(__gx->scissorWord1);
  __gx->bpWritePending = 1;
}

void GXSetCullMode(u32 mode) {
  // The register's codes for 1 and 2 are the reverse of the argument's; 0 and 3 stay as they are.
  constexpr u32 kCodes[] = {0, 2, 1, 3};
  __gx->genModeWord = set_field(__gx->genModeWord, 14, 2, kCodes[mode & 3]);
  __gx->dirtyGroups |= kDirtyGenMode;
}

void GXSetClipMode(u32 mode) {
  write_xf(kXfClipMode, mode);
  __gx->bpWritePending = 1;
}

void GXSetCoPlanar(u8 enable) {
  __gx->genModeWord = set_field(__gx->genModeWord, 19, 1, enable);
  // The mask 0x080000 is bit 19 alone, the bit just changed, and it must come directly before the
  // word it applies to.
  write_bp(0xFE080000u);
  write_bp(__gx->genModeWord);
}
