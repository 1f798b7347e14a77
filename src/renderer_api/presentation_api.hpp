// The presentation table: host-made presentation frames, the choice of presentation source, the
// window's size, and reading the presented picture back. Version 2 adds `presentation_filtered_frame`
// as a sixth slot; version 1 is a separate, five-slot record that ends after `presentation_read`.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kGcWiiNativePresentationApiVersion = 2;
inline constexpr u32 kGcWiiNativeLegacyPresentationApiVersion = 1;
inline constexpr char kGcWiiNativePresentationGetApiName[] = "gc_wii_native_presentation_get_api";

// A host-made RGBA8 picture (red first, four bytes a pixel), read during the call and copied.
struct GcWiiNativePresentationFrame {
  const u8* pixels;
  u32 width;
  u32 height;
  u32 source_width;  // the console picture's width inside the frame, centred
  u32 size;          // width * height * 4
};

struct GcWiiNativePresentationApi {
  u32 version;  // kGcWiiNativePresentationApiVersion
  u32 reserved;
  // A null frame clears the host-made frame for that address.
  u32 (*presentation_frame)(u32 address, const GcWiiNativePresentationFrame* frame);
  u32 (*presentation_source)(u32 address);
  u32 (*presentation_window)(u32* width, u32* height);
  u32 (*presentation_resize)(u32 width, u32 height);
  u32 (*presentation_read)(u8* pixels, u32 size, u32* width, u32* height);
  // `tint` multiplies each colour channel of the presented frame.
  u32 (*presentation_filtered_frame)(u32 address, const GcWiiNativePresentationFrame* frame, u32 tint);
};

struct GcWiiNativeLegacyPresentationApi {
  u32 version;  // kGcWiiNativeLegacyPresentationApiVersion
  u32 reserved;
  u32 (*presentation_frame)(u32 address, const GcWiiNativePresentationFrame* frame);
  u32 (*presentation_source)(u32 address);
  u32 (*presentation_window)(u32* width, u32* height);
  u32 (*presentation_resize)(u32 width, u32 height);
  u32 (*presentation_read)(u8* pixels, u32 size, u32* width, u32* height);
};

// Version 2 gives the six-slot table; version 1 the five-slot GcWiiNativeLegacyPresentationApi, whose
// slots are the first five of this type and of which nothing past `presentation_read` may be read;
// anything else null. A host asks for 2 first and falls back to 1.
MORVIK_NATIVE_GX_EXPORT const GcWiiNativePresentationApi* gc_wii_native_presentation_get_api(u32 version);
using GcWiiNativePresentationGetApiFn = const GcWiiNativePresentationApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(GcWiiNativePresentationFrame, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativePresentationFrame, pixels, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativePresentationFrame, width, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativePresentationFrame, height, 12);
MORVIK_NATIVE_GX_AT(GcWiiNativePresentationFrame, source_width, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativePresentationFrame, size, 20);

MORVIK_NATIVE_GX_RECORD(GcWiiNativePresentationApi, sablon::renderer_api::table_size(6));
MORVIK_NATIVE_GX_SLOT(GcWiiNativePresentationApi, presentation_frame, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativePresentationApi, presentation_source, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativePresentationApi, presentation_window, 2);
MORVIK_NATIVE_GX_SLOT(GcWiiNativePresentationApi, presentation_resize, 3);
MORVIK_NATIVE_GX_SLOT(GcWiiNativePresentationApi, presentation_read, 4);
MORVIK_NATIVE_GX_SLOT(GcWiiNativePresentationApi, presentation_filtered_frame, 5);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeLegacyPresentationApi, sablon::renderer_api::table_size(5));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyPresentationApi, presentation_frame, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyPresentationApi, presentation_source, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyPresentationApi, presentation_window, 2);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyPresentationApi, presentation_resize, 3);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeLegacyPresentationApi, presentation_read, 4);
