// The menu code the native layer replaces, range by range, and the table of digests it is proved
// against. The digests are FNV-1a-64 over the guest bytes of each range; the table is handed to the
// layer whole, one digest per range in the order of kWiiMenuProvedRanges. Without a table the layer
// stays unbound and the guest draws.
#pragma once

#include <array>

#include "base/types.hpp"
#include "runtime/cpu_state.hpp"

struct WiiMenuCodeRange {
  u32 address;
  u32 length;
};

enum WiiMenuDigest : u32 {
  kWiiMenuDigestTitleGraphics,
  kWiiMenuDigestSceneViewport,
  kWiiMenuDigestFrameBegin,
  kWiiMenuDigestFrameCopy,
  kWiiMenuDigestFrameHandoff,
  kWiiMenuDigestFramebufferAllocation,
  kWiiMenuDigestRenderModeSetup,
  kWiiMenuDigestRenderModeSetupLate,
  kWiiMenuDigestKeyboardScope,
  kWiiMenuDigestOrthographic0,
  kWiiMenuDigestOrthographic1,
  kWiiMenuDigestOrthographic2,
  kWiiMenuDigestOrthographic3,
  kWiiMenuDigestCamera,
  kWiiMenuDigestFlatQuad,
  kWiiMenuDigestTexturedQuad,
  kWiiMenuDigestChannelCapture,
  kWiiMenuDigestLayoutDraw,
  kWiiMenuDigestLayoutDrawRoot,
  kWiiMenuDigestNamedLayoutDraw,
  kWiiMenuDigestChannelSceneView,
  kWiiMenuDigestChannelThumbnail,
  kWiiMenuDigestKeyboardLine,
  kWiiMenuDigestWindowDraw,
  kWiiMenuDigestOverlayDepth,
  kWiiMenuDigestOverlayProjection,
  kWiiMenuDigestOverlayProjectionVector,
  kWiiMenuDigestOverlayProjectionQuery,
  kWiiMenuDigestOverlayModel,
  kWiiMenuDigestOverlayViewport,
  kWiiMenuDigestOverlayViewportQuery,
  kWiiMenuDigestOverlayScissor,
  kWiiMenuDigestOverlayScissorQuery,
  kWiiMenuDigestFader,
  kWiiMenuDigestInitializer,
  // The graphics library's sixteen pages, 0x81540000 to 0x8154F000.
  kWiiMenuDigestSdkPage0,
  // The three transform pages outside the graphics library's (its pages 0 and 1 are the other two).
  kWiiMenuDigestTransformPage0 = kWiiMenuDigestSdkPage0 + 16,
  kWiiMenuDigestTransformPage1,
  kWiiMenuDigestTransformPage2,
  kWiiMenuDigestPictureDraw,
  kWiiMenuDigestTextBoxDraw,
  kWiiMenuDigestCharWriter,
  kWiiMenuDigestCharWriterColor,
  kWiiMenuDigestCount,
};

inline constexpr u32 kWiiMenuSdkPages = 0x81540000;
inline constexpr u32 kWiiMenuSdkPageCount = 16;
inline constexpr u32 kWiiMenuPageBytes = 0x1000;

extern const std::array<WiiMenuCodeRange, kWiiMenuDigestCount> kWiiMenuProvedRanges;

struct WiiMenuCodeDigests {
  std::array<u64, kWiiMenuDigestCount> digests;
};

// FNV-1a-64 of `length` guest bytes at `address`; false when they are not all readable.
bool wii_menu_code_digest(CPUState* cpu, u32 address, u32 length, u64* out);
// The table of the code in this processor's memory; false when a range is not readable.
bool wii_menu_code_digests_of(CPUState* cpu, WiiMenuCodeDigests* out);
