// The N64 binding store: two bindings for each of the 18 N64 inputs on the keyboard ("kb", device 0) and
// on the gamepad ("pad", device 1, shared by every gamepad), kept in input.cfg as
// "<dev>.<input>.<idx>=<field>" lines and rewritten whole on every change. A null or empty path stands
// for "input.cfg".
#pragma once

#include "base/types.hpp"

inline constexpr int kN64Devices = 2;
inline constexpr int kN64Inputs = 18;
inline constexpr int kN64Indexes = 2;

// Binding kinds: what the value counts.
enum TkuiN64Kind : s32 {
  kN64None = 0,
  kN64Key = 1,        // SDL scancode
  kN64Button = 2,     // SDL gamepad button
  kN64AxisPlus = 3,   // SDL gamepad axis, positive direction
  kN64AxisMinus = 4,  // SDL gamepad axis, negative direction
  kN64JoyButton = 5,  // joystick button
  kN64JoyAxisPlus = 6,
  kN64JoyAxisMinus = 7,
};

struct TkuiN64Binding {
  s32 kind = kN64None;
  s32 value = -1;
};

// Always reloads: the defaults, then the file.
void tkui_n64_binds_init(const char* path);
void tkui_n64_binds_get(const char* path, int device, int input, int index, s32* kind, s32* value);
void tkui_n64_binds_set(const char* path, int device, int input, int index, s32 kind, s32 value);
void tkui_n64_binds_default(int device, int input, int index, s32* kind, s32* value);
void tkui_n64_binds_reset_device(const char* path, int device);
// What the controller screen shows for a binding.
void tkui_n64_binds_label(s32 kind, s32 value, char* buffer, int size);
// The input's name in the file ("A", "C_UP", ...), or null.
const char* tkui_n64_binds_input_name(int input);
