// The status record the host reads every tick through the main table's `status`, which fills all of
// its bytes. Counters count from the last `start`; `failed` set to 1 means the run must end.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

// `pointer_buttons`.
inline constexpr u32 kMorvikNativeGxPointerLeft = 1u << 0;
inline constexpr u32 kMorvikNativeGxPointerRight = 1u << 1;
inline constexpr u32 kMorvikNativeGxPointerMiddle = 1u << 2;

inline constexpr u8 kMorvikNativeGxStickCentre = 0x80;

// `pad_buttons`: the GameCube PAD bit layout.
inline constexpr u32 kMorvikNativeGxPadLeft = 0x0001;
inline constexpr u32 kMorvikNativeGxPadRight = 0x0002;
inline constexpr u32 kMorvikNativeGxPadDown = 0x0004;
inline constexpr u32 kMorvikNativeGxPadUp = 0x0008;
inline constexpr u32 kMorvikNativeGxPadZ = 0x0010;
inline constexpr u32 kMorvikNativeGxPadR = 0x0020;
inline constexpr u32 kMorvikNativeGxPadL = 0x0040;
inline constexpr u32 kMorvikNativeGxPadA = 0x0100;
inline constexpr u32 kMorvikNativeGxPadB = 0x0200;
inline constexpr u32 kMorvikNativeGxPadX = 0x0400;
inline constexpr u32 kMorvikNativeGxPadY = 0x0800;
inline constexpr u32 kMorvikNativeGxPadStart = 0x1000;

struct MorvikNativeGxStatus {
  u64 fifo_bytes;       // FIFO bytes taken by successful `fifo` calls
  u64 draws;            // retail and native scene draws submitted
  u64 copies;           // display copies recorded
  u64 texture_copies;   // EFB-to-texture copies
  u64 readback_ns;      // time spent waiting for GPU readbacks
  u32 failed;           // 1 once the renderer has failed
  u32 close_requested;  // the window was asked to close; stays 1
  u32 pad_buttons;      // player 1, GameCube PAD bit layout
  u8 pad_stick_x;       // sticks are centred at kMorvikNativeGxStickCentre
  u8 pad_stick_y;
  u8 pad_substick_x;
  u8 pad_substick_y;
  u8 pad_trigger_l;
  u8 pad_trigger_r;
  u8 reserved0[6];
  u64 presents;
  u64 texture_generation_hits;
  u64 texture_hashes;
  u64 epoch_queries;
  u64 epoch_cached;
  u64 copy_verified_hits;
  u64 copy_invalidations;
  u64 display_copies_retained;
  u64 copy_materializations;
  u64 copy_presents;
  u64 resident_textures;
  u64 resident_texture_hits;
  u64 resident_texture_materializations;
  u64 resident_texture_incompatible;
  u32 pointer_valid;    // the mouse is over the presented image of the focused window
  u32 pointer_buttons;  // kMorvikNativeGxPointer*
  u16 pointer_x;        // across the presented image, 0 to 0xFFFF
  u16 pointer_y;
  u8 reserved1[4];
};

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxStatus, 192);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, fifo_bytes, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, draws, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, copies, 16);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, texture_copies, 24);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, readback_ns, 32);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, failed, 40);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, close_requested, 44);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_buttons, 48);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_stick_x, 52);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_stick_y, 53);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_substick_x, 54);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_substick_y, 55);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_trigger_l, 56);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pad_trigger_r, 57);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, reserved0, 58);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, presents, 64);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, texture_generation_hits, 72);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, texture_hashes, 80);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, epoch_queries, 88);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, epoch_cached, 96);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, copy_verified_hits, 104);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, copy_invalidations, 112);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, display_copies_retained, 120);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, copy_materializations, 128);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, copy_presents, 136);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, resident_textures, 144);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, resident_texture_hits, 152);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, resident_texture_materializations, 160);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, resident_texture_incompatible, 168);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pointer_valid, 176);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pointer_buttons, 180);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pointer_x, 184);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, pointer_y, 186);
MORVIK_NATIVE_GX_AT(MorvikNativeGxStatus, reserved1, 188);
