// The PAD interface's motors and sensors: a port's gamepad, or for port 0 the host device when the
// gamepad lacks what is asked for.
#include <SDL3/SDL_sensor.h>

#include "renderer/orlith/input/device_sensors.hpp"
#include "renderer/orlith/input/mapping_store.hpp"
#include "renderer/orlith/input/pad_state.hpp"

namespace orlith::input {
namespace {

// Port 0 may use the device's own motor when it has one; this platform has none.
bool device_motor(std::uint32_t port) { return port == 0 && device::rumble_available(); }

// An adapter keeps its own motors. Any other gamepad gives way to the device when it has no rumble
// or the device is forced, and so does an empty port.
bool uses_device_motor(const GameController* controller) {
  return controller == nullptr ||
         (!controller->isGameCubeAdapter && (!controller->hasRumble || controller->forceDeviceRumble));
}

// Ports out of range and commands above kPadMotorStopHard are ignored. The device motor is tried
// first, and the gamepad is used only when the device is not chosen.
void control_motor(std::uint32_t port, std::uint32_t command) {
  if (port >= kPortCount || command > kPadMotorStopHard) return;
  GameController* controller = get_controller_for_player(port);
  if (device_motor(port) && uses_device_motor(controller)) {
    if (command == kPadMotorRumble) {
      std::uint16_t low = 0, high = 0;
      // A gamepad on the port supplies its own intensities even though the device does the
      // rumbling.
      if (controller != nullptr) {
        low = controller->rumbleLowIntensity;
        high = controller->rumbleHighIntensity;
      } else {
        get_device_rumble_intensity(low, high);
      }
      device::rumble(low, high, 0);
    } else {
      device::rumble(0, 0, 0);
    }
    return;
  }
  if (controller == nullptr) return;
  const std::uint32_t instance = controller->instance;
  if (controller->isGameCubeAdapter) {
    // The adapter reads a high strength of 1 with low 0 as "stop", and 0, 0 as "stop hard".
    switch (command) {
      case kPadMotorStop: controller_rumble(instance, 0, 1, 0); break;
      case kPadMotorRumble: controller_rumble(instance, 1, 1, 0); break;
      default: controller_rumble(instance, 0, 0, 0); break;
    }
    return;
  }
  // The two stops differ only in the last argument, 1 for stop and 0 for stop hard.
  switch (command) {
    case kPadMotorStop: controller_rumble(instance, 0, 0, 1); break;
    case kPadMotorRumble:
      controller_rumble(instance, controller->rumbleLowIntensity, controller->rumbleHighIntensity, 0);
      break;
    default: controller_rumble(instance, 0, 0, 0); break;
  }
}

// The gamepad whose own intensities apply, or null.
GameController* intensity_controller(std::uint32_t port) {
  GameController* controller = pad_controller(port);
  if (controller == nullptr || controller->isGameCubeAdapter) return nullptr;
  if (!controller->hasRumble && !device_motor(port)) return nullptr;
  // Loaded before the intensities are read or set, so that a set does not come ahead of the first
  // load.
  if (!controller->mappingLoaded) load_mapping(*controller);
  return controller;
}

// Everything but the gyroscope is taken as the accelerometer, so callers check known_sensor first.
bool device_sensor_available(std::int32_t type) {
  return type == kPadSensorGyroscope ? device::gyro_available() : device::accel_available();
}

bool known_sensor(std::int32_t type) { return type == kPadSensorAccelerometer || type == kPadSensorGyroscope; }

// PAD sensor types are passed to SDL with their numbers unchanged. Null means that the caller
// should consider the device's sensor, which serves port 0 only.
SDL_Gamepad* sensor_gamepad(std::uint32_t port, std::int32_t type) {
  const GameController* controller = pad_controller(port);
  if (controller == nullptr || !SDL_GamepadHasSensor(controller->gamepad, static_cast<SDL_SensorType>(type))) {
    return nullptr;
  }
  return controller->gamepad;
}

}  // namespace
}  // namespace orlith::input

