// One Wii Remote's host input for one update, as the driver and the renderer's input poll fill it and
// hand it to the Bluetooth controller; the input recorder stores and compares the same record.
#pragma once

#include "base/types.hpp"

struct WiiBluetoothInput {
  u16 buttons = 0;  // core buttons; bit 15 HOME; the bits of 0x60E0 are always 0
  u16 accel_x = 0;  // 0..1023
  u16 accel_y = 0;
  u16 accel_z = 0;
  u16 pointer_x = 0;       // IR camera units, 0..1023
  u16 pointer_y = 0;       // 0..767
  u8 pointer_visible = 0;  // 1 while the pointer is on the screen
  u8 present = 0;
  u8 pairing_request = 0;
  u8 extension = 0;  // 0 none, 1 Nunchuk
  u8 nunchuk_stick_x = 0;
  u8 nunchuk_stick_y = 0;
  u8 nunchuk_buttons = 0;  // bit 0 Z, bit 1 C, set while pressed
  u16 nunchuk_accel_x = 0;
  u16 nunchuk_accel_y = 0;
  u16 nunchuk_accel_z = 0;

  friend bool operator==(const WiiBluetoothInput&, const WiiBluetoothInput&) = default;
};

inline constexpr u8 kWiiExtensionNone = 0;
inline constexpr u8 kWiiExtensionNunchuk = 1;
inline constexpr u16 kWiiButtonHome = 0x8000;
