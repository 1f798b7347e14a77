// The PAD interface's configuration side: gamepads by index and by port, names, LED colours, button and
// axis mappings, key bindings, virtual statuses and input blocking.
#include <SDL3/SDL_power.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

#include "renderer/orlith/input/mapping_store.hpp"
#include "renderer/orlith/input/pad_defaults.hpp"
#include "renderer/orlith/input/pad_state.hpp"

namespace orlith::input {
namespace {

// Indexed by PAD axis number, so the order must match the PAD axis column of the default axis
// table, where 0 is left stick right and 9 is the right trigger.
constexpr std::array<const char*, kPadAxisMappingCount> skAxisNames = {
    "Left X+",  "Left X-",  "Left Y+",  "Left Y-",   "Right X+",
    "Right X-", "Right Y+", "Right Y-", "Trigger L", "Trigger R",
};
constexpr std::array<const char*, kPadAxisMappingCount> skAxisDirLabels = {
    "Right", "Left", "Up", "Down", "Right", "Left", "Up", "Down", "N/A", "N/A",
};

struct ButtonName {
  std::uint16_t bit;
  const char* name;
};
constexpr std::array<ButtonName, 12> skButtonNames = {{
    {kMorvikNativeGxPadLeft, "Left"},
    {kMorvikNativeGxPadRight, "Right"},
    {kMorvikNativeGxPadDown, "Down"},
    {kMorvikNativeGxPadUp, "Up"},
    {kMorvikNativeGxPadZ, "Z"},
    {kMorvikNativeGxPadR, "R"},
    {kMorvikNativeGxPadL, "L"},
    {kMorvikNativeGxPadA, "A"},
    {kMorvikNativeGxPadB, "B"},
    {kMorvikNativeGxPadX, "X"},
    {kMorvikNativeGxPadY, "Y"},
    {kMorvikNativeGxPadStart, "Start"},
}};

constexpr int kSwitchProType = SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO;
// Types with a default button table of their own: standard to the right Joy-Con, and the GameCube type.
constexpr int kFirstTableType = SDL_GAMEPAD_TYPE_STANDARD;
constexpr int kLastPlainTableType = SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT;
constexpr int kGameCubeTableType = 11;
// About half of SDL's positive range of 32767. The comparisons are strict, so 16384 is the first
// value that counts as a pull.
constexpr std::int32_t kNativeAxisPull = 16383;
// SDL numbers the four stick axes 0..3 and the triggers 4 and 5. Triggers rest at 0 and only go
// positive, so a negative pull is looked for on the sticks alone.
constexpr int kStickAxes = 4;

// Returns a pointer to the registry's own entry, not a copy, so changes made through it reach the
// registered gamepad. An index past the end, or any index into an empty registry, gives null.
GameController* controller_at(std::uint32_t index) {
  if (index >= g_GameControllers.size()) return nullptr;
  return &std::next(g_GameControllers.begin(), static_cast<std::ptrdiff_t>(index))->second;
}

// SDL types this controller as a Switch Pro, so the product id is needed to tell it apart. Both
// conditions must hold; a Switch Pro with another product stays type 7.
std::int32_t reported_type(const GameController& controller) {
  const std::int32_t type = SDL_GetGamepadType(controller.gamepad);
  return type == kSwitchProType && controller.productId == kTriggerlessProController ? kPadTypeGameCubeStyle : type;
}

// The mapping getters and setters go through here so that they work on the loaded mapping. Without
// the load first, an edit would go into a table that a later load could overwrite. Returns null
// when the port has no gamepad.
GameController* loaded_controller(std::uint32_t port) {
  GameController* controller = pad_controller(port);
  if (controller != nullptr && !controller->mappingLoaded) load_mapping(*controller);
  return controller;
}

// Overwrites the first entry that carries the same PAD button or axis; false when none does.
template <typename Entries, typename Entry, typename Key>
bool overwrite_matching(Entries& entries, const Entry& entry, Key key) {
  // The tables have a fixed size and one slot per PAD input, so an entry with an unknown key is
  // dropped rather than appended. With duplicate keys only the first slot changes.
  for (auto& e : entries) {
    if (e.*key == entry.*key) {
      e = entry;
      return true;
    }
  }
  return false;
}

// A port's key bindings of one kind: replaced entry by entry, read back only while the keyboard is active.
template <typename Entries, typename Entry, typename Key>
bool set_key_binding(std::uint32_t port, Entries KeyboardPortBindings::* entries, const Entry& entry, Key key) {
  // The port test comes first and short-circuits, so an out-of-range port never indexes the
  // keyboard array.
  return port < kPortCount && overwrite_matching(pad_state().keyboard[port].*entries, entry, key);
}

// The length is not passed, so `entries` must point to as many elements as the port holds for that
// kind: kKeyButtonCount or kKeyAxisCount. It stops at the first entry that matches no slot, and
// the entries before it stay applied, so false can mean a partial update.
template <typename Entry>
bool set_key_bindings(std::uint32_t port, const Entry* entries, bool (*set)(std::uint32_t, Entry)) {
  if (port >= kPortCount || entries == nullptr) return false;
  constexpr std::size_t kCount = std::is_same_v<Entry, KeyButtonBinding> ? kKeyButtonCount : kKeyAxisCount;
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!set(port, entries[i])) return false;
  }
  return true;
}

