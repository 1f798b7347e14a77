// How one gamepad's buttons and axes drive the PAD buttons and sticks; stored byte for byte in the mapping
// files, so the layouts are fixed.
#pragma once

#include <array>
#include <cstdint>

#include "renderer_api/native_gx_status.hpp"

struct PADButtonMapping {
  std::int32_t nativeButton;  // gamepad button number, -1 for none
  std::uint16_t padButton;    // PAD button bit
  std::uint16_t padding;
};
static_assert(sizeof(PADButtonMapping) == 8);

struct PADAxisMapping {
  std::int32_t nativeAxis;    // gamepad axis number, -1 to read nativeButton instead
  std::int32_t sign;          // +1 or -1, multiplies the axis
  std::int32_t nativeButton;  // used when nativeAxis is -1
  std::uint16_t padAxis;      // PAD axis id
  std::uint16_t padding;
};
static_assert(sizeof(PADAxisMapping) == 16);

// Dead zones and trigger emulation of one gamepad, 10 bytes.
struct PADDeadZones {
  bool emulateTriggers;
  bool useDeadzones;
  std::uint16_t stickDeadZone;
  std::uint16_t substickDeadZone;
  std::uint16_t leftTriggerActivationZone;
  std::uint16_t rightTriggerActivationZone;
};
static_assert(sizeof(PADDeadZones) == 10);

inline constexpr int kPadButtonMappingCount = 12;
inline constexpr int kPadAxisMappingCount = 10;

// The PAD bit of each of the 12 button mappings and key bindings, in their fixed order: A, B, X, Y, Start,
// Z, L, R, Up, Down, Left, Right.
inline constexpr std::array<std::uint16_t, kPadButtonMappingCount> kPadButtonOrder = {
    kMorvikNativeGxPadA,     kMorvikNativeGxPadB,    kMorvikNativeGxPadX,    kMorvikNativeGxPadY,
    kMorvikNativeGxPadStart, kMorvikNativeGxPadZ,    kMorvikNativeGxPadL,    kMorvikNativeGxPadR,
    kMorvikNativeGxPadUp,    kMorvikNativeGxPadDown, kMorvikNativeGxPadLeft, kMorvikNativeGxPadRight,
};
