// Binding codes: the signed 32-bit values that the settings record's binding arrays, the host
// shortcut arrays, the capture commands and every key store hold for one bound input.
#pragma once

#include "base/types.hpp"

// Key codes: 0 unbound, 1..511 an SDL scancode, 513..517 mouse buttons 1 to 5.
inline constexpr s32 kBindUnbound = 0;
inline constexpr s32 kBindKeyFirst = 1;
inline constexpr s32 kBindKeyLast = 511;
inline constexpr s32 kBindMouseFirst = 513;  // mouse button 1
inline constexpr s32 kBindMouseLast = 517;   // mouse button 5
inline constexpr s32 kBindKeyMax = kBindMouseLast;

// Pad codes: 0 unbound, 1..32 gamepad button 0..31 plus 1, 100 + 2 x axis for an axis pushed negative
// and 101 + 2 x axis pushed positive (axes 0..5). A host shortcut may also hold 1000 + a button mask.
inline constexpr s32 kBindPadButtonFirst = 1;
inline constexpr s32 kBindPadButtonLast = 32;
inline constexpr s32 kBindPadAxisBase = 100;
inline constexpr s32 kBindPadAxisCount = 6;
inline constexpr s32 kBindPadChordBase = 1000;

// Binding rows per player, players, host shortcut entries and hotkeys.
inline constexpr int kLauncherBindingRows = 24;
inline constexpr int kLauncherMaxPlayers = 8;
inline constexpr int kLauncherHostShortcuts = 16;
inline constexpr int kLauncherHotkeys = 21;
inline constexpr int kLauncherCameraActions = 12;
inline constexpr int kLauncherBindingLabelSize = 32;  // 31 characters and the terminator

constexpr s32 bind_key_mouse(int button) { return kBindMouseFirst + button - 1; }  // button 1..5
constexpr s32 bind_pad_button(int button) { return button + 1; }                   // button 0..31
constexpr s32 bind_pad_axis(int axis, bool positive) { return kBindPadAxisBase + 2 * axis + (positive ? 1 : 0); }
constexpr s32 bind_pad_chord(u32 button_mask) { return kBindPadChordBase + static_cast<s32>(button_mask); }

// Input source kinds of a player (the settings' `controller_source`).
enum LauncherSourceKind : s32 {
  kSourceNone = 0,
  kSourceKeyboard = 1,
  kSourceGamepad = 2,
  kSourcePs1Mouse = 3,
  kSourceLightGun = 4,
};