// Returns a pointer into the PAD state, so the caller can edit bindings in place. While the
// keyboard is inactive it gives null and a count of 0, although the bindings are still stored and
// can still be set. `count` may be null.
template <typename Entries>
typename Entries::value_type* active_key_bindings(std::uint32_t port, Entries KeyboardPortBindings::* entries,
                                                  std::uint32_t* count) {
  KeyboardPortBindings* bindings =
      port < kPortCount && pad_state().keyboard[port].active ? &pad_state().keyboard[port] : nullptr;
  if (count != nullptr) *count = bindings != nullptr ? static_cast<std::uint32_t>((bindings->*entries).size()) : 0;
  return bindings != nullptr ? (bindings->*entries).data() : nullptr;
}

}  // namespace
}  // namespace orlith::input

using namespace orlith::input;

// The first call resets the key bindings of all ports, so bindings set before it are lost. Later
// calls change nothing and keep what has been set since. PADSetDefaultMapping has to run before
// the first call.
bool PADInit() {
  PadState& pad = pad_state();
  if (!pad.initialized) {
    for (KeyboardPortBindings& port : pad.keyboard) port = unbound_key_bindings();
    pad.initialized = true;
  }
  return true;
}

// These four calls exist for the interface only: they ignore their argument, and the two that
// return a result report success.
void PADSetSpec(std::uint32_t) {}
void PADSetAnalogMode(std::uint32_t) {}
bool PADRecalibrate(std::uint32_t) { return true; }
bool PADReset(std::uint32_t) { return true; }

std::uint32_t PADCount() { return controller_count(); }

GameController* __PADGetControllerForIndex(std::uint32_t index) { return controller_at(index); }

const char* PADGetNameForControllerIndex(std::uint32_t index) {
  const GameController* controller = controller_at(index);
  return controller != nullptr ? SDL_GetGamepadName(controller->gamepad) : nullptr;
}

SDL_Gamepad* PADGetSDLGamepadForIndex(std::uint32_t index) {
  const GameController* controller = controller_at(index);
  return controller != nullptr ? controller->gamepad : nullptr;
}

std::int32_t PADGetControllerTypeForIndex(std::uint32_t index) {
  const GameController* controller = controller_at(index);
  return controller != nullptr ? reported_type(*controller) : 0;
}

// Moves a gamepad to a port and keeps both the live player index and the persisted assignment in
// step. Moving a gamepad from port 0 to an occupied port 2 sets the occupant's index to -1,
// persists port 0 with no controller, then gives the mover index 2 and persists it there. An
// invalid index or port changes nothing, so use PADClearPort to unassign.
void PADSetPortForIndex(std::uint32_t index, std::int32_t port) {
  GameController* controller = controller_at(index);
  if (controller == nullptr || port < 0 || port >= kPortCount) return;
  const auto target = static_cast<std::uint32_t>(port);
  GameController* occupant = get_controller_for_player(target);
  // The occupant is released before the mover arrives, so two gamepads do not share a player
  // index. Reassigning a gamepad to its own port skips this.
  if (occupant != nullptr && occupant != controller) SDL_SetGamepadPlayerIndex(occupant->gamepad, -1);
  // Has to be read before the new index is set, because SDL then no longer knows the old port.
  const int previous = SDL_GetGamepadPlayerIndex(controller->gamepad);
  if (previous >= 0 && previous < kPortCount && previous != port) {
    persist_controller_for_player(static_cast<std::uint32_t>(previous), nullptr);
  }
  SDL_SetGamepadPlayerIndex(controller->gamepad, port);
  persist_controller_for_player(target, controller);
}

