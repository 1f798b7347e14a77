// The small per-area tables of the session: keeping the window across sessions, the display aspect,
// idle dimming and the internal resolution. All are version 1 and run on the caller's thread;
// `retain_session` and `display_aspect` refuse any thread but the main one.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kGcWiiNativeSessionApiVersion = 1;
inline constexpr u32 kGcWiiNativeDisplayApiVersion = 1;
inline constexpr u32 kGcWiiNativeVideoApiVersion = 1;
inline constexpr u32 kGcWiiNativeResolutionApiVersion = 1;
inline constexpr char kGcWiiNativeSessionGetApiName[] = "gc_wii_native_session_get_api";
inline constexpr char kGcWiiNativeDisplayGetApiName[] = "gc_wii_native_display_get_api";
inline constexpr char kGcWiiNativeVideoGetApiName[] = "gc_wii_native_video_get_api";
inline constexpr char kGcWiiNativeResolutionGetApiName[] = "gc_wii_native_resolution_get_api";

struct GcWiiNativeSessionApi {
  u32 version;
  u32 reserved;
  u32 (*retain_session)();           // keep the live session's window through the next `stop`
  void (*cancel_session)();          // drop a retention request, or a window already retained
  u32 (*session_window_identity)();  // the window's SDL identifier, 0 without one
};

struct GcWiiNativeDisplayApi {
  u32 version;
  u32 reserved;
  // Both 0: automatic. Otherwise each side at most 16384 and neither more than four times the other.
  u32 (*display_aspect)(u32 width, u32 height);
};

struct GcWiiNativeVideoApi {
  u32 version;
  u32 reserved;
  u32 (*native_idle_dimming)(u32 on);  // on is 0 or 1
};

struct GcWiiNativeResolutionApi {
  u32 version;
  u32 reserved;
  u32 (*resolution_set)(u32 scale);  // internal scale 1..16
  u32 (*resolution_size)(u32* width, u32* height);
};

MORVIK_NATIVE_GX_EXPORT const GcWiiNativeSessionApi* gc_wii_native_session_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeDisplayApi* gc_wii_native_display_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeVideoApi* gc_wii_native_video_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeResolutionApi* gc_wii_native_resolution_get_api(u32 version);
using GcWiiNativeSessionGetApiFn = const GcWiiNativeSessionApi* (*)(u32 version);
using GcWiiNativeDisplayGetApiFn = const GcWiiNativeDisplayApi* (*)(u32 version);
using GcWiiNativeVideoGetApiFn = const GcWiiNativeVideoApi* (*)(u32 version);
using GcWiiNativeResolutionGetApiFn = const GcWiiNativeResolutionApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeSessionApi, sablon::renderer_api::table_size(3));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeSessionApi, retain_session, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeSessionApi, cancel_session, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeSessionApi, session_window_identity, 2);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeDisplayApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeDisplayApi, display_aspect, 0);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeVideoApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeVideoApi, native_idle_dimming, 0);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeResolutionApi, sablon::renderer_api::table_size(2));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeResolutionApi, resolution_set, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeResolutionApi, resolution_size, 1);
