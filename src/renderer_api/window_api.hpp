// The window table: where the window of the next `start` opens, and where the window is now, so that a
// host can hand its own window's place over to the renderer's and take it back afterwards. Version 1;
// both slots run on the caller's thread.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kGcWiiNativeWindowApiVersion = 1;
inline constexpr char kGcWiiNativeWindowGetApiName[] = "gc_wii_native_window_get_api";

// The sides a placed window may take, in points.
inline constexpr u32 kGcWiiNativeWindowMinSide = 64;
inline constexpr u32 kGcWiiNativeWindowMaxSide = 16384;

// A window's client area on the desktop, in points: its top-left corner (negative on a display left of
// or above the primary one) and its size.
struct GcWiiNativeWindowFrame {
  s32 x;
  s32 y;
  u32 width;
  u32 height;
};

struct GcWiiNativeWindowApi {
  u32 version;  // kGcWiiNativeWindowApiVersion
  u32 reserved;
  // The window that the next `start` creates opens there, at that size (each side 64..16384), instead of
  // where the system puts it; a retained window taken over moves there. Null forgets an earlier
  // placement. Read during the call.
  u32 (*window_place)(const GcWiiNativeWindowFrame* frame);
  // Where the session's (or the retained) window is now; 0 without one.
  u32 (*window_frame)(GcWiiNativeWindowFrame* out);
};

MORVIK_NATIVE_GX_EXPORT const GcWiiNativeWindowApi* gc_wii_native_window_get_api(u32 version);
using GcWiiNativeWindowGetApiFn = const GcWiiNativeWindowApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeWindowFrame, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, x, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, y, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, width, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, height, 12);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeWindowApi, sablon::renderer_api::table_size(2));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeWindowApi, window_place, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeWindowApi, window_frame, 1);