// The registry is searched by address, which works because pad_controller is compared with the
// entries themselves and not with copies. The result is a position in registry order, usable with
// the ForIndex calls, and -1 when the port has no gamepad.
std::int32_t PADGetIndexForPort(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  if (controller == nullptr) return -1;
  std::int32_t index = 0;
  for (const auto& [instance, entry] : g_GameControllers) {
    if (&entry == controller) return index;
    ++index;
  }
  return -1;
}

// Drops the persisted assignment as well as the live player index. The persisted part is cleared
// even when no gamepad currently holds the port.
void PADClearPort(std::uint32_t port) {
  if (port >= kPortCount) return;
  persist_controller_for_player(port, nullptr);
  if (GameController* controller = get_controller_for_player(port)) SDL_SetGamepadPlayerIndex(controller->gamepad, -1);
}

const char* PADGetName(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  return controller != nullptr ? SDL_GetGamepadName(controller->gamepad) : nullptr;
}

// The return value is the product id alone. Without a gamepad both outputs are written as 0, and
// either pointer may be null.
std::uint32_t PADGetVidPid(std::uint32_t port, std::uint32_t* vendor, std::uint32_t* product) {
  const GameController* controller = pad_controller(port);
  const std::uint32_t v = controller != nullptr ? controller->vendorId : 0;
  const std::uint32_t p = controller != nullptr ? controller->productId : 0;
  if (vendor != nullptr) *vendor = v;
  if (product != nullptr) *product = p;
  return p;
}

std::int32_t PADGetControllerType(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  return controller != nullptr ? SDL_GetGamepadType(controller->gamepad) : 0;
}

bool PADIsGCAdapter(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  return controller != nullptr && controller->isGameCubeAdapter;
}

bool PADHasLED(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  return controller != nullptr && controller->hasLed;
}

// Only records the colour and raises `ledPending`; nothing is sent to the gamepad here. True means
// that the port has a gamepad and the colour was stored, not that an LED shows it.
bool PADSetColor(std::uint32_t port, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  GameController* controller = pad_controller(port);
  if (controller == nullptr) return false;
  controller->ledRed = red;
  controller->ledGreen = green;
  controller->ledBlue = blue;
  controller->ledPending = true;
  return true;
}

// Reads back the stored colour, not the device. On false the outputs are left untouched.
bool PADGetColor(std::uint32_t port, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue) {
  const GameController* controller = pad_controller(port);
  if (controller == nullptr) return false;
  if (red != nullptr) *red = controller->ledRed;
  if (green != nullptr) *green = controller->ledGreen;
  if (blue != nullptr) *blue = controller->ledBlue;
  return true;
}

// Returns SDL's power state, with -1 when the port has no gamepad, in which case `level` is not
// written. Otherwise `level` is a fraction: 75 percent gives 0.75, and an unknown charge gives -1.
std::int32_t PADGetBatteryState(std::uint32_t port, float* level) {
  const GameController* controller = pad_controller(port);
  if (controller == nullptr) return -1;
  int percent = -1;
  const SDL_PowerState state = SDL_GetGamepadPowerInfo(controller->gamepad, &percent);
  if (level != nullptr) *level = percent >= 0 ? static_cast<float>(percent) / 100.0f : -1.0f;
  return state;
}

void PADSetButtonMapping(std::uint32_t port, PADButtonMapping mapping) {
  if (GameController* controller = loaded_controller(port)) {
    overwrite_matching(controller->buttonMappings, mapping, &PADButtonMapping::padButton);
  }
}

// `mappings` must hold kPadButtonMappingCount entries. They are matched by PAD button and not by
// position, so their order is free, and a PAD button absent from the array keeps its present
// mapping.
void PADSetAllButtonMappings(std::uint32_t port, const PADButtonMapping* mappings) {
  GameController* controller = loaded_controller(port);
  if (controller == nullptr || mappings == nullptr) return;
  for (int i = 0; i < kPadButtonMappingCount; ++i) {
    overwrite_matching(controller->buttonMappings, mappings[i], &PADButtonMapping::padButton);
  }
}

// The pointer leads to the controller's own table, so writes through it take effect directly and
// it must not outlive the registry entry.
PADButtonMapping* PADGetButtonMappings(std::uint32_t port, std::uint32_t* count) {
  GameController* controller = loaded_controller(port);
  if (count != nullptr) *count = controller != nullptr ? kPadButtonMappingCount : 0;
  return controller != nullptr ? controller->buttonMappings.data() : nullptr;
}

