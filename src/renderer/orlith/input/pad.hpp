// A GameCube-style PAD programming interface over the registered gamepads, per-port key bindings and
// virtual statuses pushed by the host: reading and clamping the four ports, rumble, sensors, LED colours,
// names for configuration screens and the mapping files. The window's event loop feeds the key latch.
// Main thread only. A port is 0..3; an index counts registered gamepads in registry order.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_iostream.h>

#include <cstddef>
#include <cstdint>

#include "renderer/orlith/input/controller_registry.hpp"
#include "renderer/orlith/input/keyboard_bindings_file.hpp"
#include "renderer/orlith/input/pad_mappings.hpp"

struct PADPortStatus {
  std::uint16_t button;  // PAD button bits
  std::int8_t stickX;    // centred at 0, up and right positive, -127..127
  std::int8_t stickY;
  std::int8_t substickX;
  std::int8_t substickY;
  std::uint8_t triggerL;
  std::uint8_t triggerR;
  std::uint8_t analogA;
  std::uint8_t analogB;
  std::int8_t err;  // kPadErrNone, or kPadErrNoController
  std::uint8_t padding;
  std::uint32_t extButtons;  // kPadExt* bits
};
static_assert(sizeof(PADPortStatus) == 16);

inline constexpr std::int8_t kPadErrNone = 0;
inline constexpr std::int8_t kPadErrNoController = -1;

// Extended buttons of `PADPortStatus::extButtons`.
inline constexpr std::uint32_t kPadExtBack = 0x2000;
inline constexpr std::uint32_t kPadExtGuide = 0x4000;
inline constexpr std::uint32_t kPadExtMisc1 = 0x8000;
inline constexpr std::uint32_t kPadExtMisc2 = 0x10000;
inline constexpr std::uint32_t kPadExtMisc3 = 0x20000;
inline constexpr std::uint32_t kPadExtMisc4 = 0x40000;
inline constexpr std::uint32_t kPadExtMisc5 = 0x80000;
inline constexpr std::uint32_t kPadExtMisc6 = 0x100000;
inline constexpr std::uint32_t kPadExtRightPaddle1 = 0x200000;
inline constexpr std::uint32_t kPadExtLeftPaddle1 = 0x400000;
inline constexpr std::uint32_t kPadExtRightPaddle2 = 0x800000;
inline constexpr std::uint32_t kPadExtLeftPaddle2 = 0x1000000;
inline constexpr std::uint32_t kPadExtRightStick = 0x2000000;
inline constexpr std::uint32_t kPadExtLeftStick = 0x4000000;
inline constexpr std::uint32_t kPadExtTouchpad = 0x8000000;

// PADControlMotor commands.
inline constexpr std::uint32_t kPadMotorStop = 0;
inline constexpr std::uint32_t kPadMotorRumble = 1;
inline constexpr std::uint32_t kPadMotorStopHard = 2;

// PAD sensor types, numbered as the sensor library numbers them.
inline constexpr std::int32_t kPadSensorAccelerometer = 1;
inline constexpr std::int32_t kPadSensorGyroscope = 2;

// The gamepad type reported for the GameCube-style controller with product 0x2073.
inline constexpr std::int32_t kPadTypeGameCubeStyle = 12;

// The record PADSetDefaultMapping takes.
struct PADDefaultMapping {
  PADButtonMapping buttons[kPadButtonMappingCount];
  PADAxisMapping axes[kPadAxisMappingCount];
};
static_assert(sizeof(PADDefaultMapping) == 256);

struct PADAxisPull {
  std::int32_t axis;       // gamepad axis 0..5, or -1 for none
  std::int32_t direction;  // +1 or -1
};

using orlith::input::KeyAxisBinding;
using orlith::input::KeyButtonBinding;

