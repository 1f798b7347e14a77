// The renderer library's plain exports beside its tables. The main program looks none of them up; they
// serve other hosts (input readers, overlay and framing controls, window and readback helpers). Each
// runs on the caller's thread and returns 0 while no session is initialised unless said otherwise.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr s32 kMorvikNativeGxGamecubeInputVersion = 1;
inline constexpr u32 kMorvikNativeGxPorts = 4;

// `morvik_native_gx_keyboard_mouse` flags.
inline constexpr u32 kMorvikNativeGxTakeLook = 1u << 0;         // zero look X and Y after the copy
inline constexpr u32 kMorvikNativeGxTakeCycle = 1u << 1;        // zero the cycle step after the copy
inline constexpr u32 kMorvikNativeGxKeepLease = 1u << 2;        // read without renewing the lease
inline constexpr u32 kMorvikNativeGxSetLayout = 1u << 3;        // choose the layout: standard unless
inline constexpr u32 kMorvikNativeGxAlternateLayout = 1u << 4;  // this bit asks for the alternate one

// One controller port's state, GameCube PAD style.
struct MorvikNativeGxPortState {
  u32 buttons;  // GameCube PAD bit layout
  u8 stick_x;   // sticks centred at 0x80
  u8 stick_y;
  u8 substick_x;
  u8 substick_y;
  u8 trigger_l;
  u8 trigger_r;
  u8 reserved[2];
};

struct MorvikNativeGxGamecubeInput {
  u32 connected;  // bit i: port i has a device
  MorvikNativeGxPortState ports[kMorvikNativeGxPorts];
};

// The keyboard-and-mouse play mode's output.
struct MorvikNativeGxKeyboardMouse {
  float look_x;  // accumulated look, radians
  float look_y;
  float move_x;    // main stick's horizontal deflection, -1 to 1
  s32 cycle_step;  // -1 or +1, kept until the host clears it
  s32 aiming;      // 1 while lock-on is held in the standard layout
};

MORVIK_NATIVE_GX_EXPORT const void* morvik_native_gx_get_checkpoint_api();  // always null
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_gamecube_input(s32 version, MorvikNativeGxGamecubeInput* out);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_keyboard_mouse(s32 port, u32 flags, MorvikNativeGxKeyboardMouse* out);
MORVIK_NATIVE_GX_EXPORT void morvik_native_gx_scanout_view(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 g);
MORVIK_NATIVE_GX_EXPORT void morvik_native_gx_scanout_timing();
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_overlay_layout(u32 a, s32 b, s32 enable, u32 d, u32 e, float f);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_overlay_split(float a, float b);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_view_framing(float a, float b, float c);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_output_size(s32* width, s32* height);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_resize_window(u32 width, u32 height);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_request_present();
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_take_present(const u8** pixels, u32* width, u32* height);
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_fullscreen(s32 on);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxPortState, 12);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, buttons, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, stick_x, 4);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, stick_y, 5);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, substick_x, 6);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, substick_y, 7);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, trigger_l, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, trigger_r, 9);
MORVIK_NATIVE_GX_AT(MorvikNativeGxPortState, reserved, 10);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxGamecubeInput, 52);
MORVIK_NATIVE_GX_AT(MorvikNativeGxGamecubeInput, connected, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxGamecubeInput, ports, 4);

MORVIK_NATIVE_GX_RECORD(MorvikNativeGxKeyboardMouse, 20);
MORVIK_NATIVE_GX_AT(MorvikNativeGxKeyboardMouse, look_x, 0);
MORVIK_NATIVE_GX_AT(MorvikNativeGxKeyboardMouse, look_y, 4);
MORVIK_NATIVE_GX_AT(MorvikNativeGxKeyboardMouse, move_x, 8);
MORVIK_NATIVE_GX_AT(MorvikNativeGxKeyboardMouse, cycle_step, 12);
MORVIK_NATIVE_GX_AT(MorvikNativeGxKeyboardMouse, aiming, 16);
