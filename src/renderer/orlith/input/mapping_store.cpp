/*
 * Carries gamepad mappings and key bindings between memory and the configuration folder. Loading a
 * gamepad installs defaults, lays the file's values over them, then resets whichever part has bad
 * identifiers. Saving walks the registered gamepads, loads those not loaded yet, and merges each
 * mapping into the bytes already in its file. The mappingLoaded flag links the two: load_mapping
 * sets it only for a gamepad with a port, and without it nothing is written. Problems are logged
 * and not returned to the caller.
 */
#include "renderer/orlith/input/mapping_store.hpp"

#include <SDL3/SDL_gamepad.h>

#include <string>

#include "renderer/orlith/input/input_file_io.hpp"
#include "renderer/orlith/input/mapping_file.hpp"
#include "renderer/orlith/input/pad_defaults.hpp"
#include "renderer/orlith/start_config.hpp"

namespace orlith::input {
namespace {

constexpr const char* kKeyboardBindingsFile = "keyboard_bindings.dat";
// Comes to 1101 bytes, which covers both layouts: four adapter records end at 1096, and a single
// record with its five rumble bytes ends at 303.
constexpr std::size_t kMappingFileMaxSize = kMappingHeaderSize + kMappingRecordSize * kAdapterPorts + 5;
constexpr std::size_t kKeyboardFileMaxSize = kKeyboardBindingsHeaderSize + kKeyboardPortRecordSize * kKeyboardPorts;

// A std::string must not be built from a null pointer, so an unset folder becomes an empty string.
std::string config_directory() { return g_config.configDir != nullptr ? g_config.configDir : ""; }

// Gamepads with the same name and ids share one path. Ports of an adapter have separate records
// there; ordinary gamepads share the single record, so the one saved last decides it.
std::string mapping_path(const GameController& controller) {
  const std::string name =
      mapping_file_name(SDL_GetGamepadName(controller.gamepad), controller.vendorId, controller.productId);
  return input_file_path(g_config.configDir, name.c_str());
}

// Entry i has to carry axis id i, so a swapped, repeated or zero-filled table is rejected.
bool axes_valid(const GameController& controller) {
  for (std::size_t i = 0; i < controller.axisMappings.size(); ++i) {
    if (controller.axisMappings[i].padAxis != i) return false;
  }
  return true;
}

// Looser than the axis test: order and repeats are not looked at, only that no entry lacks its
// button bit. Zero-filled records, such as the gaps write_mapping_file leaves for adapter ports
// not saved yet, fail here.
bool buttons_valid(const GameController& controller) {
  for (const PADButtonMapping& b : controller.buttonMappings) {
    if (b.padButton == 0) return false;
  }
  return true;
}

}  // namespace

// Replaces the buttons only; load_mapping sets the axes separately, which lets it reset one
// without the other.
void set_default_mapping(GameController& controller) {
  controller.buttonMappings = default_buttons(SDL_GetGamepadType(controller.gamepad), controller.productId);
}

void load_mapping(GameController& controller) {
  const int port = SDL_GetGamepadPlayerIndex(controller.gamepad);
  // SDL gives a negative player index to a gamepad without a port. Returning before the flag is
  // set lets a later call try again.
  if (port < 0) return;
  // Defaults go in only once. A later call reads the file again over the mappings in use.
  if (!controller.mappingLoaded) {
    set_default_mapping(controller);
    controller.axisMappings = default_axes();
    // Set before the file is read, so a gamepad whose file is missing or rejected still counts as
    // loaded, with its defaults, and can be saved.
    controller.mappingLoaded = true;
  }
  const std::string path = mapping_path(controller);
  const auto bytes = read_input_file(path, kMappingFileMaxSize);
  if (!bytes) return;
  const MappingFileContents file = read_mapping_file(*bytes, port);
  switch (file.status) {
    case MappingFileStatus::Ok: break;
    case MappingFileStatus::BadMagic: Log.warn("Invalid controller mapping magic!"); return;
    case MappingFileStatus::BadVersion:
      Log.warn("Invalid controller mapping version! (Expected {0}..{1}, found {2})", kMappingOldestVersion,
               kMappingVersion, file.version);
      return;
    case MappingFileStatus::Short: Log.warn("Unable to seek in controller bindings! Path: \"{}\"", path); return;
  }
  controller.deadZones = file.record.deadZones;
  controller.buttonMappings = file.record.buttons;
  controller.axisMappings = file.record.axes;
  // Adapter files and short older files leave these empty, and the controller then keeps the
  // values it has.
  if (file.lowIntensity) controller.rumbleLowIntensity = *file.lowIntensity;
  if (file.highIntensity) controller.rumbleHighIntensity = *file.highIntensity;
  if (file.forceDeviceRumble) controller.forceDeviceRumble = *file.forceDeviceRumble;
  // The tests look at the controller, so they must follow the copy above. Axes and buttons are
  // judged apart: a bad axis table does not cost the user the stored buttons.
  if (!axes_valid(controller)) {
    Log.warn("__PADLoadMapping port={}: corrupt axis data in file, resetting axes to defaults", port);
    controller.axisMappings = default_axes();
  }
  if (!buttons_valid(controller)) {
    Log.warn("__PADLoadMapping port={}: corrupt button data in file, resetting buttons to defaults", port);
    set_default_mapping(controller);
  }
}

void save_gamepad_mappings() {
  for (auto& [instance, controller] : g_GameControllers) {
    // Loading first brings in the stored values, so a save does not overwrite them with mappings
    // that were never filled.
    if (!controller.mappingLoaded) load_mapping(controller);
    if (!controller.mappingLoaded) continue;  // no port: its all-zero mappings must not replace the model's file
    const int port = SDL_GetGamepadPlayerIndex(controller.gamepad);
    // An adapter port's record sits at its port's place in the shared file; off every port it has none, and
    // writing would only leave an empty or unchanged file behind.
    if (controller.isGameCubeAdapter && (port < 0 || port >= kAdapterPorts)) continue;
    const std::string path = mapping_path(controller);
    if (path.empty()) continue;
    // The old bytes are needed because saving port 1 of an adapter must keep the records of ports
    // 0, 2 and 3. Without a file the merge starts from nothing.
    const auto existing = read_input_file(path, kMappingFileMaxSize);
    const MappingRecord record{controller.deadZones, controller.buttonMappings, controller.axisMappings};
    const RumbleSettings rumble{controller.rumbleLowIntensity, controller.rumbleHighIntensity,
                                controller.forceDeviceRumble};
    const std::vector<std::uint8_t> bytes = write_mapping_file(existing.value_or(std::vector<std::uint8_t>{}),
                                                               controller.isGameCubeAdapter, port, record, rumble);
    const WriteOutcome outcome = write_input_file(config_directory(), path, bytes);
    if (outcome.failure != WriteFailure::None) {
      Log.warn("Failed to write controller mapping file '{}': {}", path, outcome.error);
    }
  }
}

void load_keyboard_bindings(KeyboardBindings& bindings) {
  const auto bytes = read_input_file(input_file_path(g_config.configDir, kKeyboardBindingsFile), kKeyboardFileMaxSize);
  if (!bytes) return;
  // This call already changes `bindings`; everything after it only reports what happened.
  const KeyboardFileRead read = read_keyboard_bindings(*bytes, bindings);
  if (read.status == KeyboardFileStatus::BadMagic) Log.warn("keyboard_bindings.dat: invalid magic");
  if (read.status == KeyboardFileStatus::BadVersion) {
    Log.warn("keyboard_bindings.dat: version mismatch (expected {}, got {})", kKeyboardBindingsVersion, read.version);
  }
  for (int port = 0; port < kKeyboardPorts; ++port) {
    const KeyboardPortRead& p = read.ports[static_cast<std::size_t>(port)];
    if (p.buttonsReset)
      Log.warn("keyboard_bindings.dat port={}: corrupt button identifiers, resetting to defaults", port);
    if (p.axesReset) Log.warn("keyboard_bindings.dat port={}: corrupt axis identifiers, resetting to defaults", port);
  }
}

void save_keyboard_bindings(const KeyboardBindings& bindings) {
  const std::string path = input_file_path(g_config.configDir, kKeyboardBindingsFile);
  // An empty path means there is nowhere to write, and the save ends without a log line.
  if (path.empty()) return;
  const WriteOutcome outcome = write_input_file(config_directory(), path, write_keyboard_bindings(bindings));
  if (outcome.failure != WriteFailure::None) Log.warn("save_keyboard_bindings: failed to open {} for writing", path);
}

}  // namespace orlith::input
