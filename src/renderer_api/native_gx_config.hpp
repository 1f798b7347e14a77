// The start record that the main program gives the renderer's `start`, and the host callbacks it
// carries. Every callback receives `host` first, runs on the host's main thread from inside one of the
// library's own entry points, and must not call back into the library.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kMorvikNativeGxConfigVersion = 13;
inline constexpr u32 kMorvikNativeGxMem1Size = 0x1800000;  // 24 MiB

// BP registers whose writes the library forwards through `bp_write`, in stream order.
inline constexpr u32 kMorvikNativeGxBpPeDone = 0x45;  // value 2 raises the pixel engine's finish event
inline constexpr u32 kMorvikNativeGxBpPeFinishValue = 2;
inline constexpr u32 kMorvikNativeGxBpPeToken = 0x47;       // stores the PE token
inline constexpr u32 kMorvikNativeGxBpPeTokenRaise = 0x48;  // stores the token and raises its interrupt

// `write_copy` flags.
inline constexpr u32 kMorvikNativeGxCopyDisplay = 1u << 0;      // a display (XFB) copy
inline constexpr u32 kMorvikNativeGxCopyMaterialize = 1u << 1;  // the write-back of a retained copy

// A retained copy whose guest range the library now holds, as told to `output_own`. The range is
// [address, address + (rows - 1) * stride + bytes_per_row).
struct MorvikNativeGxCopy {
  u64 copy_id;
  u32 address;        // guest physical address
  u32 bytes_per_row;  // of tiles for texture copies, of pixels for display copies
  u32 rows;
  u32 stride;  // bytes between rows
};

// What `resolve` fills in for a guest range.
struct MorvikNativeGxResolvedRange {
  const u8* pointer;  // host pointer of the first byte
  u32 offset;         // guest physical offset
  u32 available;      // bytes available from `pointer`
};

using MorvikNativeGxBpWriteFn = void (*)(void* host, u32 reg, u32 value);
// Texture copies pass 0 for width, rows and bytes per row. False: the host refused the write.
using MorvikNativeGxWriteCopyFn = bool (*)(void* host, u32 address, const u8* bytes, u32 size, u32 flags, u32 width,
                                           u32 rows, u32 bytes_per_row);
using MorvikNativeGxEpochFn = bool (*)(void* host, u32 address, u32 size, u64* epoch);
using MorvikNativeGxOutputOwnFn = bool (*)(void* host, const MorvikNativeGxCopy* copy);
using MorvikNativeGxOutputRangeFn = bool (*)(void* host, u32 address, u32 size);
using MorvikNativeGxResolveFn = bool (*)(void* host, u32 address, u32 size, MorvikNativeGxResolvedRange* out);
// A length of 0 only asks whether the pointer lies in guest memory.
using MorvikNativeGxLocateFn = bool (*)(void* host, const void* pointer, u32 length, u32* offset);

// Owned by the caller; the library copies it at `start`.
struct MorvikNativeGxConfig {
  u32 version;  // kMorvikNativeGxConfigVersion
  u32 reserved0;
  const char* title;      // UTF-8 or null
  const char* data_dir;   // UTF-8, required
  const char* cache_dir;  // UTF-8, required
  u32 hidden;             // nonzero: no visible window and no controller profile
  u32 reserved1;
  u8* mem1;       // host copy of MEM1, used only without `resolve`
  u32 mem1_size;  // kMorvikNativeGxMem1Size when `mem1` is given
  u32 reserved2;
  void* host;
  MorvikNativeGxBpWriteFn bp_write;            // required
  MorvikNativeGxWriteCopyFn write_copy;        // required
  MorvikNativeGxEpochFn memory_epoch;          // optional
  MorvikNativeGxEpochFn texture_epoch;         // optional
  MorvikNativeGxOutputOwnFn output_own;        // the three output callbacks come together or not at all;
  MorvikNativeGxOutputRangeFn output_pending;  // renderer-owned output is on exactly when they are given
  MorvikNativeGxOutputRangeFn output_prepare;
  u64 reserved3;                    // not read by the library
  MorvikNativeGxResolveFn resolve;  // with `locate` or not at all
  MorvikNativeGxLocateFn locate;
};

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxCopy, 24);
MORVIK_NATIVE_GX_AT(MorvikNativeGxCopy, copy_id, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxCopy, address, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxCopy, bytes_per_row, 12);
MORVIK_NATIVE_GX_AT(MorvikNativeGxCopy, rows, 16);
MORVIK_NATIVE_GX_AT(MorvikNativeGxCopy, stride, 20);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxResolvedRange, 16);
MORVIK_NATIVE_GX_AT(MorvikNativeGxResolvedRange, pointer, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxResolvedRange, offset, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxResolvedRange, available, 12);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxConfig, 144);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, version, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, title, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, data_dir, 16);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, cache_dir, 24);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, hidden, 32);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, mem1, 40);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, mem1_size, 48);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, host, 56);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, bp_write, 64);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, write_copy, 72);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, memory_epoch, 80);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, texture_epoch, 88);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, output_own, 96);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, output_pending, 104);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, output_prepare, 112);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, reserved3, 120);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, resolve, 128);
MORVIK_NATIVE_GX_AT(MorvikNativeGxConfig, locate, 136);
