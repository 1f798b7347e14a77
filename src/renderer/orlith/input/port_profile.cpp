/*
 * Turns a port profile into GameCube pad states. A profile names a device for each port and maps
 * its inputs to keys, buttons or axis halves; poll() reads each device into levels from 0 to
 * 32767, and port_state() turns those into button bits, stick bytes and trigger bytes. Keyboard
 * and gamepad thus share one conversion and differ just in how levels are read and in the dead
 * zone. ControllerPorts owns the open gamepads, and a port's gamepad is found by comparing its
 * device string with the key device_key() builds.
 */
#include "renderer/orlith/input/port_profile.hpp"

#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace morvik::gamecube_input {
namespace {

constexpr int kProfileVersion = 1;
constexpr std::int32_t kLevelMax = 32767;
constexpr std::int32_t kButtonThreshold = 16383;
// Higher than the other buttons' threshold so that a half-pulled trigger gives an analogue value
// without the click. The click starts at level 29440, where the trigger byte is 29440 / 128 = 230.
constexpr std::int32_t kShoulderThreshold = 29439;
// The last index of SDL's keyboard state array, which has 512 entries.
constexpr std::int32_t kHighestScancode = 511;
constexpr std::int32_t kButtonCount = SDL_GAMEPAD_BUTTON_COUNT;  // 26
constexpr std::int32_t kAxisCount = SDL_GAMEPAD_AXIS_COUNT;      // 6

constexpr Mapping key(SDL_Scancode code) { return {Source::Key, code}; }
constexpr Mapping button(SDL_GamepadButton code) { return {Source::Button, code}; }
constexpr Mapping positive(SDL_GamepadAxis axis) { return {Source::AxisPositive, axis}; }
constexpr Mapping negative(SDL_GamepadAxis axis) { return {Source::AxisNegative, axis}; }

// Entries are positional and must follow the order of Input. S and D each appear twice because one
// key drives both the analogue trigger and its click.
constexpr InputMap kDefaultKeys = {
    key(SDL_SCANCODE_LEFT), key(SDL_SCANCODE_RIGHT),  key(SDL_SCANCODE_UP),   key(SDL_SCANCODE_DOWN),
    key(SDL_SCANCODE_J),    key(SDL_SCANCODE_L),      key(SDL_SCANCODE_I),    key(SDL_SCANCODE_K),
    key(SDL_SCANCODE_S),    key(SDL_SCANCODE_D),      key(SDL_SCANCODE_S),    key(SDL_SCANCODE_D),
    key(SDL_SCANCODE_X),    key(SDL_SCANCODE_Z),      key(SDL_SCANCODE_C),    key(SDL_SCANCODE_V),
    key(SDL_SCANCODE_A),    key(SDL_SCANCODE_RETURN), key(SDL_SCANCODE_KP_4), key(SDL_SCANCODE_KP_6),
    key(SDL_SCANCODE_KP_8), key(SDL_SCANCODE_KP_2),
};

// SDL's vertical axes grow downwards, so stick up takes the negative half and stick down the
// positive one. Each trigger axis feeds an analogue level and a click, which kButtonRules
// separates by threshold.
constexpr InputMap kDefaultGamepad = {
    negative(SDL_GAMEPAD_AXIS_LEFTX),          positive(SDL_GAMEPAD_AXIS_LEFTX),
    negative(SDL_GAMEPAD_AXIS_LEFTY),          positive(SDL_GAMEPAD_AXIS_LEFTY),
    negative(SDL_GAMEPAD_AXIS_RIGHTX),         positive(SDL_GAMEPAD_AXIS_RIGHTX),
    negative(SDL_GAMEPAD_AXIS_RIGHTY),         positive(SDL_GAMEPAD_AXIS_RIGHTY),
    positive(SDL_GAMEPAD_AXIS_LEFT_TRIGGER),   positive(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER),
    positive(SDL_GAMEPAD_AXIS_LEFT_TRIGGER),   positive(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER),
    button(SDL_GAMEPAD_BUTTON_SOUTH),          button(SDL_GAMEPAD_BUTTON_EAST),
    button(SDL_GAMEPAD_BUTTON_WEST),           button(SDL_GAMEPAD_BUTTON_NORTH),
    button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER), button(SDL_GAMEPAD_BUTTON_START),
    button(SDL_GAMEPAD_BUTTON_DPAD_LEFT),      button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT),
    button(SDL_GAMEPAD_BUTTON_DPAD_UP),        button(SDL_GAMEPAD_BUTTON_DPAD_DOWN),
};