void PADSetAxisMapping(std::uint32_t port, PADAxisMapping mapping) {
  if (GameController* controller = loaded_controller(port)) {
    overwrite_matching(controller->axisMappings, mapping, &PADAxisMapping::padAxis);
  }
}

void PADSetAllAxisMappings(std::uint32_t port, const PADAxisMapping* mappings) {
  GameController* controller = loaded_controller(port);
  if (controller == nullptr || mappings == nullptr) return;
  for (int i = 0; i < kPadAxisMappingCount; ++i) {
    overwrite_matching(controller->axisMappings, mappings[i], &PADAxisMapping::padAxis);
  }
}

PADAxisMapping* PADGetAxisMappings(std::uint32_t port, std::uint32_t* count) {
  GameController* controller = loaded_controller(port);
  if (count != nullptr) *count = controller != nullptr ? kPadAxisMappingCount : 0;
  return controller != nullptr ? controller->axisMappings.data() : nullptr;
}

void PADRestoreDefaultMapping(std::uint32_t port) {
  GameController* controller = pad_controller(port);
  if (controller == nullptr) return;
  set_default_mapping(*controller);
  controller->axisMappings = default_axes();
}

// Replaces the defaults for one gamepad type: types 1..9 and 11 have their own button table, and
// 12 selects the GameCube-style one. With another type, such as 10, the buttons are ignored and
// only the axes are replaced. The axis table is shared by all types, so the last call decides it.
void PADSetDefaultMapping(const PADDefaultMapping* mapping, std::int32_t gamepad_type) {
  if (pad_state().initialized) Log.fatal("PADSetDefaultMapping called after PADInit()!");
  if (mapping == nullptr) return;
  PadButtonTable buttons{};
  std::copy(std::begin(mapping->buttons), std::end(mapping->buttons), buttons.begin());
  PadAxisTable axes{};
  std::copy(std::begin(mapping->axes), std::end(mapping->axes), axes.begin());
  const bool listed =
      (gamepad_type >= kFirstTableType && gamepad_type <= kLastPlainTableType) || gamepad_type == kGameCubeTableType;
  // Product 0 makes type 7 select the plain Switch Pro table; the GameCube-style product has its
  // own table, set on the next line.
  if (listed) set_default_buttons(gamepad_type, 0, buttons);
  if (gamepad_type == kPadTypeGameCubeStyle) set_default_buttons(kSwitchProType, kTriggerlessProController, buttons);
  set_default_axes(axes);
}

PADDeadZones* PADGetDeadZones(std::uint32_t port) {
  GameController* controller = pad_controller(port);
  return controller != nullptr ? &controller->deadZones : nullptr;
}

bool PADSetKeyButtonBinding(std::uint32_t port, KeyButtonBinding binding) {
  return set_key_binding(port, &KeyboardPortBindings::buttons, binding, &KeyButtonBinding::padButton);
}

bool PADSetKeyButtonBindings(std::uint32_t port, const KeyButtonBinding* bindings) {
  return set_key_bindings(port, bindings, PADSetKeyButtonBinding);
}

KeyButtonBinding* PADGetKeyButtonBindings(std::uint32_t port, std::uint32_t* count) {
  return active_key_bindings(port, &KeyboardPortBindings::buttons, count);
}

bool PADSetKeyAxisBinding(std::uint32_t port, KeyAxisBinding binding) {
  return set_key_binding(port, &KeyboardPortBindings::axes, binding, &KeyAxisBinding::padAxis);
}

bool PADSetKeyAxisBindings(std::uint32_t port, const KeyAxisBinding* bindings) {
  return set_key_bindings(port, bindings, PADSetKeyAxisBinding);
}

KeyAxisBinding* PADGetKeyAxisBindings(std::uint32_t port, std::uint32_t* count) {
  return active_key_bindings(port, &KeyboardPortBindings::axes, count);
}

// Only flips the flag. The bindings survive being switched off and are visible to the getters
// again when it is switched back on.
void PADSetKeyboardActive(std::uint32_t port, bool active) {
  if (port < kPortCount) pad_state().keyboard[port].active = active;
}

// The whole record is replaced, so the port's active flag is reset along with its bindings.
void PADClearKeyBindings(std::uint32_t port) {
  if (port < kPortCount) pad_state().keyboard[port] = unbound_key_bindings();
}

