// The native frame, capture and output tables: work on the EFB between guest FIFO chunks (clears,
// display copies, texture captures, frame completion with pixel-engine events) and the end of a frame
// whose output the host owns. Every call but `native_frame_status` needs an open frame and a drained
// FIFO intake; `native_output_submit` also needs the host's three output callbacks.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kGcWiiNativeFrameApiVersion = 1;
inline constexpr u32 kGcWiiNativeCaptureApiVersion = 1;
inline constexpr u32 kGcWiiNativeOutputApiVersion = 1;
inline constexpr char kGcWiiNativeFrameGetApiName[] = "gc_wii_native_frame_get_api";
inline constexpr char kGcWiiNativeCaptureGetApiName[] = "gc_wii_native_capture_get_api";
inline constexpr char kGcWiiNativeOutputGetApiName[] = "gc_wii_native_output_get_api";

// Which parts of the EFB a clear updates (GcWiiNativeClear::flags, GcWiiNativeDisplayCopy::clear_flags).
inline constexpr u32 kGcWiiNativeClearColor = 1u << 0;
inline constexpr u32 kGcWiiNativeClearAlpha = 1u << 1;
inline constexpr u32 kGcWiiNativeClearDepth = 1u << 2;

// GcWiiNativeDisplayCopy::copy_flags.
inline constexpr u32 kGcWiiNativeCopyClampTop = 1u << 0;
inline constexpr u32 kGcWiiNativeCopyClampBottom = 1u << 1;
inline constexpr u32 kGcWiiNativeCopyClear = 1u << 2;

// GcWiiNativeDisplayCopy::scale_mode: how `vertical_scale` reads.
inline constexpr u32 kGcWiiNativeScaleValueOver256 = 0;  // scale = value / 256
inline constexpr u32 kGcWiiNativeScale256OverValue = 1;  // scale = 256 / value

// `native_frame_complete` events; the two token events exclude each other.
inline constexpr u32 kGcWiiNativeEventFinish = 1u << 0;
inline constexpr u32 kGcWiiNativeEventToken = 1u << 1;
inline constexpr u32 kGcWiiNativeEventTokenInterrupt = 1u << 2;

inline constexpr std::size_t kGcWiiNativeFrameMessageBytes = 192;

// A rectangle of the 640x528 logical EFB and the values it is cleared to.
struct GcWiiNativeClear {
  u32 x;
  u32 y;
  u32 width;
  u32 height;
  u32 red;
  u32 green;
  u32 blue;
  u32 alpha;
  u32 depth;  // 24 bits
  u32 flags;  // kGcWiiNativeClear*
};

// An EFB-to-XFB copy in YUY2, written to the guest at `destination`.
struct GcWiiNativeDisplayCopy {
  u32 destination;
  u32 stride;  // 2 * width
  u32 x;
  u32 y;
  u32 width;
  u32 height;
  u32 vertical_scale;
  u32 scale_mode;      // kGcWiiNativeScale*
  u32 reserved;        // 0
  u32 copy_flags;      // kGcWiiNativeCopy*
  u32 filter_taps[7];  // six bits each
  u32 unused0[4];
  u32 clear_red;
  u32 clear_green;
  u32 clear_blue;
  u32 clear_alpha;
  u32 clear_depth;
  u32 clear_flags;  // kGcWiiNativeClear*
  u32 unused1;
};

// An EFB-to-texture copy in GX tiled form.
struct GcWiiNativeTextureCopy {
  u32 destination;  // guest address, 32-byte aligned
  u32 x;
  u32 y;
  u32 width;
  u32 height;
  u32 format;  // GX texture format
};

struct GcWiiNativeFrameStatus {
  u64 clears;
  u64 display_copies;
  u64 completions;  // `native_frame_complete` and `native_output_submit`
  u64 rejections;
  char last_rejection[kGcWiiNativeFrameMessageBytes];  // NUL-terminated
};

struct GcWiiNativeFrameApi {
  u32 version;
  u32 reserved;
  u32 (*native_frame_clear)(const GcWiiNativeClear* clear);
  u32 (*native_frame_display_copy)(const GcWiiNativeDisplayCopy* copy);
  u32 (*native_frame_complete)(u32 events, u32 token);  // token below 0x10000
  void (*native_frame_status)(GcWiiNativeFrameStatus* out);
};

struct GcWiiNativeCaptureApi {
  u32 version;
  u32 reserved;
  u32 (*native_capture_texture)(const GcWiiNativeTextureCopy* copy);
};

struct GcWiiNativeOutputApi {
  u32 version;
  u32 reserved;
  u32 (*native_output_submit)();
};

MORVIK_NATIVE_GX_EXPORT const GcWiiNativeFrameApi* gc_wii_native_frame_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeCaptureApi* gc_wii_native_capture_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeOutputApi* gc_wii_native_output_get_api(u32 version);
using GcWiiNativeFrameGetApiFn = const GcWiiNativeFrameApi* (*)(u32 version);
using GcWiiNativeCaptureGetApiFn = const GcWiiNativeCaptureApi* (*)(u32 version);
using GcWiiNativeOutputGetApiFn = const GcWiiNativeOutputApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeClear, 40);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, x, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, y, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, width, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, height, 12);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, red, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, green, 20);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, blue, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, alpha, 28);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, depth, 32);
MORVIK_NATIVE_GX_AT(GcWiiNativeClear, flags, 36);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeDisplayCopy, 112);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, destination, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, stride, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, x, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, y, 12);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, width, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, height, 20);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, vertical_scale, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, scale_mode, 28);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, reserved, 32);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, copy_flags, 36);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, filter_taps, 40);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, unused0, 68);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, clear_red, 84);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, clear_green, 88);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, clear_blue, 92);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, clear_alpha, 96);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, clear_depth, 100);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, clear_flags, 104);
MORVIK_NATIVE_GX_AT(GcWiiNativeDisplayCopy, unused1, 108);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeTextureCopy, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeTextureCopy, destination, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeTextureCopy, x, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeTextureCopy, y, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeTextureCopy, width, 12);
MORVIK_NATIVE_GX_AT(GcWiiNativeTextureCopy, height, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeTextureCopy, format, 20);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeFrameStatus, 224);
MORVIK_NATIVE_GX_AT(GcWiiNativeFrameStatus, clears, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeFrameStatus, display_copies, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeFrameStatus, completions, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeFrameStatus, rejections, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeFrameStatus, last_rejection, 32);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeFrameApi, sablon::renderer_api::table_size(4));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeFrameApi, native_frame_clear, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeFrameApi, native_frame_display_copy, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeFrameApi, native_frame_complete, 2);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeFrameApi, native_frame_status, 3);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeCaptureApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeCaptureApi, native_capture_texture, 0);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeOutputApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeOutputApi, native_output_submit, 0);