// Which buttons the levels set, and at what threshold.
struct ButtonRule {
  Input input;
  std::uint32_t bit;
  std::int32_t threshold;
};
constexpr std::array<ButtonRule, 12> kButtonRules = {{
    {kButtonA, kMorvikNativeGxPadA, kButtonThreshold},
    {kButtonB, kMorvikNativeGxPadB, kButtonThreshold},
    {kButtonX, kMorvikNativeGxPadX, kButtonThreshold},
    {kButtonY, kMorvikNativeGxPadY, kButtonThreshold},
    {kButtonZ, kMorvikNativeGxPadZ, kButtonThreshold},
    {kButtonStart, kMorvikNativeGxPadStart, kButtonThreshold},
    {kDpadLeft, kMorvikNativeGxPadLeft, kButtonThreshold},
    {kDpadRight, kMorvikNativeGxPadRight, kButtonThreshold},
    {kDpadUp, kMorvikNativeGxPadUp, kButtonThreshold},
    {kDpadDown, kMorvikNativeGxPadDown, kButtonThreshold},
    {kButtonL, kMorvikNativeGxPadL, kShoulderThreshold},
    {kButtonR, kMorvikNativeGxPadR, kShoulderThreshold},
}};

// Checks a kind and code read from a profile before they are cast to Source and used as an SDL
// index. A keyboard map accepts just keys and a gamepad map just buttons and axes, while an
// unmapped input must be written as the pair 0 0.
bool valid_pair(std::int32_t kind, std::int32_t code, bool keyboard_map) {
  if (code < 0) return false;
  switch (kind) {
    case static_cast<std::int32_t>(Source::None): return code == 0;
    case static_cast<std::int32_t>(Source::Key): return keyboard_map && code >= 1 && code <= kHighestScancode;
    case static_cast<std::int32_t>(Source::Button): return !keyboard_map && code < kButtonCount;
    case static_cast<std::int32_t>(Source::AxisPositive):
    case static_cast<std::int32_t>(Source::AxisNegative): return !keyboard_map && code < kAxisCount;
    default: return false;
  }
}

bool read_map(std::istream& in, InputMap& map, bool keyboard_map) {
  for (Mapping& mapping : map) {
    std::int32_t kind = 0, code = 0;
    if (!(in >> kind >> code) || !valid_pair(kind, code, keyboard_map)) return false;
    mapping = {static_cast<Source>(kind), code};
  }
  return true;
}

// Maps a stick difference to an unsigned byte. The division truncates towards zero, so 32767 gives
// 127 + 128 = 255 and -32767 gives -127 + 128 = 1. Past the dead zone the value is not rescaled:
// with a zone of 4096, 4096 is still centred and 4097 jumps to 144.
std::uint8_t stick_byte(std::int32_t d, std::int32_t dead_zone) {
  if (d <= dead_zone && d >= -dead_zone) return kMorvikNativeGxStickCentre;
  return static_cast<std::uint8_t>(d / 256 + 128);
}

// Levels start at zero, so an unmapped input or a key mapping reads as released.
std::array<std::int32_t, kInputs> gamepad_levels(const InputMap& map, SDL_Gamepad* gamepad) {
  std::array<std::int32_t, kInputs> levels{};
  for (std::size_t i = 0; i < map.size(); ++i) {
    const Mapping& m = map[i];
    switch (m.kind) {
      case Source::Button:
        levels[i] = SDL_GetGamepadButton(gamepad, static_cast<SDL_GamepadButton>(m.code)) ? kLevelMax : 0;
        break;
      case Source::AxisPositive:
        levels[i] = std::max<std::int32_t>(0, SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(m.code)));
        break;
      case Source::AxisNegative: {
        const std::int32_t value =
            -static_cast<std::int32_t>(SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(m.code)));
        // An axis at -32768 negates to 32768, one above the highest level, so the upper clamp is
        // needed as well as the lower.
        levels[i] = std::clamp(value, 0, kLevelMax);
        break;
      }
      default: break;
    }
  }
  return levels;
}

}  // namespace

