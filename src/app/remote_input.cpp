/*
 * Builds a single remote's input from the renderer's status, keeping nothing between calls. It
 * starts from the resting remote, adds the pad's buttons through a table, then the mouse's buttons
 * and scaled position. PlayerRemotes::map starts from the same resting state.
 */
#include "app/remote_input.hpp"

#include <array>
#include <utility>

namespace sablon::app {
namespace {

constexpr std::array<std::pair<u32, u16>, 11> kPadToRemote = {{
    {kMorvikNativeGxPadLeft, kRemoteLeft},
    {kMorvikNativeGxPadRight, kRemoteRight},
    {kMorvikNativeGxPadDown, kRemoteDown},
    {kMorvikNativeGxPadUp, kRemoteUp},
    {kMorvikNativeGxPadA, kRemoteA},
    {kMorvikNativeGxPadB, kRemoteB},
    {kMorvikNativeGxPadX, kRemoteOne},
    {kMorvikNativeGxPadY, kRemoteTwo},
    {kMorvikNativeGxPadStart, kRemotePlus},
    {kMorvikNativeGxPadZ, kRemoteMinus},
    {kMorvikNativeGxPadR, kRemoteHome},
}};

// Accelerometer counts of a remote lying still: 1 g on Z.
constexpr u16 kAccelZero = 512;
// One g is 616 - 512 = 104 counts above the zero level.
constexpr u16 kAccelOneG = 616;
constexpr u32 kPointerWidth = 1024;
constexpr u32 kPointerHeight = 768;

}  // namespace

WiiBluetoothInput resting_remote_input() {
  WiiBluetoothInput input;
  input.present = 1;
  input.accel_x = kAccelZero;
  input.accel_y = kAccelZero;
  input.accel_z = kAccelOneG;
  return input;
}

WiiBluetoothInput remote_input_from_status(const MorvikNativeGxStatus& status) {
  WiiBluetoothInput input = resting_remote_input();
  for (const auto& [pad, remote] : kPadToRemote) {
    // Bits are combined, so buttons held together all reach the remote.
    if (status.pad_buttons & pad) input.buttons |= remote;
  }
  // Mouse buttons count only while the pointer is valid, so a click elsewhere presses nothing.
  if (status.pointer_valid) {
    if (status.pointer_buttons & kMorvikNativeGxPointerLeft) input.buttons |= kRemoteA;
    if (status.pointer_buttons & kMorvikNativeGxPointerRight) input.buttons |= kRemoteB;
    input.pointer_visible = 1;
    // The largest input, 0xFFFF, gives 65535 * 1024 / 65536 = 1023 after truncation, so no clamp
    // is needed.
    input.pointer_x = static_cast<u16>(u32{status.pointer_x} * kPointerWidth / 0x10000);
    input.pointer_y = static_cast<u16>(u32{status.pointer_y} * kPointerHeight / 0x10000);
  }
  return input;
}

}  // namespace sablon::app
