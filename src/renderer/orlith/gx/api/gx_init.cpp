// GXInit: a zeroed mirror, a fresh FIFO buffer, and every default register value written through the
// interface's own calls, in the order the decoder must apply them.
#include <cstring>

#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

using namespace orlith::gx::api;

// Brings the interface to a known state: GXInit clears the mirror, attaches one FIFO object to
// both the CPU and GP sides, seeds the mirror words and then issues defaults through the ordinary
// setters. Those setters dereference __gx and edit only their own fields, so the pointer and the
// seeded words must come first. This render mode supplies the sizes for the viewport, scissor and
// display copy defaults.
const GXRenderModeObj GXNtsc480IntDf = {
    0,
    640,
    480,
    480,
    40,
    0,
    640,
    480,
    1,
    0,
    0,
    {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {8, 8, 10, 12, 10, 8, 8},
};

namespace {

// Static because GXInit returns its address; a second GXInit call reinitialises the same object.
GXFifoObj sFifoObj;

constexpr f32 kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Seeds the top byte of the BP words with the register address, which set_field calls on lower
// bits then preserve. Without this, a setter would send its fields to register 0. Konst word 3,
// for example, starts as 0xF9000000.
void set_mirror_defaults() {
  GXData& gx = *__gx;
  // 0xFF is the map value GXSetTevOrder treats as no texture.
  gx.tevTexMaps.fill(0xFF);
  for (u32 k = 0; k < 8; ++k) {
    gx.tevKonstWords[k] = (0xF6u + k) << 24;
    gx.tevOrderWords[k] = (0x28u + k) << 24;
    // S and T registers alternate, so coordinate 3 uses 0x36 and 0x37.
    gx.texCoordScaleWordsS[k] = (0x30u + 2 * k) << 24;
    gx.texCoordScaleWordsT[k] = (0x31u + 2 * k) << 24;
  }
  for (u32 s = 0; s < 16; ++s) {
    // Colour and alpha registers alternate as well: stage 5 uses 0xCA and 0xCB.
    gx.tevColorWords[s] = (0xC0u + 2 * s) << 24;
    gx.tevAlphaWords[s] = (0xC1u + 2 * s) << 24;
  }
  gx.scissorWord0 = 0x20000000;
  gx.scissorWord1 = 0x21000000;
  gx.indScaleWord0 = 0x25000000;
  gx.indScaleWord1 = 0x26000000;
  gx.blendModeWord = 0x41000000;
  gx.constAlphaWord = 0x42000000;
  gx.depthModeWord = 0x40000000;
  gx.peControlWord = 0x43000000;
  gx.genModeWord = 0;
  gx.linePointSizeWord = 0x22000000;
  gx.indOrderWord = 0x27000000;
  gx.indTexMapMaskWord = 0x0F0000FF;
  gx.dirtyGroups = 0;
  gx.dirtyVtxFmtMask = 0;
}

}  // namespace

// Takes the caller's buffer for the FIFO and returns the static FIFO object. The steps depend on
// their order, since each setter below relies on the mirror prepared first.
GXFifoObj* GXInit(void* base, u32 size) {
  const GXRenderModeObj& mode = GXNtsc480IntDf;
  __gx = &sGXData;
  sGXData = GXData{};
  orlith::gx::fifo::init();
  GXInitFifoBase(&sFifoObj, base, size);
  GXSetCPUFifo(&sFifoObj);
  GXSetGPFifo(&sFifoObj);
  // Must follow the clearing of sGXData, which would erase the address bytes, and precede the
  // first setter that sends a seeded word.
  set_mirror_defaults();

  for (u32 f = 0; f < 8; ++f) {
    // These bits lie outside every field set_fmt writes, so they survive later format changes.
    // Only word B is sent here; word A goes out once its format is flagged and __GXSetVAT runs.
    __gx->vtxFmtWordA[f] |= 0x40000000;
    __gx->vtxFmtWordB[f] |= 0x80000000;
    write_cp(static_cast<u8>(0x80 + f), __gx->vtxFmtWordB[f]);
  }
  write_xf(0x1000, 0x3F);
  write_xf(0x1012, 0x01);
  write_bp(0x5800000F);
  GXSetCopyClear(GXColor{0x40, 0x40, 0x40, 0xFF}, 0xFFFFFF);

  for (u32 t = 0; t < 8; ++t) {
    // Each coordinate passes through its own texture input with identity matrices. All eight are
    // set up even though only one generator is enabled below.
    GXSetTexCoordGen2(t, orlith::gx::kTexGenMtx2x4, orlith::gx::kTexGenSrcTex0 + t, orlith::gx::kIdentityTexMtx, false,
                      orlith::gx::kIdentityPostTexMtx);
  }
  GXSetNumTexGens(1);
  GXClearVtxDesc();
  GXInvalidateVtxCache();
  GXSetLineWidth(6, 0);
  GXSetPointSize(6, 0);
  for (u32 t = 0; t < 8; ++t) GXEnableTexOffsets(t, false, false);

  GXLoadPosMtxImm(kIdentity, 0);
  GXLoadNrmMtxImm(kIdentity, 0);
  GXSetCurrentMtx(0);
  // Fills the identity slots that the generators above already refer to.
  GXLoadTexMtxImm(kIdentity, orlith::gx::kIdentityTexMtx, 0);
  GXLoadTexMtxImm(kIdentity, orlith::gx::kIdentityPostTexMtx, 0);
  GXSetViewport(0, 0, mode.frameWidth, mode.xfbLines, 0, 1);

  GXSetCoPlanar(0);
  GXSetCullMode(orlith::gx::kCullBack);
  GXSetClipMode(0);
  GXSetScissor(0, 0, mode.frameWidth, mode.efbLines);

  GXSetNumChans(0);
  for (u32 channel : {GX_COLOR0A0, GX_COLOR1A1}) {
    // Lighting is off and the material source bit is set; attenuation function 2 adds bit 10, so
    // each control word is 0x401.
    GXSetChanCtrl(channel, 0, 0, 1, 0, 0, 2);
    GXSetChanAmbColor(channel, GXColor{0, 0, 0, 0});
    GXSetChanMatColor(channel, GXColor{0xFF, 0xFF, 0xFF, 0xFF});
  }
  GXInvalidateTexAll();

  // The first eight stages pair with the coordinate and map of the same number. The rest get 0xFF,
  // which disables the texture lookup.
  for (u32 s = 0; s < 8; ++s) GXSetTevOrder(s, s, s, GX_COLOR0A0);
  for (u32 s = 8; s < 16; ++s) GXSetTevOrder(s, 0xFF, 0xFF, GX_COLOR_NULL);
  GXSetNumTevStages(1);
  GXSetTevOp(0, 3);
  GXSetAlphaCompare(7, 0, 0, 7, 0);
  GXSetZTexture(0, GX_TF_Z8, 0);
  for (u32 s = 0; s < 16; ++s) {
    GXSetTevKColorSel(s, 6);
    GXSetTevKAlphaSel(s, 0);
    GXSetTevSwapMode(s, 0, 0);
  }
  // Table 0 keeps the component order; tables 1 to 3 copy red, green or blue into all three colour
  // components and keep alpha. These fields share words with the konst selections set just above,
  // and each call preserves the other's bits.
  GXSetTevSwapModeTable(0, 0, 1, 2, 3);
  GXSetTevSwapModeTable(1, 0, 0, 0, 3);
  GXSetTevSwapModeTable(2, 1, 1, 1, 3);
  GXSetTevSwapModeTable(3, 2, 2, 2, 3);
  for (u32 s = 0; s < 16; ++s) GXSetTevDirect(s);
  GXSetNumIndStages(0);
  for (u32 i = 0; i < 4; ++i) GXSetIndTexCoordScale(i, 0, 0);

  GXSetFog(0, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
  GXSetFogRangeAdj(0, 0, nullptr);
  GXSetBlendMode(0, 4, 5, 0);
  GXSetColorUpdate(1);
  GXSetAlphaUpdate(1);
  GXSetZMode(1, 3, 1);
  GXSetZCompLoc(1);
  GXSetDither(1);
  GXSetDstAlpha(0, 0);
  GXSetPixelFmt(0, 0);
  GXSetFieldMask(1, 1);
  // Half aspect is requested only when the display height is exactly twice the copied line count.
  GXSetFieldMode(mode.fieldRendering != 0, mode.displayHeight == 2 * mode.xfbLines);

  GXSetDispCopySrc(0, 0, mode.frameWidth, mode.efbLines);
  GXSetDispCopyDst(mode.frameWidth, mode.efbLines);
  GXSetDispCopyYScale(static_cast<f32>(mode.xfbLines) / static_cast<f32>(mode.efbLines));
  GXSetCopyFilter(mode.antiAliasing, mode.samplePattern, 1, mode.verticalFilter);
  GXSetDispCopyGamma(0);
  return &sFifoObj;
}