extern "C" {

bool PADInit();
void PADSetSpec(std::uint32_t spec);
void PADSetAnalogMode(std::uint32_t mode);
bool PADRecalibrate(std::uint32_t mask);
bool PADReset(std::uint32_t mask);
// Fills four statuses; bit (31 - port) of the result is set for each port whose gamepad has rumble.
std::uint32_t PADRead(PADPortStatus* status);
void PADLatchKeyEvent(std::int32_t scancode, bool down);
void PADClamp(PADPortStatus* status);
void PADClampCircle(PADPortStatus* status);

std::uint32_t PADCount();
orlith::input::GameController* __PADGetControllerForIndex(std::uint32_t index);
const char* PADGetNameForControllerIndex(std::uint32_t index);
SDL_Gamepad* PADGetSDLGamepadForIndex(std::uint32_t index);
std::int32_t PADGetControllerTypeForIndex(std::uint32_t index);
void PADSetPortForIndex(std::uint32_t index, std::int32_t port);
std::int32_t PADGetIndexForPort(std::uint32_t port);
void PADClearPort(std::uint32_t port);
const char* PADGetName(std::uint32_t port);
std::uint32_t PADGetVidPid(std::uint32_t port, std::uint32_t* vendor, std::uint32_t* product);
std::int32_t PADGetControllerType(std::uint32_t port);
bool PADIsGCAdapter(std::uint32_t port);
bool PADHasLED(std::uint32_t port);
bool PADSetColor(std::uint32_t port, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
bool PADGetColor(std::uint32_t port, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);
std::int32_t PADGetBatteryState(std::uint32_t port, float* level);

void PADSetButtonMapping(std::uint32_t port, PADButtonMapping mapping);
void PADSetAllButtonMappings(std::uint32_t port, const PADButtonMapping* mappings);
PADButtonMapping* PADGetButtonMappings(std::uint32_t port, std::uint32_t* count);
void PADSetAxisMapping(std::uint32_t port, PADAxisMapping mapping);
void PADSetAllAxisMappings(std::uint32_t port, const PADAxisMapping* mappings);
PADAxisMapping* PADGetAxisMappings(std::uint32_t port, std::uint32_t* count);
void PADRestoreDefaultMapping(std::uint32_t port);
void PADSetDefaultMapping(const PADDefaultMapping* mapping, std::int32_t gamepad_type);
PADDeadZones* PADGetDeadZones(std::uint32_t port);

bool PADSetKeyButtonBinding(std::uint32_t port, KeyButtonBinding binding);
bool PADSetKeyButtonBindings(std::uint32_t port, const KeyButtonBinding* bindings);
KeyButtonBinding* PADGetKeyButtonBindings(std::uint32_t port, std::uint32_t* count);
bool PADSetKeyAxisBinding(std::uint32_t port, KeyAxisBinding binding);
bool PADSetKeyAxisBindings(std::uint32_t port, const KeyAxisBinding* bindings);
KeyAxisBinding* PADGetKeyAxisBindings(std::uint32_t port, std::uint32_t* count);
void PADSetKeyboardActive(std::uint32_t port, bool active);
void PADClearKeyBindings(std::uint32_t port);

void PADSetVirtualStatus(std::uint32_t port, const PADPortStatus* status);
void PADClearVirtualStatus(std::uint32_t port);
void PADClearAllVirtualStatus();
void PADBlockInput(bool block);

void PADControlMotor(std::int32_t port, std::uint32_t command);
void PADControlAllMotors(const std::uint32_t* commands);
bool PADSetRumbleIntensity(std::uint32_t port, std::uint16_t low, std::uint16_t high);
bool PADGetRumbleIntensity(std::uint32_t port, std::uint16_t* low, std::uint16_t* high);
bool PADSupportsRumbleIntensity(std::uint32_t port);
bool PADCanForceDeviceRumble(std::uint32_t port);
bool PADGetForceDeviceRumble(std::uint32_t port);
bool PADSetForceDeviceRumble(std::uint32_t port, bool force);
bool PADSetSensorEnabled(std::uint32_t port, std::int32_t type, bool enabled);
bool PADHasSensor(std::uint32_t port, std::int32_t type);
bool PADGetSensorData(std::uint32_t port, std::int32_t type, float* data, std::int32_t count);

const char* PADGetButtonName(std::uint16_t button);
const char* PADGetAxisName(std::uint32_t axis);
const char* PADGetAxisDirectionLabel(std::uint32_t axis);
const char* PADGetNativeButtonName(std::int32_t button);
const char* PADGetNativeAxisName(std::int32_t axis);
std::int32_t PADGetNativeButtonPressed(std::uint32_t port);
PADAxisPull PADGetNativeAxisPulled(std::uint32_t port);

void PADSerializeMappings();
void __PADLoadMapping(orlith::input::GameController* controller);
void __PADSetDefaultMapping(orlith::input::GameController* controller);
std::size_t __PADWriteDeadZones(SDL_IOStream* stream, const orlith::input::GameController& controller);

}  // extern "C"

namespace orlith::input {

// Forgets every PAD setting (key bindings, latch, virtual statuses, blocking, the initialised state), as
// at process start.
void reset_pad_state();

}  // namespace orlith::input