using namespace orlith::input;

void PADControlMotor(std::int32_t port, std::uint32_t command) {
  // Negative ports are dropped before the cast, which would turn them into large numbers.
  if (port >= 0) control_motor(static_cast<std::uint32_t>(port), command);
}

// The array must hold kPortCount commands, one for each port in order.
void PADControlAllMotors(const std::uint32_t* commands) {
  if (commands == nullptr) return;
  for (std::uint32_t port = 0; port < kPortCount; ++port) control_motor(port, commands[port]);
}

bool PADSetRumbleIntensity(std::uint32_t port, std::uint16_t low, std::uint16_t high) {
  if (GameController* controller = intensity_controller(port)) {
    controller->rumbleLowIntensity = low;
    controller->rumbleHighIntensity = high;
    return true;
  }
  // The device's stored intensity applies only to an empty port 0; an adapter there makes the call
  // fail.
  if (pad_controller(port) == nullptr && device_motor(port)) {
    set_device_rumble_intensity(low, high);
    return true;
  }
  return false;
}

bool PADGetRumbleIntensity(std::uint32_t port, std::uint16_t* low, std::uint16_t* high) {
  std::uint16_t l = 0, h = 0;
  bool ok = false;
  if (const GameController* controller = intensity_controller(port)) {
    l = controller->rumbleLowIntensity;
    h = controller->rumbleHighIntensity;
    ok = true;
  } else if (pad_controller(port) == nullptr && device_motor(port)) {
    get_device_rumble_intensity(l, h);
    ok = true;
  }
  // Both outputs are written even on failure, as 0, and either pointer may be null.
  if (low != nullptr) *low = l;
  if (high != nullptr) *high = h;
  return ok;
}

bool PADSupportsRumbleIntensity(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  if (controller == nullptr) return device_motor(port);
  if (controller->isGameCubeAdapter) return false;
  if (controller->hasRumble) return true;
  return device_motor(port);
}

// Forcing makes sense only where there is a choice: a gamepad with rumble on port 0 and a motor in
// the device.
bool PADCanForceDeviceRumble(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  return port == 0 && controller != nullptr && !controller->isGameCubeAdapter && controller->hasRumble &&
         device_motor(port);
}

bool PADGetForceDeviceRumble(std::uint32_t port) {
  // The first check has established that there is a gamepad, so the pointer can be followed.
  return PADCanForceDeviceRumble(port) && pad_controller(port)->forceDeviceRumble;
}

bool PADSetForceDeviceRumble(std::uint32_t port, bool force) {
  if (!PADCanForceDeviceRumble(port)) return false;
  pad_controller(port)->forceDeviceRumble = force;
  return true;
}

bool PADSetSensorEnabled(std::uint32_t port, std::int32_t type, bool enabled) {
  if (!known_sensor(type)) return false;
  if (SDL_Gamepad* gamepad = sensor_gamepad(port, type)) {
    return SDL_SetGamepadSensorEnabled(gamepad, static_cast<SDL_SensorType>(type), enabled);
  }
  // For the device the result only tells whether the sensor exists; nothing is switched.
  return port == 0 && device_sensor_available(type);
}

bool PADHasSensor(std::uint32_t port, std::int32_t type) {
  if (!known_sensor(type)) return false;
  if (sensor_gamepad(port, type) != nullptr) return true;
  return port == 0 && device_sensor_available(type);
}

// The buffer must hold count floats. A gamepad that has the sensor goes before the device.
bool PADGetSensorData(std::uint32_t port, std::int32_t type, float* data, std::int32_t count) {
  if (!known_sensor(type) || data == nullptr || count <= 0) return false;
  if (SDL_Gamepad* gamepad = sensor_gamepad(port, type)) {
    return SDL_GetGamepadSensorData(gamepad, static_cast<SDL_SensorType>(type), data, count);
  }
  if (port != 0) return false;
  return type == kPadSensorGyroscope ? orlith::device::gyro(data, count) : orlith::device::accel(data, count);
}
