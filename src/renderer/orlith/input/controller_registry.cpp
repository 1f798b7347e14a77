/*
 * Tracks the open gamepads in one map and the stored port preferences beside it. Which port a
 * gamepad sits on is kept in SDL's player index rather than in the map, so the lookups by port ask
 * SDL each time. Adding or removing a gamepad changes the map first and then runs the port
 * assignment over what it now holds. Preferences are read from their file at first use and written
 * back whole by the setters, so each setter loads before it changes anything.
 */
#include "renderer/orlith/input/controller_registry.hpp"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_properties.h>

#include <vector>

#include "renderer/orlith/input/device_sensors.hpp"
#include "renderer/orlith/input/input_file_io.hpp"
#include "renderer/orlith/start_config.hpp"

namespace orlith::input {

std::unordered_map<std::uint32_t, GameController> g_GameControllers;

namespace {

constexpr const char* kPortPreferencesFile = "controller_ports.dat";
// Four records of a kind byte and two strings at their longest, the header and the intensities.
constexpr std::size_t kPortPreferencesMaxSize = 8 + kPortCount * (1 + 2 * (4 + kPortPreferenceStringMax)) + 4;

PortPreferences g_portPreferences;
DevicePreference g_devicePreference;
// Means that a load was tried, not that it succeeded; it stays set for a missing or rejected file
// until reset_port_preferences clears it.
bool g_portPreferencesLoaded = false;
float g_mouseScrollX = 0.0f;
float g_mouseScrollY = 0.0f;

std::string config_directory() { return g_config.configDir != nullptr ? g_config.configDir : ""; }

std::string port_preferences_path() { return input_file_path(g_config.configDir, kPortPreferencesFile); }

void ensure_port_preferences_loaded() {
  if (g_portPreferencesLoaded) return;
  // Set before the read so that a missing or invalid file costs one attempt and at most one
  // warning, not one at each gamepad event.
  g_portPreferencesLoaded = true;
  const std::string path = port_preferences_path();
  // A longer file is cut at this limit before decoding, which bounds the memory used whatever the
  // file holds.
  const auto bytes = read_input_file(path, kPortPreferencesMaxSize);
  if (!bytes) return;
  if (auto pins = decode_port_preferences(*bytes, g_devicePreference)) {
    g_portPreferences = std::move(*pins);
  } else {
    Log.warn("Ignoring invalid controller port preference file '{}'", path);
  }
}

// Writes pins and rumble intensities together, so callers must have loaded the file first or its
// other values would be replaced by defaults. Without a configuration folder the path is empty and
// the preferences last only as long as the process.
void save_port_preferences() {
  const std::string path = port_preferences_path();
  if (path.empty()) return;
  const auto bytes = encode_port_preferences(g_portPreferences, g_devicePreference);
  const WriteOutcome outcome = write_input_file(config_directory(), path, bytes);
  switch (outcome.failure) {
    case WriteFailure::None: break;
    case WriteFailure::CreateDirectory:
      Log.warn("Failed to create controller port preference directory '{}': {}", config_directory(), outcome.error);
      break;
    case WriteFailure::Open:
      Log.warn("Failed to open controller port preference file '{}': {}", path, outcome.error);
      break;
    case WriteFailure::Write:
      Log.warn("Failed to write controller port preference file '{}': {}", path, outcome.error);
      break;
  }
}

ControllerIdentity controller_identity(const GameController& controller) {
  // A GUID prints as 32 hexadecimal digits, and the 33rd byte holds the terminator.
  char guid[33] = {};
  SDL_GUIDToString(SDL_GetGamepadGUIDForID(controller.instance), guid, sizeof guid);
  return {guid, normalize_serial(SDL_GetGamepadSerial(controller.gamepad))};
}

// Recomputes the port of each registered gamepad from the pins. The two vectors run in parallel:
// entry i of both describes the same gamepad, and the result is read by the same i. The stored
// pointers hold because nothing here adds or removes map entries.
void apply_port_preferences() {
  ensure_port_preferences_loaded();
  std::vector<PinCandidate> candidates;
  std::vector<GameController*> controllers;
  candidates.reserve(g_GameControllers.size());
  controllers.reserve(g_GameControllers.size());
  for (auto& [instance, controller] : g_GameControllers) {
    candidates.push_back({controller_identity(controller), SDL_GetGamepadPlayerIndex(controller.gamepad)});
    controllers.push_back(&controller);
  }
  const std::vector<std::int32_t> indices = assign_ports(g_portPreferences, candidates);
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    // Only changes reach SDL: gamepads at 0 and 1 that are assigned 1 and 0 take two calls, while
    // an unchanged result takes none.
    if (indices[i] != candidates[i].playerIndex) SDL_SetGamepadPlayerIndex(controllers[i]->gamepad, indices[i]);
  }
}

// Looks up without inserting; operator[] would add an entry with a null gamepad for an unknown id.
GameController* find(std::uint32_t instance) {
  const auto it = g_GameControllers.find(instance);
  return it == g_GameControllers.end() ? nullptr : &it->second;
}

// SDL may have no name for a gamepad, and the log formatting needs a real string.
const char* shown_name(SDL_Gamepad* gamepad) {
  const char* name = SDL_GetGamepadName(gamepad);
  return name != nullptr ? name : "unknown";
}

}  // namespace

