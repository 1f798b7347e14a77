// The window table: where the window of the next `start` opens and whether it opens fullscreen, and
// where the window is now, so that a host can hand its own window's place over to the renderer's and take
// it back afterwards. Version 2 adds `window_fullscreen` as a third slot; version 1 is a separate,
// two-slot record that ends after `window_frame`. Every slot runs on the caller's thread.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kGcWiiNativeWindowApiVersion = 2;
inline constexpr u32 kGcWiiNativeLegacyWindowApiVersion = 1;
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

// How the window of the next `start` opens.
inline constexpr u32 kGcWiiNativeWindowed = 0;
inline constexpr u32 kGcWiiNativeFullscreenBorderless = 1;  // over the desktop of its display
inline constexpr u32 kGcWiiNativeFullscreenExclusive = 2;   // owning its display, in the display's own mode

struct GcWiiNativeWindowApi {
  u32 version;  // kGcWiiNativeWindowApiVersion
  u32 reserved;
  // The window that the next `start` creates opens there, at that size (each side 64..16384), instead of
  // where the system puts it; a retained window taken over moves there. Null forgets an earlier
  // placement. Read during the call.
  u32 (*window_place)(const GcWiiNativeWindowFrame* frame);
  // Where the session's (or the retained) window is now; 0 without one.
  u32 (*window_frame)(GcWiiNativeWindowFrame* out);
  // The window that the next `start` creates is created fullscreen in that way, on the display of its
  // placement, so that it never shows windowed first; a placement is where it goes when it leaves
  // fullscreen. A retained window taken over is switched. 0 for a window as placed; any other value is
  // refused and changes nothing.
  u32 (*window_fullscreen)(u32 mode);
};

struct GcWiiNativeLegacyWindowApi {
  u32 version;  // kGcWiiNativeLegacyWindowApiVersion
  u32 reserved;
  u32 (*window_place)(const GcWiiNativeWindowFrame* frame);
  u32 (*window_frame)(GcWiiNativeWindowFrame* out);
};

// Version 2 gives the three-slot table; version 1 the two-slot GcWiiNativeLegacyWindowApi, of which nothing
// past `window_frame` may be read; anything else null. A host asks for 2 first and falls back to 1.
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeWindowApi* gc_wii_native_window_get_api(u32 version);
using GcWiiNativeWindowGetApiFn = const GcWiiNativeWindowApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeWindowFrame, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, x, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, y, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, width, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeWindowFrame, height, 12);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeWindowApi, sablon::renderer_api::table_size(3));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeWindowApi, window_place, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeWindowApi, window_frame, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeWindowApi, window_fullscreen, 2);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeLegacyWindowApi, sablon::renderer_api::table_size(2));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyWindowApi, window_place, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyWindowApi, window_frame, 1);
