// The first player's pad and pointer, as the renderer reports them, turned into Wii Remote 1's input:
// the pad's buttons onto the remote's, the mouse over the picture as the remote's pointer.
#pragma once

#include "diagnostics/wii_bluetooth_input.hpp"
#include "renderer_api/native_gx_status.hpp"

namespace sablon::app {

// Wii Remote core buttons.
inline constexpr u16 kRemoteLeft = 0x0001;
inline constexpr u16 kRemoteRight = 0x0002;
inline constexpr u16 kRemoteDown = 0x0004;
inline constexpr u16 kRemoteUp = 0x0008;
inline constexpr u16 kRemotePlus = 0x0010;
inline constexpr u16 kRemoteTwo = 0x0100;
inline constexpr u16 kRemoteOne = 0x0200;
inline constexpr u16 kRemoteB = 0x0400;
inline constexpr u16 kRemoteA = 0x0800;
inline constexpr u16 kRemoteMinus = 0x1000;
inline constexpr u16 kRemoteHome = 0x8000;

// A remote that is there and lies flat, with nothing pressed and the pointer off the screen.
WiiBluetoothInput resting_remote_input();

// Pad A, B, X, Y, Start, Z and R give A, B, 1, 2, plus, minus and HOME; the pad's cross gives the
// remote's; the left and right mouse buttons over the picture give A and B. The remote lies flat at rest.
WiiBluetoothInput remote_input_from_status(const MorvikNativeGxStatus& status);

}  // namespace sablon::app