// Trigger emulation starts off for the GameCube adapter and for a Switch Pro type gamepad with the
// triggerless product id, and on otherwise. Type and product must both match, because a product id
// alone is only unique within its vendor.
PADDeadZones default_dead_zones(bool is_gamecube_adapter, SDL_GamepadType type, std::uint16_t product) {
  const bool triggerless_pro = type == SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO && product == kTriggerlessProController;
  return {
      .emulateTriggers = !is_gamecube_adapter && !triggerless_pro,
      .useDeadzones = true,
      .stickDeadZone = 8000,
      .substickDeadZone = 8000,
      .leftTriggerActivationZone = 31150,
      .rightTriggerActivationZone = 31150,
  };
}

bool initialize() {
  if (!SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMEPAD | SDL_INIT_SENSOR)) {
    Log.fatal("Failed to initialize SDL subsystems: {}", SDL_GetError());
  }
  return true;
}

// The order matters: rumble can be stopped only while the handles are open, and the map is cleared
// last because it holds the handles to close.
void shutdown() {
  for (auto& [instance, controller] : g_GameControllers) {
    if (controller.hasRumble) SDL_RumbleGamepad(controller.gamepad, 0, 0, 0);
  }
  device::shutdown();
  for (auto& [instance, controller] : g_GameControllers) SDL_CloseGamepad(controller.gamepad);
  g_GameControllers.clear();
}

// Returns the instance id, or -1 when the gamepad cannot be opened or is refused. It has to be
// opened before the refusal test, since vendor and product are read from the handle.
std::int32_t add_controller(std::uint32_t joystick) {
  SDL_Gamepad* gamepad = SDL_OpenGamepad(joystick);
  if (gamepad == nullptr) return -1;
  const std::uint16_t vendor = SDL_GetGamepadVendor(gamepad);
  const std::uint16_t product = SDL_GetGamepadProduct(gamepad);
  if (vendor == kRefusedVendor && product == kRefusedProduct) {
    // The open above took a reference, which has to be given back on this path too.
    SDL_CloseGamepad(gamepad);
    return -1;
  }
  const bool gamecube = vendor == kGameCubeAdapterVendor && product == kGameCubeAdapterProduct;
  const SDL_PropertiesID props = SDL_GetGamepadProperties(gamepad);
  // The fallbacks differ when SDL does not state a capability: rumble is assumed present, an RGB
  // light absent.
  const bool has_rumble = SDL_GetBooleanProperty(props, SDL_PROP_GAMEPAD_CAP_RUMBLE_BOOLEAN, true);
  const bool has_led = SDL_GetBooleanProperty(props, SDL_PROP_GAMEPAD_CAP_RGB_LED_BOOLEAN, false);
  const std::uint32_t instance = SDL_GetJoystickID(SDL_GetGamepadJoystick(gamepad));
  const SDL_GamepadType type = SDL_GetGamepadType(gamepad);
  Log.info("Added controller '{}' (instance {}, vid {:04x}, pid {:04x}, type {})", shown_name(gamepad), instance,
           vendor, product, static_cast<int>(type));

  // Finds the entry of a gamepad that is already registered or creates a blank one, whose null
  // handle tells the two cases apart.
  GameController& entry = g_GameControllers[instance];
  // Opening an id that is already open hands back the same gamepad with one more reference; closing the
  // entry's handle keeps exactly one, so that removing the gamepad really closes it.
  if (entry.gamepad != nullptr) SDL_CloseGamepad(entry.gamepad);
  // Replaces the whole entry, so fields not named here return to their defaults. A gamepad added
  // twice therefore loses its button and axis mappings, has mappingLoaded false again and its
  // light colour pending.
  entry = GameController{
      .gamepad = gamepad,
      .isGameCubeAdapter = gamecube,
      .instance = instance,
      .hasRumble = has_rumble,
      .deadZones = default_dead_zones(gamecube, type, product),
      .vendorId = vendor,
      .productId = product,
      .hasLed = has_led,
  };
  // Runs after the entry is filled in, because the assignment reads the handle and instance id
  // from the map.
  apply_port_preferences();
  return static_cast<std::int32_t>(instance);
}

