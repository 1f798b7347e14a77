/*
 * Lists the guest code ranges the native layer replaces and hashes them out of guest memory. The
 * table is indexed by WiiMenuDigest, and wii_menu_code_digests_of walks it in that order with one
 * wii_menu_code_digest call per range, so digest i belongs to range i. The walk stops at the first
 * range that cannot be read.
 */
#include "native/menu/menu_digests.hpp"

#include <span>

#include "base/fnv1a.hpp"
#include "runtime/memory.hpp"

namespace {

// Filling by enumerator keeps each position right whatever the order of these lines. An enumerator
// without a line here would keep address 0 and length 0.
constexpr std::array<WiiMenuCodeRange, kWiiMenuDigestCount> ranges() {
  std::array<WiiMenuCodeRange, kWiiMenuDigestCount> r{};
  r[kWiiMenuDigestTitleGraphics] = {0x8133400C, 2756};
  r[kWiiMenuDigestSceneViewport] = {0x81334B28, 996};
  r[kWiiMenuDigestFrameBegin] = {0x8133DE74, 4};
  r[kWiiMenuDigestFrameCopy] = {0x8133DE78, 152};
  r[kWiiMenuDigestFrameHandoff] = {0x8133DF10, 72};
  r[kWiiMenuDigestFramebufferAllocation] = {0x8133E288, 136};
  r[kWiiMenuDigestRenderModeSetup] = {0x8133DF58, 180};
  r[kWiiMenuDigestRenderModeSetupLate] = {0x8133E1E4, 164};
  r[kWiiMenuDigestKeyboardScope] = {0x81355B68, 64};
  r[kWiiMenuDigestOrthographic0] = {0x81362A6C, 96};
  r[kWiiMenuDigestOrthographic1] = {0x81362ACC, 128};
  r[kWiiMenuDigestOrthographic2] = {0x81362B4C, 176};
  r[kWiiMenuDigestOrthographic3] = {0x81362BFC, 236};
  r[kWiiMenuDigestCamera] = {0x81362CF8, 68};
  r[kWiiMenuDigestFlatQuad] = {0x81362D3C, 620};
  r[kWiiMenuDigestTexturedQuad] = {0x81362FBC, 736};
  r[kWiiMenuDigestChannelCapture] = {0x8136339C, 192};
  r[kWiiMenuDigestLayoutDraw] = {0x8136A79C, 108};
  r[kWiiMenuDigestLayoutDrawRoot] = {0x8136A88C, 108};
  r[kWiiMenuDigestNamedLayoutDraw] = {0x8136A808, 132};
  r[kWiiMenuDigestChannelSceneView] = {0x813AB0E8, 620};
  r[kWiiMenuDigestChannelThumbnail] = {0x813ADFDC, 932};
  r[kWiiMenuDigestKeyboardLine] = {0x81445904, 672};
  r[kWiiMenuDigestWindowDraw] = {0x8152373C, 320};
  // The overlay ranges lie inside graphics library pages 7 and 8, so their bytes are hashed twice:
  // alone and with the page.
  r[kWiiMenuDigestOverlayDepth] = {0x81547810, 52};
  r[kWiiMenuDigestOverlayProjection] = {0x81547C30, 100};
  r[kWiiMenuDigestOverlayProjectionVector] = {0x81547C94, 76};
  r[kWiiMenuDigestOverlayProjectionQuery] = {0x81547CE0, 64};
  r[kWiiMenuDigestOverlayModel] = {0x81547D20, 80};
  r[kWiiMenuDigestOverlayViewport] = {0x81547F2C, 44};
  r[kWiiMenuDigestOverlayViewportQuery] = {0x81547F58, 32};
  r[kWiiMenuDigestOverlayScissor] = {0x81547FA8, 104};
  r[kWiiMenuDigestOverlayScissorQuery] = {0x81548010, 72};
  r[kWiiMenuDigestFader] = {0x815F7170, 664};
  r[kWiiMenuDigestInitializer] = {0x815F7C5C, 104};
  for (u32 i = 0; i < kWiiMenuSdkPageCount; ++i) {
    r[kWiiMenuDigestSdkPage0 + i] = {kWiiMenuSdkPages + i * kWiiMenuPageBytes, kWiiMenuPageBytes};
  }
  r[kWiiMenuDigestTransformPage0] = {0x8151F000, kWiiMenuPageBytes};
  r[kWiiMenuDigestTransformPage1] = {0x8160A000, kWiiMenuPageBytes};
  r[kWiiMenuDigestTransformPage2] = {0x8160C000, kWiiMenuPageBytes};
  r[kWiiMenuDigestPictureDraw] = {0x8152126C, 220};
  r[kWiiMenuDigestTextBoxDraw] = {0x81521DD8, 1376};
  r[kWiiMenuDigestCharWriter] = {0x81516E34, 2648};
  r[kWiiMenuDigestCharWriterColor] = {0x81518144, 636};
  return r;
}

}  // namespace

const std::array<WiiMenuCodeRange, kWiiMenuDigestCount> kWiiMenuProvedRanges = ranges();

// 35 single ranges, 16 library pages, 3 transform pages and 4 picture and text ranges. Digests are
// matched by position, so a table made for another count or order would not fit.
static_assert(kWiiMenuDigestCount == 58);

bool wii_menu_code_digest(CPUState* cpu, u32 address, u32 length, u64* out) {
  u32 available = 0;
  const u8* bytes = gcn_mem_resolve(cpu, address, &available);
  // The range must resolve to one run of at least `length` host bytes; otherwise the call fails
  // before *out is written.
  if (bytes == nullptr || available < length) return false;
  *out = sablon::fnv1a64(std::span<const u8>(bytes, length));
  return true;
}

bool wii_menu_code_digests_of(CPUState* cpu, WiiMenuCodeDigests* out) {
  for (u32 i = 0; i < kWiiMenuDigestCount; ++i) {
    if (!wii_menu_code_digest(cpu, kWiiMenuProvedRanges[i].address, kWiiMenuProvedRanges[i].length, &out->digests[i])) {
      // Digests before the failing range have been written already, so *out is incomplete on
      // false.
      return false;
    }
  }
  return true;
}