// The status is copied, so the caller's object need not live on. Its `err` is overridden with
// kPadErrNone, whatever the caller left there, since a virtual status stands for a connected
// controller.
void PADSetVirtualStatus(std::uint32_t port, const PADPortStatus* status) {
  if (port >= kPortCount || status == nullptr) return;
  PadState& pad = pad_state();
  pad.virtualStatus[port] = *status;
  pad.virtualStatus[port].err = kPadErrNone;
  pad.virtualActive[port] = true;
}

void PADClearVirtualStatus(std::uint32_t port) {
  if (port >= kPortCount) return;
  pad_state().virtualStatus[port] = {};
  pad_state().virtualActive[port] = false;
}

void PADClearAllVirtualStatus() {
  for (std::uint32_t port = 0; port < kPortCount; ++port) PADClearVirtualStatus(port);
}

// Only the change from blocked to unblocked raises `suppressHeldOnRead`, so the old state must be
// tested before it is overwritten. Calling with false when input is not blocked has no effect.
void PADBlockInput(bool block) {
  PadState& pad = pad_state();
  if (pad.blocked && !block) pad.suppressHeldOnRead = true;
  pad.blocked = block;
}

// The match is on the exact value, so one button bit gives a name, while a combination such as A
// and B together gives null.
const char* PADGetButtonName(std::uint16_t button) {
  for (const ButtonName& b : skButtonNames) {
    if (b.bit == button) return b.name;
  }
  return nullptr;
}

const char* PADGetAxisName(std::uint32_t axis) { return axis < skAxisNames.size() ? skAxisNames[axis] : nullptr; }

const char* PADGetAxisDirectionLabel(std::uint32_t axis) {
  return axis < skAxisDirLabels.size() ? skAxisDirLabels[axis] : nullptr;
}

// The range check keeps values outside SDL's enum from being cast to it. The result is SDL's
// mapping-string name, an identifier rather than a label made for display.
const char* PADGetNativeButtonName(std::int32_t button) {
  if (button < 0 || button >= SDL_GAMEPAD_BUTTON_COUNT) return nullptr;
  return SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(button));
}

const char* PADGetNativeAxisName(std::int32_t axis) {
  if (axis < 0 || axis >= SDL_GAMEPAD_AXIS_COUNT) return nullptr;
  return SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(axis));
}

// Buttons are scanned in ascending SDL order, so with several held the lowest number is returned.
// -1 means none is held or the port has no gamepad.
std::int32_t PADGetNativeButtonPressed(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  if (controller == nullptr) return -1;
  for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button) {
    if (SDL_GetGamepadButton(controller->gamepad, static_cast<SDL_GamepadButton>(button))) return button;
  }
  return -1;
}

// The first axis past the threshold wins. The left stick at X -20000 gives {0, -1}, and the left
// trigger at 20000 gives {4, 1}. SDL's Y axes grow downwards, so direction 1 on axis 1 is a pull
// down. Test `axis` for -1 to detect no pull, since the direction is then still 1.
PADAxisPull PADGetNativeAxisPulled(std::uint32_t port) {
  const GameController* controller = pad_controller(port);
  if (controller != nullptr) {
    for (int axis = 0; axis < SDL_GAMEPAD_AXIS_COUNT; ++axis) {
      const std::int32_t value = SDL_GetGamepadAxis(controller->gamepad, static_cast<SDL_GamepadAxis>(axis));
      if (value > kNativeAxisPull) return {axis, 1};
      if (axis < kStickAxes && value < -kNativeAxisPull) return {axis, -1};
    }
  }
  return {-1, 1};
}

void PADSerializeMappings() {
  save_gamepad_mappings();
  save_keyboard_bindings(pad_state().keyboard);
}

// Loads unconditionally, even if `mappingLoaded` is already set, unlike the on-demand load in
// loaded_controller.
void __PADLoadMapping(GameController* controller) {
  if (controller != nullptr) load_mapping(*controller);
}

void __PADSetDefaultMapping(GameController* controller) {
  if (controller != nullptr) set_default_mapping(*controller);
}

// Writes the struct's raw bytes, so its memory layout is the stored format and changing a field
// changes what is written. Returns the bytes written, which is less than the struct's size on a
// failed write and 0 for a null stream.
std::size_t __PADWriteDeadZones(SDL_IOStream* stream, const GameController& controller) {
  return stream != nullptr ? SDL_WriteIO(stream, &controller.deadZones, sizeof controller.deadZones) : 0;
}
