// The renderer library's main table, `MorvikNativeGxApi`: session start and stop, FIFO intake, status,
// EFB peeks and presentation of the console's video output. A u32 result is 1 for success and 0 for
// failure; the s32 results are 1 done, 0 not applicable (the host falls back) and -1 refused or failed.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"
#include "renderer_api/native_gx_config.hpp"
#include "renderer_api/native_gx_status.hpp"

inline constexpr u32 kMorvikNativeGxApiVersion = 13;
inline constexpr char kMorvikNativeGxGetApiName[] = "morvik_native_gx_get_api";

// `present_copy`, `present_spans` and `materialize_copy_range`.
inline constexpr s32 kMorvikNativeGxDone = 1;
inline constexpr s32 kMorvikNativeGxNotApplicable = 0;
inline constexpr s32 kMorvikNativeGxRefused = -1;

// `peek` kinds.
inline constexpr u32 kMorvikNativeGxPeekColor = 0;
inline constexpr u32 kMorvikNativeGxPeekDepth = 1;
inline constexpr u32 kMorvikNativeGxPeekScanout = 2;

// The capability word sits in the table in place of slot 8; these are its exact eight bytes. Byte 1,
// bit 0x02 admits idle skipping of guest polling loops over main memory; no other bit is read.
inline constexpr u8 kMorvikNativeGxCapabilities[8] = {0x02, 0x03, 0, 0, 0, 0, 0, 0};
inline constexpr std::size_t kMorvikNativeGxIdleSkipByte = 1;
inline constexpr u8 kMorvikNativeGxIdleSkipBit = 0x02;

// One span of a YUY2 frame for `present_spans`; source, offset and size are multiples of 4.
struct MorvikNativeGxScanoutSpan {
  u64 copy_id;  // retained copy supplying the bytes; 0: they come from guest memory
  u32 source;   // with a copy: byte offset in its image; without: guest address
  u32 offset;   // byte offset in the frame, the sum of the sizes before it
  u32 size;     // not 0
  u32 unused;
};

struct MorvikNativeGxApi {
  u32 version;  // kMorvikNativeGxApiVersion
  u32 reserved;
  u32 (*start)(const MorvikNativeGxConfig* config);
  u32 (*fifo)(const u8* bytes, u32 size);
  u32 (*drain)();
  void (*status)(MorvikNativeGxStatus* out);
  u32 (*peek)(u32 kind, u16 x, u16 y, u32* value);
  void (*stop)();
  u32 (*present)(const u8* xfb, u32 width, u32 height, u32 stride);
  u32 (*service)();
  u8 capabilities[8];  // kMorvikNativeGxCapabilities
  u32 (*materialize_copy)(u64 copy_id);
  void (*release_copy)(u64 copy_id);
  s32 (*present_copy)(u64 copy_id, u32 width, u32 height, u32 stride);
  s32 (*present_spans)(const MorvikNativeGxScanoutSpan* spans, u32 count, u32 width, u32 height);
  s32 (*materialize_copy_range)(u64 copy_id, u32 offset, u32 size);
};

// Answers kMorvikNativeGxApiVersion with the one constant table, any other version with null.
MORVIK_NATIVE_GX_EXPORT const MorvikNativeGxApi* morvik_native_gx_get_api(u32 version);
using MorvikNativeGxGetApiFn = const MorvikNativeGxApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxScanoutSpan, 24);
MORVIK_NATIVE_GX_AT(MorvikNativeGxScanoutSpan, copy_id, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxScanoutSpan, source, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxScanoutSpan, offset, 12);
MORVIK_NATIVE_GX_AT(MorvikNativeGxScanoutSpan, size, 16);
MORVIK_NATIVE_GX_AT(MorvikNativeGxScanoutSpan, unused, 20);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxApi, sablon::renderer_api::table_size(14));
MORVIK_NATIVE_GX_AT(MorvikNativeGxApi, version, 0);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, start, 0);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, fifo, 1);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, drain, 2);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, status, 3);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, peek, 4);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, stop, 5);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, present, 6);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, service, 7);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, capabilities, 8);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, materialize_copy, 9);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, release_copy, 10);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, present_copy, 11);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, present_spans, 12);
MORVIK_NATIVE_GX_SLOT(MorvikNativeGxApi, materialize_copy_range, 13);
