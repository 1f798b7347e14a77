// EFB copy calls. Texture copies travel as private commands with the destination host pointer; display
// copies are not produced by this path.
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/window/window.hpp"

using namespace orlith::gx::api;
namespace fifo = orlith::gx::fifo;

namespace {

constexpr u16 kPrivateCopySource = 0x0035;
constexpr u16 kPrivateCopyDestination = 0x0036;
constexpr u16 kPrivateCopyHost = 0x0037;
constexpr u32 kCopyExecute = 0x52;

}  // namespace

void GXSetTexCopySrc(u16 left, u16 top, u16 width, u16 height) {
  write_private(kPrivateCopySource);
  // Each u16 is widened to 32 bits, so the decoder must read four 32-bit operands here.
  for (u16 v : {left, top, width, height}) fifo::write_u32(v);
}

void GXSetTexCopyDst(u16 width, u16 height, u32 format, u8 mipmap) {
  write_private(kPrivateCopyDestination);
  fifo::write_u32(width);
  fifo::write_u32(height);
  fifo::write_u32(format);
  fifo::write_u8(mipmap);
}

void GXCopyTex(void* destination, u8 clear) {
  write_private(kPrivateCopyHost);
  // The address goes out as 64 bits and has to precede the register write below, which starts the
  // copy.
  fifo::write_u64(reinterpret_cast<std::uintptr_t>(destination));
  // The top byte selects the register, and the other bits keep the copy settings already held in
  // the mirror.
  u32 word = set_field(__gx->copyControlWord, 24, 8, kCopyExecute);
  word = set_field(word, 11, 1, clear);
  word = set_field(word, 14, 1, 0);
  // The clear flag is stored too, but each call sets it afresh, so it does not carry over to the
  // next copy.
  __gx->copyControlWord = word;
  write_bp(word);
}

void GXSetCopyClear(GXColor color, u32 z) {
  // Color r 0x10, g 0x20, b 0x30, a 0xFF gives 0x4F00FF10 and then 0x50002030. Depth follows in
  // its own register, cut to 24 bits.
  write_bp(0x4F000000u | u32{color.a} << 8 | color.r);
  write_bp(0x50000000u | u32{color.g} << 8 | color.b);
  write_bp(0x51000000u | (z & 0xFFFFFF));
  __gx->bpWritePending = 1;
}

void GXSetDispCopySrc(u16, u16, u16, u16) {}
void GXSetDispCopyDst(u16, u16) {}
void GXSetCopyFilter(u8, const u8[12][2], u8, const u8[7]) {}
void GXSetDispCopyGamma(u32) {}
void GXCopyDisp(void*, u8) {}
u32 GXSetDispCopyYScale(f32) { return 0; }

void GXAdjustForOverscan(const GXRenderModeObj* source, GXRenderModeObj* destination) {
  *destination = *source;
  // This is the window's current size in pixels, so the result goes stale after a resize and has
  // to be computed again. The casts keep only the low 16 bits of each dimension.
  const OrlithWindowSize size = orlith::window::get_window_size();
  destination->frameWidth = static_cast<u16>(size.pixelWidth);
  destination->efbLines = static_cast<u16>(size.pixelHeight);
  destination->xfbLines = static_cast<u16>(size.pixelHeight);
}