const Ports& default_ports() {
  static const Ports ports = [] {
    Ports p;
    for (Port& port : p) port = {{}, {}, kDefaultKeys, kDefaultGamepad};
    return p;
  }();
  return ports;
}

// Expects the version, then for each port a quoted device, a quoted label, the keyboard map and
// the gamepad map. Quoting lets a device or label contain spaces or be empty. Work is done on a
// copy, so a failure halfway leaves the caller's ports as they were.
bool parse(std::string_view text, Ports& ports) {
  std::istringstream in{std::string(text)};
  int version = 0;
  if (!(in >> version) || version != kProfileVersion) return false;
  Ports parsed = default_ports();
  for (Port& port : parsed) {
    if (!(in >> std::quoted(port.device) >> std::quoted(port.label))) return false;
    if (!read_map(in, port.keyboard, true) || !read_map(in, port.gamepad, false)) return false;
  }
  ports = std::move(parsed);
  return true;
}

bool load(const std::filesystem::path& path, Ports& ports) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return false;
  return parse(text, ports);
}

// Builds the string that a profile's device field has to equal exactly. A path wins over a serial,
// and with neither the bare GUID remains, which two gamepads of the same model can share.
std::string device_key(std::string_view guid, const char* path, const char* serial) {
  std::string key{guid};
  if (path != nullptr && *path != '\0') {
    key.append(":path:").append(path);
  } else if (serial != nullptr && *serial != '\0') {
    key.append(":serial:").append(serial);
  }
  return key;
}

std::vector<Device> connected_devices() {
  std::vector<Device> devices;
  int count = 0;
  SDL_JoystickID* ids = SDL_GetGamepads(&count);
  if (ids == nullptr) return devices;
  for (int i = 0; i < count; ++i) {
    SDL_Gamepad* gamepad = SDL_OpenGamepad(ids[i]);
    if (gamepad == nullptr) continue;
    // Room for the GUID's 32 hexadecimal digits and the terminating null.
    char guid[33] = {};
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(ids[i]), guid, sizeof guid);
    const char* name = SDL_GetGamepadName(gamepad);
    devices.push_back({ids[i], device_key(guid, SDL_GetGamepadPath(gamepad), SDL_GetGamepadSerial(gamepad)),
                       name != nullptr ? name : "Gamepad"});
    // SDL counts opens per gamepad, so this balances the open above and leaves a gamepad held by a
    // port slot open.
    SDL_CloseGamepad(gamepad);
  }
  SDL_free(ids);
  return devices;
}

// Opposite directions are subtracted, so holding both left and right cancels to the centre.
// Triggers divide by 128, taking 32767 to 255.
MorvikNativeGxPortState port_state(const std::array<std::int32_t, kInputs>& levels, std::int32_t dead_zone) {
  MorvikNativeGxPortState state{};
  for (const ButtonRule& rule : kButtonRules) {
    if (levels[rule.input] > rule.threshold) state.buttons |= rule.bit;
  }
  state.stick_x = stick_byte(levels[kStickRight] - levels[kStickLeft], dead_zone);
  state.stick_y = stick_byte(levels[kStickUp] - levels[kStickDown], dead_zone);
  state.substick_x = stick_byte(levels[kCStickRight] - levels[kCStickLeft], dead_zone);
  state.substick_y = stick_byte(levels[kCStickUp] - levels[kCStickDown], dead_zone);
  state.trigger_l = static_cast<std::uint8_t>(levels[kAnalogL] / 128);
  state.trigger_r = static_cast<std::uint8_t>(levels[kAnalogR] / 128);
  return state;
}

