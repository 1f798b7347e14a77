// The menu's frame taken over from the guest: at fixed instructions of its translated pages the layer
// proves the code it replaces against the digest table, does that code's work through the renderer's
// native tables and lets the guest go on past it. Whatever cannot be done natively inside an owned
// frame is reported and stops the run; nothing falls back to guest drawing there.
#pragma once

#include "base/types.hpp"
#include "native/menu/menu_machine.hpp"
#include "native/menu/menu_picture.hpp"

bool wii_menu_frame_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render, const GcWiiNativeFrameApi* frame);
void wii_menu_frame_capture(const GcWiiNativeCaptureApi* table);
void wii_menu_frame_display(const GcWiiNativeDisplayApi* table);
// Prints the counters and forgets everything.
void wii_menu_frame_stop();

// 0 when not started or `cpu` is not the owner's; -1 when no frame is owned, no view has been set or
// `out` is null; else 1 with the current view or model matrix (3 rows of 4).
int wii_menu_frame_current_view(const CPUState* cpu, WiiMenuView* out);
int wii_menu_frame_current_model(const CPUState* cpu, float* out);
bool wii_menu_frame_keyboard_visible(const WiiGxHost* host);
bool wii_menu_frame_widescreen(const WiiGxHost* host);
// The display copy of the whole 640 x 456 frame into the XFB at `destination` that the frame copy sends,
// filtered by the render mode's seven vertical taps, clamped at both edges and clearing the EFB.
GcWiiNativeDisplayCopy wii_menu_frame_display_copy(u32 destination, const u8* taps);
// Guest code in [address, address + length) changed.
void wii_menu_frame_invalidate(u32 address, u32 length);

// The instructions before which the menu's translated pages call `wii_menu_frame_entry`.
inline constexpr u32 kWiiMenuFrameSites[] = {
    0x81334328, 0x81334C7C, 0x8133DE74, 0x8133DE78, 0x8133DF24, 0x8133DF74, 0x8133DFC0, 0x8133DFE4,
    0x8133E230, 0x8133E2D4, 0x81355B68, 0x81355B88, 0x81362A6C, 0x81362ACC, 0x81362B4C, 0x81362BFC,
    0x81362CF8, 0x81362D3C, 0x81362FBC, 0x8136339C, 0x8136A79C, 0x8136A83C, 0x8136A88C, 0x813AB1E0,
    0x813ADFDC, 0x81445904, 0x8151F22C, 0x8152373C, 0x81547810, 0x81547C30, 0x81547C94, 0x81547CE0,
    0x81547D20, 0x81547F2C, 0x81547F58, 0x81547FA8, 0x81548010, 0x815F7170, 0x815F7CA4, 0x815F7CA8,
};

// The machine's first look at a CPU write to the gather pipe: non-zero retires it (the graphics
// library's set-up, texture binding and padding writes, which the native frame replaces).
int wii_menu_frame_gather(WiiMachine* machine, CPUState* cpu, u32 address, u64 value, u32 width);

// The frame layer's counters, in the order of its stop line.
struct WiiMenuFrameCounters {
  u64 initializers;
  u64 begins;
  u64 copies;
  u64 completions;
  u64 views;
  u64 utility_quads;
  u64 isolated_buffers;
  u64 uncovered;
  u64 failed;
  u64 scope_fifo_bytes;
  u64 admitted_transforms;
  u64 declined_transforms;
};
WiiMenuFrameCounters wii_menu_frame_counters();
