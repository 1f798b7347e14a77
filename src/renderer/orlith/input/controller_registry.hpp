// The gamepads that are plugged in, keyed by joystick instance id, with their port pins applied each time
// one arrives or leaves. Everything runs on the thread that pumps the window's events.
#pragma once

#include <SDL3/SDL_gamepad.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "renderer/orlith/input/pad_mappings.hpp"
#include "renderer/orlith/input/port_pins.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith::input {

inline constexpr Module Log{"orlith::input"};

inline constexpr std::uint16_t kGameCubeAdapterVendor = 0x057E;
inline constexpr std::uint16_t kGameCubeAdapterProduct = 0x0337;
inline constexpr std::uint16_t kRefusedVendor = 0x05AC;  // a system device that presents itself as a gamepad
inline constexpr std::uint16_t kRefusedProduct = 0x0003;
inline constexpr std::uint16_t kTriggerlessProController = 0x2073;
inline constexpr std::uint16_t kDefaultRumbleIntensity = 0x7FFF;

struct GameController {
  SDL_Gamepad* gamepad = nullptr;  // owned by the registry
  bool isGameCubeAdapter = false;
  std::uint32_t instance = 0;
  bool hasRumble = true;
  PADDeadZones deadZones{};
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::array<PADButtonMapping, kPadButtonMappingCount> buttonMappings{};
  std::array<PADAxisMapping, kPadAxisMappingCount> axisMappings{};
  std::uint16_t rumbleLowIntensity = kDefaultRumbleIntensity;
  std::uint16_t rumbleHighIntensity = kDefaultRumbleIntensity;
  bool forceDeviceRumble = false;
  bool mappingLoaded = false;
  std::uint8_t ledRed = 255;
  std::uint8_t ledGreen = 255;
  std::uint8_t ledBlue = 255;
  bool ledPending = true;  // the colour goes to the gamepad at the next PAD read
  bool hasLed = false;
};

// Iteration order is the "i-th controller" order of the PAD interface; pointers into it stay valid until
// their entry is removed.
extern std::unordered_map<std::uint32_t, GameController> g_GameControllers;

// The dead zones a newly seen gamepad starts with.
PADDeadZones default_dead_zones(bool is_gamecube_adapter, SDL_GamepadType type, std::uint16_t product);

// Starts the joystick, haptic, gamepad and sensor subsystems; failing that is fatal.
bool initialize();
// Stops every rumble, closes the device's motion sensors, closes every gamepad and empties the registry, so that a
// later start sees no handle from before SDL quit.
void shutdown();

std::int32_t add_controller(std::uint32_t joystick);
void remove_controller(std::uint32_t instance);

GameController* get_controller_for_player(std::uint32_t port);
std::uint32_t get_instance_for_player(std::uint32_t port);
std::int32_t player_index(std::uint32_t instance);
void set_player_index(std::uint32_t instance, std::int32_t index);
bool is_gamecube(std::uint32_t instance);
std::string controller_name(std::uint32_t instance);
bool controller_has_rumble(std::uint32_t instance);
bool controller_rumble(std::uint32_t instance, std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms);
std::uint32_t controller_count();

void get_device_rumble_intensity(std::uint16_t& low, std::uint16_t& high);
void set_device_rumble_intensity(std::uint16_t low, std::uint16_t high);
// Pins `controller` to the port, or keeps the port empty when it is null; ports above 3 are ignored.
void persist_controller_for_player(std::uint32_t port, const GameController* controller);

void set_mouse_scroll(float x, float y);
void get_mouse_scroll(float& x, float& y);

// The pins as they stand (loading the file first if needed).
const PortPreferences& port_preferences();
// Forgets the loaded pins so that the next use reads the file again; for a new configuration folder.
void reset_port_preferences();

}  // namespace orlith::input