std::array<std::int32_t, kInputs> keyboard_levels(const InputMap& map, const bool* keys) {
  std::array<std::int32_t, kInputs> levels{};
  if (keys == nullptr) return levels;
  for (std::size_t i = 0; i < map.size(); ++i) {
    const Mapping& m = map[i];
    if (m.kind == Source::Key && m.code >= 0 && m.code <= kHighestScancode && keys[m.code]) levels[i] = kLevelMax;
  }
  return levels;
}

ControllerPorts::ControllerPorts() : ports(default_ports()) {}

ControllerPorts::~ControllerPorts() { reset(); }

// Besides closing the gamepads this clears the rescan time, so the next poll() looks for devices
// at once.
void ControllerPorts::reset() {
  for (SDL_Gamepad*& slot : slots_) {
    if (slot != nullptr) SDL_CloseGamepad(slot);
    slot = nullptr;
  }
  ports = default_ports();
  profileLoaded = false;
  connected = 0;
  states = {};
  nextRescanMs_ = 0;
}

int ControllerPorts::keyboard_port() const {
  for (int i = 0; i < kPorts; ++i) {
    if (ports[static_cast<std::size_t>(i)].device == kKeyboardDevice) return i;
  }
  return -1;
}

// Fills the empty slots of ports that name a gamepad; open slots are left alone. The first loop
// avoids the costly part, since connected_devices() opens every gamepad to read its key.
void ControllerPorts::rescan() {
  bool needed = false;
  for (int i = 0; i < kPorts; ++i) {
    const std::string& device = ports[static_cast<std::size_t>(i)].device;
    needed |= slots_[static_cast<std::size_t>(i)] == nullptr && !device.empty() && device != kKeyboardDevice;
  }
  if (!needed) return;
  const std::vector<Device> devices = connected_devices();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const std::string& device = ports[i].device;
    if (slots_[i] != nullptr || device.empty() || device == kKeyboardDevice) continue;
    const Device* match = nullptr;
    int matches = 0;
    for (const Device& d : devices) {
      if (d.key == device) {
        match = &d;
        ++matches;
      }
    }
    // When two gamepads share a key there is no telling which one the profile means, so the port
    // stays empty.
    if (matches != 1) continue;
    // If two ports name the same gamepad, the lower port gets it and the other stays without a
    // device.
    const bool taken = std::any_of(slots_.begin(), slots_.end(), [&](SDL_Gamepad* open) {
      return open != nullptr && SDL_GetGamepadID(open) == match->joystick;
    });
    if (!taken) slots_[i] = SDL_OpenGamepad(match->joystick);
  }
}

void ControllerPorts::poll(const bool* keys) {
  // Lost gamepads go first, so that their slots count as empty for the rescan and a replugged
  // device can be picked up in the same poll.
  for (SDL_Gamepad*& slot : slots_) {
    if (slot != nullptr && !SDL_GamepadConnected(slot)) {
      SDL_CloseGamepad(slot);
      slot = nullptr;
    }
  }
  const std::uint64_t now = SDL_GetTicks();
  if (now >= nextRescanMs_) {
    // The next time is set before scanning and whatever the result, so an absent gamepad costs one
    // enumeration per interval and not one per poll.
    nextRescanMs_ = now + kRescanIntervalMs;
    rescan();
  }
  connected = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Port& port = ports[i];
    std::array<std::int32_t, kInputs> levels{};
    std::int32_t dead_zone = 0;
    // A keyboard port counts as connected even without focus; null keys then yield zero levels.
    // The keyboard keeps a dead zone of 0 because its levels are either 0 or full.
    if (port.device == kKeyboardDevice) {
      connected |= 1u << i;
      levels = keyboard_levels(port.keyboard, keys);
    } else if (slots_[i] != nullptr) {
      connected |= 1u << i;
      levels = gamepad_levels(port.gamepad, slots_[i]);
      dead_zone = kGamepadDeadZone;
    }
    // Written for every port, so one whose gamepad has gone returns to a neutral state instead of
    // repeating its last input.
    states[i] = port_state(levels, dead_zone);
  }
}

}  // namespace morvik::gamecube_input