// An unknown id is ignored. The name is logged first because it comes from the handle, and the
// handle is closed before the erase drops the registry's pointer to it. Ports are assigned last,
// so the departed gamepad is no longer a candidate.
void remove_controller(std::uint32_t instance) {
  const auto it = g_GameControllers.find(instance);
  if (it == g_GameControllers.end()) return;
  Log.info("Removed controller '{}' (instance {})", shown_name(it->second.gamepad), instance);
  SDL_CloseGamepad(it->second.gamepad);
  g_GameControllers.erase(it);
  apply_port_preferences();
}

// Null when no gamepad has this player index; if several share it, the first in map order is
// returned.
GameController* get_controller_for_player(std::uint32_t port) {
  for (auto& [instance, controller] : g_GameControllers) {
    if (SDL_GetGamepadPlayerIndex(controller.gamepad) == static_cast<int>(port)) return &controller;
  }
  return nullptr;
}

std::uint32_t get_instance_for_player(std::uint32_t port) {
  for (auto& [instance, controller] : g_GameControllers) {
    if (SDL_GetGamepadPlayerIndex(controller.gamepad) == static_cast<int>(port)) return instance;
  }
  // SDL does not use 0 as a joystick id, so it can stand for no gamepad on this port.
  return 0;
}

// Gives -1 for an unknown instance, the same value SDL uses for a gamepad without a player index.
std::int32_t player_index(std::uint32_t instance) {
  const GameController* controller = find(instance);
  return controller != nullptr ? SDL_GetGamepadPlayerIndex(controller->gamepad) : -1;
}

// Changes the live index only. Nothing is saved, and the next arrival or removal runs the
// assignment again and may move the gamepad; persist_controller_for_player is what records a
// choice.
void set_player_index(std::uint32_t instance, std::int32_t index) {
  if (GameController* controller = find(instance)) SDL_SetGamepadPlayerIndex(controller->gamepad, index);
}

bool is_gamecube(std::uint32_t instance) {
  const GameController* controller = find(instance);
  return controller != nullptr && controller->isGameCubeAdapter;
}

// Empty for an unknown instance as well as for a gamepad without a name. The text is copied, so it
// outlives the handle.
std::string controller_name(std::uint32_t instance) {
  const GameController* controller = find(instance);
  if (controller == nullptr) return {};
  const char* name = SDL_GetGamepadName(controller->gamepad);
  return name != nullptr ? name : "";
}

bool controller_has_rumble(std::uint32_t instance) {
  const GameController* controller = find(instance);
  return controller != nullptr && controller->hasRumble;
}

// Passes the strengths on unscaled and without consulting hasRumble, so false means either an
// unknown instance or a refusal by SDL. Two zero strengths stop a running rumble.
bool controller_rumble(std::uint32_t instance, std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms) {
  const GameController* controller = find(instance);
  return controller != nullptr && SDL_RumbleGamepad(controller->gamepad, low, high, duration_ms);
}

std::uint32_t controller_count() { return static_cast<std::uint32_t>(g_GameControllers.size()); }

void get_device_rumble_intensity(std::uint16_t& low, std::uint16_t& high) {
  ensure_port_preferences_loaded();
  low = g_devicePreference.lowFrequency;
  high = g_devicePreference.highFrequency;
}

void set_device_rumble_intensity(std::uint16_t low, std::uint16_t high) {
  // Loading first keeps the pins in the file, since the save below writes them along with the new
  // intensities.
  ensure_port_preferences_loaded();
  g_devicePreference = {low, high};
  save_port_preferences();
}

// Records the pin and saves it but moves no gamepad; the pin takes effect when the assignment next
// runs, at an arrival or a removal.
void persist_controller_for_player(std::uint32_t port, const GameController* controller) {
  if (port >= kPortCount) return;
  ensure_port_preferences_loaded();
  PortPreference& pin = g_portPreferences[port];
  if (controller != nullptr) {
    ControllerIdentity identity = controller_identity(*controller);
    pin = {PinKind::Controller, std::move(identity.guid), std::move(identity.serial)};
  } else {
    pin = {PinKind::KeepEmpty, {}, {}};
  }
  save_port_preferences();
}

// Replaces the previous values instead of adding to them: setting y to 1 and then to 2 reads back
// as 2. Reading does not clear them.
void set_mouse_scroll(float x, float y) {
  g_mouseScrollX = x;
  g_mouseScrollY = y;
}

void get_mouse_scroll(float& x, float& y) {
  x = g_mouseScrollX;
  y = g_mouseScrollY;
}

const PortPreferences& port_preferences() {
  ensure_port_preferences_loaded();
  return g_portPreferences;
}

// Touches memory only, not the file or the current player indices. The values are cleared along
// with the flag because a folder without a preference file would otherwise leave the old pins in
// force.
void reset_port_preferences() {
  g_portPreferences = {};
  g_devicePreference = {};
  g_portPreferencesLoaded = false;
}

}  // namespace orlith::input
